// The two file options: a results file written row by row under a header, and a data file
// from which O and E are read.
//
// Owns the units of the two files and what the dialogue does with them. Called by the dialogue
// with its state; writes, reads and opens through recio.
#pragma once

#include "dialogue/state.hpp"

namespace dialogue {

inline constexpr int results_unit = 1;
inline constexpr int data_unit = 15;

// Asks for the results file's name, connects it to unit 1 and writes the header at once.
void open_results_file(DialogueState &state);

// Asks for the data file's name, connects it to unit 15, switches the record loop to it and
// reads zalpha and the theoretical SMR once for the whole run.
void open_data_file(DialogueState &state);

// Reads the next O and E from the data file; false at the end of the file, wherever met.
bool read_data_pair(DialogueState &state);

// Writes the record as one 71-character row of the results file.
void write_results_row(const DialogueState &state);

// Closes the units of the options chosen.
void close_files(const DialogueState &state);

} // namespace dialogue
