#include "recio/interrupts.hpp"

#include "recio/platform.hpp"
#include "recio/unit_table.hpp"

#include <array>
#include <csignal>
#include <cstddef>

namespace recio {
namespace {

constexpr std::array interrupt_signals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : interrupt_signals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Only async-signal-safe calls: pwrite, sigaction, sigprocmask, raise. Interrupts are deferred
// while records are stored or handed over, so each buffer holds whole records here.
void hand_over_and_end(int signal_number) {
  for_each_connected_unit([](int, const UnitRecord &unit) {
    if (unit.kind == UnitKind::text_file && unit.writing && unit.buffer_fill > 0) {
      (void)write_all_at(unit.handle, unit.buffer.data(),
                         static_cast<std::size_t>(unit.buffer_fill), unit.position);
    }
    return true;
  });
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
}

} // namespace

DeferInterrupts::DeferInterrupts() {
  const sigset_t set = interrupt_set();
  ::sigprocmask(SIG_BLOCK, &set, &saved_mask_);
}

DeferInterrupts::~DeferInterrupts() { ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr); }

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = &hand_over_and_end;
  action.sa_mask = interrupt_set();
  for (int signal_number : interrupt_signals) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) { // keep an interrupt the caller chose to ignore
      ::sigaction(signal_number, &action, nullptr);
    }
  }
}

} // namespace recio
