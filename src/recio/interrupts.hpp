// Interrupts: every signal whose default action ends the process (INT, TERM, HUP, PIPE, QUIT,
// ALRM, USR1, USR2, and the rest) hands the whole records that the file units hold to their
// files, and the held console output as far as standard output takes it without waiting, then
// ends the process by the signal's own default action (a core dump where it has one).
//
// Owns the interrupt handler and the deferral of interrupts. The start of the run installs the
// handler; units.cpp defers interrupts while it changes a file buffer or hands one over, so
// that a file never receives half a record. Deferring costs no system call: the handler only
// notes a signal that comes while deferral is on, and the end of the deferral acts on it.
#pragma once

namespace recio {

// Installs the handler for every terminating signal that is not ignored at start-up (one the
// caller chose to ignore stays ignored).
void install_interrupt_handlers();

// While an object of this class lives, interrupts wait; they may nest.
class DeferInterrupts {
public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts &) = delete;
  DeferInterrupts &operator=(const DeferInterrupts &) = delete;
};

} // namespace recio
