// The records a helper thread has evaluated so far, and the main thread's wait for the helper to
// finish, looking at that count every so often meanwhile (to show the progress of slow
// records). Owned by the batch table.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace cli {

class EvaluationCount {
public:
  // Before the helper starts.
  void start() {
    const std::lock_guard lock(mutex_);
    finished_ = false;
    evaluated_.store(0, std::memory_order_relaxed);
  }
  // On the helper: one more record evaluated.
  void add_one() { evaluated_.fetch_add(1, std::memory_order_relaxed); }
  // On the helper: every record evaluated.
  void finish() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    finished_signal_.notify_one();
  }
  // Waits for finish(), calling look(records evaluated so far) after every interval meanwhile.
  template <typename Look> void wait(std::chrono::milliseconds interval, Look look) {
    std::unique_lock lock(mutex_);
    while (!finished_signal_.wait_for(lock, interval, [this] { return finished_; })) {
      look(evaluated_.load(std::memory_order_relaxed));
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable finished_signal_;
  bool finished_ = true;
  std::atomic<std::size_t> evaluated_{0};
};

} // namespace cli
