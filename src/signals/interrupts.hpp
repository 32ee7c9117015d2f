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
//
// interrupts.cpp implements it with POSIX signals; interrupts_windows.cpp, on Windows, with a
// console control handler for Ctrl-C, Ctrl-Break and the closing of the console, which runs the
// same action and ends the process with STATUS_CONTROL_C_EXIT.
#pragma once

#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif

namespace signals {

// The signal of a write to a pipe whose reader has gone. Windows has none: such a write fails
// with EPIPE there.
#ifdef SIGPIPE
inline constexpr int broken_pipe_signal = SIGPIPE;
#else
inline constexpr int broken_pipe_signal = -1;
#endif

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

// While an object of this class lives, the calling thread takes no signal, and a thread it
// starts meanwhile takes none for good: the signals go to the threads that may act on them.
class ThreadsStartedWithoutSignals {
public:
  ThreadsStartedWithoutSignals();
  ~ThreadsStartedWithoutSignals();
  ThreadsStartedWithoutSignals(const ThreadsStartedWithoutSignals &) = delete;
  ThreadsStartedWithoutSignals &operator=(const ThreadsStartedWithoutSignals &) = delete;

#ifndef _WIN32
private:
  sigset_t previous_{}; // the calling thread's signal mask before
#endif
};

} // namespace signals
