// A progress display on standard error for long runs: shown only when standard error is a
// terminal and the run has taken more than a second, redrawn a few times a second, erased at the
// end. Owned by the batch table.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

class Progress {
public:
  Progress();
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // done of total bytes of the named input (total 0: unknown), records so far.
  void update(const std::string &name, std::uint64_t done, std::uint64_t total,
              std::uint64_t records);
  void erase();

private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

} // namespace cli
