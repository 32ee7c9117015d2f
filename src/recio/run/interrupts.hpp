// The dialogue's action at an interrupt (signals/interrupts.hpp: every signal whose default
// action ends the process): hands the whole records that the file units hold to their files,
// and the held console output as far as standard output takes it without waiting, before the
// signal's default action ends the process.
//
// Owns that hand-over. The start of the run installs it; units.cpp defers interrupts while it
// changes a file buffer or hands one over, so that a file never receives half a record.
#pragma once

#include "signals/interrupts.hpp"

namespace recio {

// Installs the hand-over as the action of every terminating signal that is not ignored at
// start-up (one the caller chose to ignore stays ignored).
void install_interrupt_handlers();

using signals::DeferInterrupts;

} // namespace recio
