// Interrupts: every signal whose default action ends the process (INT, TERM, HUP, PIPE, QUIT,
// ALRM, USR1, USR2, and the rest) runs the action the run registered, then ends the process by
// the signal's own default action (a core dump where it has one). A signal ignored at start-up
// (nohup, a background job of a script) stays ignored, and SIGXFSZ is ignored, so that a write
// beyond the file-size limit fails with EFBIG and is reported like a full disk, instead of the
// signal ending the process with its output lost.
//
// Owns the interrupt handler and the deferral of interrupts; shared by the dialogue (whose
// action hands over its held records) and the command line (whose action removes its
// temporary files). The start of the run installs the handler once. Code that changes what the
// action reads defers interrupts meanwhile; deferring costs no system call: the handler only
// notes a signal that comes while deferral is on, and the end of the deferral acts on it.
#pragma once

namespace signals {

// What an interrupt does before the process ends: only async-signal-safe calls. It may run on
// any thread, with every terminating signal blocked.
using InterruptAction = void (*)(int signal_number);

// Ignores SIGXFSZ and installs the handler for every terminating signal that is not ignored at
// start-up (one the caller chose to ignore stays ignored).
void install_interrupt_handlers(InterruptAction action);

// While an object of this class lives, interrupts wait; they may nest.
class DeferInterrupts {
public:
  DeferInterrupts();
  ~DeferInterrupts();
  DeferInterrupts(const DeferInterrupts &) = delete;
  DeferInterrupts &operator=(const DeferInterrupts &) = delete;
};

} // namespace signals
