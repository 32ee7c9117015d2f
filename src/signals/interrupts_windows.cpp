// Interrupts on Windows: Ctrl-C, Ctrl-Break, the closing of the console window, a log-off and a
// shutdown reach the program through its console control handler, which Windows runs on a thread
// of its own. The handler first stops the thread that installed it (the run's main thread) where
// it stands, as a POSIX signal stops the thread it interrupts (but outside the process heap, whose
// lock the action's system calls may need), then runs the action the run registered and ends the
// process with the status Windows itself gives a program that Ctrl-C ends, STATUS_CONTROL_C_EXIT
// (0xC000013A), whatever the event. An interrupt that comes while interrupts are deferred is
// noted, and the end of the deferral acts on it. The action is told SIGINT for Ctrl-C, SIGBREAK
// for Ctrl-Break and SIGTERM for the others.
//
// Windows delivers no other signal to the program: a write to a pipe whose reader has gone
// fails with EPIPE instead, and a write beyond what the disk takes fails as a full disk.
#include "signals/interrupts.hpp"

#include <windows.h>

#include <atomic>

namespace signals {
namespace {

constexpr UINT control_c_exit_status = 0xC000013AU;

std::atomic<int> deferral_depth{0};
std::atomic<int> pending_signal{0};
std::atomic<bool> acting{false};
std::atomic<InterruptAction> registered_action{nullptr};
HANDLE main_thread = nullptr;

// Runs the action once, whichever thread gets here first, and ends the process; a second
// comer waits for the first to end it.
[[noreturn]] void act_and_end(int signal_number) {
  if (acting.exchange(true)) {
    for (;;) {
      Sleep(INFINITE);
    }
  }
  const InterruptAction action = registered_action.load();
  if (action != nullptr) {
    action(signal_number);
  }
  TerminateProcess(GetCurrentProcess(), control_c_exit_status);
  for (;;) {
    Sleep(INFINITE); // not reached: the process is ending
  }
}

int signal_of(DWORD event) {
  switch (event) {
  case CTRL_C_EVENT:
    return SIGINT;
  case CTRL_BREAK_EVENT:
    return SIGBREAK;
  case CTRL_CLOSE_EVENT:
  case CTRL_LOGOFF_EVENT:
  case CTRL_SHUTDOWN_EVENT:
    return SIGTERM;
  default:
    return 0;
  }
}

// Stops the main thread where it stands, but never inside the process heap: the heap's lock is
// taken first, so that the action's own system calls, which may allocate from that heap, find
// it free. True when the thread was stopped.
bool stop_main_thread() {
  const HANDLE heap = GetProcessHeap();
  const bool locked = HeapLock(heap) != 0;
  const bool stopped =
      main_thread != nullptr && SuspendThread(main_thread) != static_cast<DWORD>(-1);
  if (locked) {
    HeapUnlock(heap);
  }
  return stopped;
}

// Acts with the main thread stopped, unless a deferral began meanwhile or the main thread,
// at the end of a deferral, is acting already. Returns only then.
void act_unless_deferred() {
  const bool stopped = stop_main_thread();
  if (!acting.load() && deferral_depth.load() == 0) {
    act_and_end(pending_signal.load());
  }
  if (stopped) {
    ResumeThread(main_thread);
  }
}

// The handler never returns for an event it takes: Windows would end the process at once
// after a close, log-off or shutdown event. While a deferral holds the interrupt, the end of
// the deferral acts on it; the handler looks again now and then for the case that the
// deferral ended just before the interrupt was noted.
BOOL WINAPI on_control_event(DWORD event) {
  const int signal_number = signal_of(event);
  if (signal_number == 0) {
    return FALSE;
  }
  int none = 0;
  pending_signal.compare_exchange_strong(none, signal_number);
  for (;;) {
    if (!acting.load() && deferral_depth.load() == 0) {
      act_unless_deferred();
    }
    Sleep(10);
  }
}

} // namespace

DeferInterrupts::DeferInterrupts() { deferral_depth.fetch_add(1); }

DeferInterrupts::~DeferInterrupts() {
  if (deferral_depth.fetch_sub(1) == 1 && pending_signal.load() != 0) {
    act_and_end(pending_signal.load());
  }
}

// Threads take no signals on Windows: nothing to block.
ThreadsStartedWithoutSignals::ThreadsStartedWithoutSignals() = default;
ThreadsStartedWithoutSignals::~ThreadsStartedWithoutSignals() = default;

void install_interrupt_handlers(InterruptAction action) {
  registered_action.store(action);
  if (main_thread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(&on_control_event, TRUE);
}

} // namespace signals
