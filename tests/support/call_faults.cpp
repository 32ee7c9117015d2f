/*
 * Builds a replacement system-call table for tests: each failable entry counts its call in a
 * ledger and, when that count in the caller's lane reaches the ledger's fail_at, returns failure
 * with the ledger's errno instead of reaching the system. Installing the table records the ledger
 * and the installing thread in file-level state, so one ledger is active at a time and all calls
 * of a run share it. FaultingCalls keeps the table installed while it lives. The ledger can sit in
 * anonymous shared memory, so a parent can read what a forked child's run did.
 */
#include "support/call_faults.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pthread.h>
#include <string_view>
#include <sys/mman.h>
#include <tuple>
#include <type_traits>
#include <unistd.h>

namespace test_support {
namespace {

// Set by faulting_calls and dereferenced unchecked in fails_now, so the table must be obtained
// through faulting_calls before any call reaches it.
CallLedger *active_ledger = nullptr;
// Calls from this thread count in the main lane, calls from every other thread in the other lane.
pthread_t main_thread{};

// The path a call names, or the file behind the handle it is given (from /proc), through the
// system's own calls so that nothing is counted.
template <typename First> void note_target(CallLedger &ledger, First first) {
  std::array<char, CallLedger::target_length> &into = ledger.failed_target;
  into.fill('\0');
  if constexpr (std::is_same_v<First, const char *> || std::is_same_v<First, char *>) {
    // The fill above zeroes the last byte and strncpy copies at most one byte fewer, so the target
    // stays terminated even for a longer path.
    std::strncpy(into.data(), first, into.size() - 1);
  } else if constexpr (std::is_same_v<First, int>) {
    const std::string link = "/proc/self/fd/" + std::to_string(first);
    // The link is read through the native table, so noting the target neither counts as a call of
    // the run nor can fail.
    const ssize_t size = sys::native_calls().read_link(link.c_str(), into.data(), into.size() - 1);
    // A handle whose link cannot be read, such as one already closed, is recorded as a fixed text.
    if (size < 0) {
      std::strncpy(into.data(), "(no file)", into.size() - 1);
    }
  }
}

// Counts the call; true when it is the one to fail.
template <typename... Args> bool fails_now(Call call, Args... args) {
  CallLedger &ledger = *active_ledger;
  const Lane lane =
      ::pthread_equal(::pthread_self(), main_thread) ? Lane::main_thread : Lane::other_threads;
  // Counts from 1, as fail_at does: the first call of a lane gets fetch_add's 0 plus 1.
  const std::uint32_t number = ledger.made[static_cast<std::size_t>(lane)].fetch_add(1) + 1;
  // Every call sets its kind's bit, failed or not; the 22 kinds fit in the 32 bits.
  ledger.kinds_made.fetch_or(1U << static_cast<unsigned>(call));
  // Only the one numbered call of the chosen lane fails; all others are passed to the system.
  if (lane != ledger.fail_lane || number != ledger.fail_at) {
    return false;
  }
  ledger.failed_call = call;
  // A call without arguments has no target; a first argument that is neither a path nor an int
  // handle leaves the target empty.
  if constexpr (sizeof...(Args) > 0) {
    note_target(ledger, std::get<0>(std::tuple<Args...>(args...)));
  }
  // Set after the call and target are written.
  ledger.failed.store(true);
  return true;
}

// Specialized below so Result and Args are deduced from the member pointer, letting one template
// serve every entry of the table.
template <auto member, Call call> struct Faulting;

// A call of the table: counted, failed when its turn comes (-1, or 0 for the terminal test,
// with the ledger's errno), handed to the system otherwise.
template <typename Result, typename... Args, Result (*sys::Calls::*member)(Args...), Call call>
struct Faulting<member, call> {
  static Result run(Args... args) {
    if (fails_now(call, args...)) {
      errno = active_ledger->error;
      // is_terminal reports failure as 0; every other call reports it as -1.
      return call == Call::is_terminal ? Result{0} : Result{-1};
    }
    return (sys::native_calls().*member)(args...);
  }
};

// creation_mask is copied straight from the native table, so it is neither counted nor failed.
const sys::Calls faulting{
    .open = &Faulting<&sys::Calls::open, Call::open>::run,
    .path_status = &Faulting<&sys::Calls::path_status, Call::path_status>::run,
    .link_status = &Faulting<&sys::Calls::link_status, Call::link_status>::run,
    .read_link = &Faulting<&sys::Calls::read_link, Call::read_link>::run,
    .rename = &Faulting<&sys::Calls::rename, Call::rename>::run,
    .remove = &Faulting<&sys::Calls::remove, Call::remove>::run,
    .make_temporary = &Faulting<&sys::Calls::make_temporary, Call::make_temporary>::run,
    .open_memory_file = &Faulting<&sys::Calls::open_memory_file, Call::open_memory_file>::run,
    .read = &Faulting<&sys::Calls::read, Call::read>::run,
    .read_at = &Faulting<&sys::Calls::read_at, Call::read_at>::run,
    .write = &Faulting<&sys::Calls::write, Call::write>::run,
    .write_at = &Faulting<&sys::Calls::write_at, Call::write_at>::run,
    .close = &Faulting<&sys::Calls::close, Call::close>::run,
    .status = &Faulting<&sys::Calls::status, Call::status>::run,
    .truncate = &Faulting<&sys::Calls::truncate, Call::truncate>::run,
    .sync = &Faulting<&sys::Calls::sync, Call::sync>::run,
    .set_mode = &Faulting<&sys::Calls::set_mode, Call::set_mode>::run,
    .set_owner = &Faulting<&sys::Calls::set_owner, Call::set_owner>::run,
    .is_terminal = &Faulting<&sys::Calls::is_terminal, Call::is_terminal>::run,
    .check_open = &Faulting<&sys::Calls::check_open, Call::check_open>::run,
    .duplicate = &Faulting<&sys::Calls::duplicate, Call::duplicate>::run,
    .wait_ready = &Faulting<&sys::Calls::wait_ready, Call::wait_ready>::run,
    .creation_mask = sys::native_calls().creation_mask,
};

// The faulting table, counting into the ledger, with the calling thread as the main thread.
const sys::Calls &faulting_calls(CallLedger &ledger) {
  active_ledger = &ledger;
  main_thread = ::pthread_self();
  return faulting;
}

} // namespace

const char *call_name(Call call) {
  constexpr std::array names{
      "open",           "path_status",      "link_status", "read_link", "rename",   "remove",
      "make_temporary", "open_memory_file", "read",        "read_at",   "write",    "write_at",
      "close",          "status",           "truncate",    "sync",      "set_mode", "set_owner",
      "is_terminal",    "check_open",       "duplicate",   "wait_ready"};
  return names.at(static_cast<std::size_t>(call));
}

void CallLedger::reset(Lane lane, std::uint32_t fail_call, int fail_error) {
  for (auto &count : made) {
    count.store(0);
  }
  fail_lane = lane;
  fail_at = fail_call;
  error = fail_error;
  failed.store(false);
  failed_call = Call::open;
  failed_target.fill('\0');
  kinds_made.store(0);
}

CallLedger &shared_call_ledger() {
  // Mapped once per process; MAP_SHARED with MAP_ANONYMOUS keeps the pages shared with children
  // forked afterwards, so their counts reach the parent.
  static CallLedger *ledger = [] {
    void *memory = ::mmap(nullptr, sizeof(CallLedger), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      std::abort();
    }
    // Constructed in place in the mapping; it is never destroyed or unmapped.
    return new (memory) CallLedger;
  }();
  return *ledger;
}

// faulting_calls runs in the initializer, so the ledger and main thread are recorded before the
// override takes effect.
FaultingCalls::FaultingCalls(CallLedger &ledger) : override_(faulting_calls(ledger)) {}

FaultingCalls::~FaultingCalls() = default;

} // namespace test_support
