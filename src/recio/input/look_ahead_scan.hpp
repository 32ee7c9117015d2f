// A look-ahead scan of a unit connected to a regular file: on a thread of its own, it reads the
// file from its start by positioned reads that leave the unit's own position alone, and hands
// the first two values of each line, with the line's number, to a consumer.
//
// Lines end as the unit's own reads end them (LF, CR LF, a lone CR, the last line without an
// end), through the same line source; the values are taken by the same free-format syntax as
// read_free's and converted as it converts them (text to double to float). Lines numbered from
// 0. A line whose first two values are not two plain numbers (fewer values, a null value, a
// repeat count, a slash, a malformed or out-of-range value) is passed over: the consumer is
// not told of it.
//
// Memory stays bounded: the scan hands a line only while it is fewer than `window` lines past
// the lines its caller has released, and otherwise waits for room.
//
// A scan's owner stops it (or destroys it) before closing the unit; the end of the run stops
// every scan (stop_look_ahead_scans) before it closes any file.
//
// Owns LookAheadScan and its thread, and the list of scans that the end of the run stops. Called
// from the main thread only: by the dialogue (through its pool of evaluations) and by the end of
// the run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace recio {

// The first two values of a line of the file.
struct LeadingValues {
  std::uint64_t line;
  float first;
  float second;
};

// Called on the scan's thread, line after line in order.
using LeadingValuesConsumer = std::function<void(const LeadingValues &)>;

class LookAheadScan {
public:
  // A scan of the file connected to the unit, running from now on; nullptr when the unit is
  // not connected to a regular file (the console, a device, a pipe or FIFO) or no thread can
  // be had. The scan's thread blocks every signal: they keep going to the main thread.
  static std::unique_ptr<LookAheadScan> start(int unit, std::uint64_t window,
                                              LeadingValuesConsumer consumer);

  ~LookAheadScan();
  LookAheadScan(const LookAheadScan &) = delete;
  LookAheadScan &operator=(const LookAheadScan &) = delete;

  // The caller is done with the lines before `line`: the scan may go on to line + window - 1.
  void release_lines_before(std::uint64_t line);

  // On return the thread has ended: it no longer reads the file nor calls the consumer.
  // Stopping again does nothing.
  void stop();
  bool stopped() const { return !thread_.joinable(); }

private:
  friend void stop_look_ahead_scans();

  // Starts the thread on the file's handle; start() chooses the file.
  LookAheadScan(int handle, std::uint64_t window, LeadingValuesConsumer consumer);
  void scan_lines();
  bool wait_for_room(std::uint64_t line);

  int handle_;
  std::uint64_t window_;
  std::uint64_t wake_interval_;
  std::uint64_t next_wake_; // the main thread's: release_lines_before wakes the scan from here
  LeadingValuesConsumer consumer_;
  std::atomic<std::uint64_t> released_{0}; // lines before this one are released
  std::atomic<std::uint32_t> wake_{0};     // bumped to wake a scan waiting for room
  std::atomic<bool> stop_requested_{false};
  LookAheadScan *next_running_ = nullptr; // the list of scans, for the end of the run
  std::thread thread_;
};

// Stops every scan: on return no scan reads any file. The end of the run calls it first.
void stop_look_ahead_scans();

} // namespace recio
