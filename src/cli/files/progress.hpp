// A progress display on standard error for long runs: shown only when standard error is a
// terminal and the run has taken more than a second, redrawn a few times a second, erased at the
// end. Owned by the batch table and the planning mode.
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
  // More records done, the input where it was at the last update.
  void update_records(std::uint64_t records);
  // done of total steps of the named work (the rows of a plan, the points of a plot).
  void update_steps(const std::string &what, std::uint64_t done, std::uint64_t total);
  void erase();

private:
  bool due();
  void show_input();

  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
  std::string last_name_; // the input of the last update
  std::string name_;      // and as it is shown
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t records_ = 0;
};

} // namespace cli
