#include "recio/interrupts.hpp"

#include "recio/console.hpp"
#include "recio/platform.hpp"
#include "recio/unit_table.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <signal.h>
#include <unistd.h>

namespace recio {
namespace {

// The signals whose default action ends the process, besides the real-time ones. Faults of
// the program itself (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS) are not among them: after one of
// those the buffers cannot be trusted.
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
volatile std::sig_atomic_t deferred_signal = 0;
sigset_t handled_signals;

template <typename Visit> void for_each_terminating_signal(Visit visit) {
  for (int signal_number : terminating_signals) {
    visit(signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    visit(signal_number);
  }
}

// Only async-signal-safe calls: pwrite, write, poll, sigaction, sigprocmask, raise. Every
// buffer holds whole records up to its record_end here, since no deferral is on.
// A console reader that went away while the held console output was handed over: each file
// keeps the rows stored before that output began, as when every console record went out at
// once, so that the file holds no row whose result block the console never showed.
std::int32_t rows_to_hand_over(const UnitRecord &unit, bool console_reader_gone) {
  if (console_reader_gone && unit.position_at_console_mark == unit.position) {
    return std::min(unit.record_end, unit.record_end_at_console_mark);
  }
  return unit.record_end;
}

[[noreturn]] void hand_over_and_end(int signal_number) {
  ::sigprocmask(SIG_BLOCK, &handled_signals, nullptr);
  const bool console_reader_gone = signal_number == SIGPIPE && console_hand_over_in_progress();
  for_each_connected_unit([console_reader_gone](int, const UnitRecord &unit) {
    const std::int32_t size = rows_to_hand_over(unit, console_reader_gone);
    if (unit.kind == UnitKind::text_file && unit.writing && size > 0) {
      (void)write_all_at(unit.handle, unit.buffer.data(), static_cast<std::size_t>(size),
                         unit.position);
    }
    return true;
  });
  hand_over_console_output_in_interrupt();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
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
  hand_over_and_end(signal_number);
}

} // namespace

DeferInterrupts::DeferInterrupts() {
  deferral_depth = deferral_depth + 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

DeferInterrupts::~DeferInterrupts() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  deferral_depth = deferral_depth - 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (deferral_depth == 0 && deferred_signal != 0) {
    hand_over_and_end(deferred_signal);
  }
}

void install_interrupt_handlers() {
  sigemptyset(&handled_signals);
  for_each_terminating_signal(
      [](int signal_number) { sigaddset(&handled_signals, signal_number); });
  struct sigaction action {};
  action.sa_handler = &on_signal;
  action.sa_mask = handled_signals;
  for_each_terminating_signal([&action](int signal_number) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

} // namespace recio
