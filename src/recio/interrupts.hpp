// Interrupts: SIGINT, SIGTERM, SIGHUP and SIGPIPE hand every complete record that the file
// units hold to their files, then end the process as the signal's default would.
//
// Owns the interrupt handler and the deferral of interrupts. The start of the run installs the
// handler; the output editor and units.cpp defer interrupts while they store or hand over
// records, so that a file never receives half a record.
#pragma once

#include <signal.h>

namespace recio {

void install_interrupt_handlers();

// While an object of this class lives, interrupts wait.
class DeferInterrupts {
public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts &) = delete;
  DeferInterrupts &operator=(const DeferInterrupts &) = delete;

private:
  sigset_t saved_mask_;
};

} // namespace recio
