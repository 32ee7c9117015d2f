// The temporary files the command line is writing (a table and a plot at most), which an
// interrupt removes before the process ends, so that an interrupted run leaves nothing behind.
//
// Owns a fixed table of their paths: the interrupt may not allocate. OutputFile registers its
// temporary file here; the command line installs remove_temporary_files as the action of
// every terminating signal (signals/interrupts.hpp).
#pragma once

#include <string>

namespace cli {

// The slot now holding the path, or -1 when none is free or the path is too long (the file is
// then not removed at an interrupt). Called from one thread.
int watch_temporary_file(const std::string &path);

// Forgets the slot's file (a slot of -1 is none).
void stop_watching_temporary_file(int slot);

// Removes every watched file: the interrupt action, async-signal-safe, on any thread.
void remove_temporary_files(int signal_number);

} // namespace cli
