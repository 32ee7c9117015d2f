/*
 * Runs the registered action for each terminating signal that was not ignored at start-up, then
 * ends the process by that signal's default action. DeferInterrupts raises a nesting count that
 * on_signal reads; a signal arriving while the count is positive is only noted, and the outermost
 * deferral's end acts on it.
 */
#include "signals/interrupts.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace signals {
namespace {

// The signals whose default action ends the process, besides the real-time ones. Faults of
// the program itself (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS) are not among them: after one of
// those the program's state cannot be trusted.
constexpr std::array terminating_signals{
    SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
    SIGUSR2,   SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

volatile std::sig_atomic_t deferral_depth = 0;
// The first signal noted during a deferral; zero means none, and later signals are dropped.
volatile std::sig_atomic_t deferred_signal = 0;
sigset_t handled_signals;
std::atomic<InterruptAction> registered_action{nullptr};
static_assert(std::atomic<InterruptAction>::is_always_lock_free);

template <typename Visit> void for_each_terminating_signal(Visit visit) {
  for (int signal_number : terminating_signals) {
    visit(signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    visit(signal_number);
  }
}

// Only async-signal-safe calls: the action's, sigaction, sigprocmask, raise.
[[noreturn]] void act_and_end(int signal_number) {
  ::sigprocmask(SIG_BLOCK, &handled_signals, nullptr);
  // handled_signals is blocked just above, so a second terminating signal stays pending and cannot
  // re-enter the action.
  const InterruptAction action = registered_action.load();
  if (action != nullptr) {
    action(signal_number);
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // raise leaves the signal pending while it is blocked; unblocking only this one lets the
  // restored default action end the process.
  sigset_t only_this;
  sigemptyset(&only_this);
  sigaddset(&only_this, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only_this, nullptr); // the default action happens here
  ::_exit(128 + signal_number);                    // not reached
}

void on_signal(int signal_number) {
  if (deferral_depth > 0) {
    if (deferred_signal == 0) {
      deferred_signal = signal_number;
    }
    return;
  }
  act_and_end(signal_number);
}

} // namespace

DeferInterrupts::DeferInterrupts() {
  deferral_depth = deferral_depth + 1;
  // The fences keep the compiler from moving other accesses across the count update, so the
  // handler sees the deferral begin and end in program order.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

DeferInterrupts::~DeferInterrupts() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  deferral_depth = deferral_depth - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Only the outermost deferral acts: nested depths going 2 to 1 do not, 1 to 0 does.
  if (deferral_depth == 0 && deferred_signal != 0) {
    act_and_end(deferred_signal);
  }
}

ThreadsStartedWithoutSignals::ThreadsStartedWithoutSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous_);
}

ThreadsStartedWithoutSignals::~ThreadsStartedWithoutSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void install_interrupt_handlers(InterruptAction action) {
  registered_action.store(action);
  ::signal(SIGXFSZ, SIG_IGN);
  sigemptyset(&handled_signals);
  for_each_terminating_signal(
      [](int signal_number) { sigaddset(&handled_signals, signal_number); });
  struct sigaction handler {};
  handler.sa_handler = &on_signal;
  // Every handled signal stays blocked while on_signal runs, so none interrupts it.
  handler.sa_mask = handled_signals;
  for_each_terminating_signal([&handler](int signal_number) {
    struct sigaction previous {};
    // A signal whose disposition cannot be read is left untouched, as is one found ignored.
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      ::sigaction(signal_number, &handler, nullptr);
    }
  });
}

} // namespace signals
