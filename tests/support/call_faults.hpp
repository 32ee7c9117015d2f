// A table of system calls for tests: it counts every call of a run that can fail and fails
// the Nth with one errno, handing every other on to the system. Its ledger lies in memory
// shared with forked children, so that a test can count or fail the calls of a whole run of
// the program in a child and read afterwards what happened.
#pragma once

#include "system/calls.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace test_support {

// One name for each failable call of the table (the creation mask cannot fail).
enum class Call : std::uint8_t {
  open,
  path_status,
  link_status,
  read_link,
  rename,
  remove,
  make_temporary,
  open_memory_file,
  read,
  read_at,
  write,
  write_at,
  close,
  status,
  truncate,
  sync,
  set_mode,
  set_owner,
  is_terminal,
  check_open,
  duplicate,
  wait_ready,
};

const char *call_name(Call call);

// The calls of the program's main thread and those of its other threads are counted apart,
// so that the Nth call of each is the same call in every run, however the threads interleave.
enum class Lane : std::uint8_t { main_thread, other_threads };

// What a run did with the calls. Lives in shared memory: reset it before each run.
struct CallLedger {
  static constexpr std::size_t target_length = 512;

  std::array<std::atomic<std::uint32_t>, 2> made{}; // calls so far, by lane
  Lane fail_lane = Lane::main_thread;
  std::uint32_t fail_at = 0; // the call of that lane to fail, from 1; 0: none
  int error = 0;             // the errno it fails with
  // The call that was failed: its name, and the path it named or the file behind its handle.
  std::atomic<bool> failed{false};
  Call failed_call = Call::open;
  std::array<char, target_length> failed_target{};
  std::atomic<std::uint32_t> kinds_made{0}; // a bit for each kind of call made

  void reset(Lane lane, std::uint32_t fail_call, int fail_error);
  std::uint32_t count(Lane lane) const { return made[static_cast<std::size_t>(lane)].load(); }
  bool made_a(Call call) const { return (kinds_made.load() >> static_cast<unsigned>(call)) & 1U; }
  std::string target() const { return failed_target.data(); }
};

// The ledger in memory shared with every child forked after the first call.
CallLedger &shared_call_ledger();

// Installs the counting table for its lifetime: every call is counted in the ledger, and the
// ledger's fail_at-th of its lane fails with its error. The thread that installs it is the
// main thread.
class FaultingCalls {
public:
  explicit FaultingCalls(CallLedger &ledger);
  ~FaultingCalls();
  FaultingCalls(const FaultingCalls &) = delete;
  FaultingCalls &operator=(const FaultingCalls &) = delete;

private:
  sys::CallsOverride override_;
};

} // namespace test_support
