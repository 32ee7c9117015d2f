// The console: its two records, the owed line end and the line advances of console records.
//
// Owns console_unit and console_output_unit, their connection to standard input and output,
// and every rule about the owed line end (line_open): a record shown on the console leaves its
// line end owed; it is written before the next record, before a console read on a terminal,
// at the end of the run, or by closing a device unit. Also owns the console output held while
// standard output is not a terminal: it is handed over when the buffer is full, before every
// console read, before any report on standard error, at the end of the run and in the interrupt
// path; a failed console write ends the run with a WRITE(CON) report. The output editor, the
// reads, named files, the end of the run and the interrupt handler call it.
#pragma once

#include "recio/units/unit_record.hpp"

#include <climits>
#include <string_view>

namespace recio {

// The unit argument of a read or write that means the console.
inline constexpr int console_unit_number = INT_MIN;

// Reads of the console take their lines from console_unit. When standard input and standard
// output are both terminals it is also the record every console write goes to; otherwise
// console_output_unit does the writing.
extern UnitRecord console_unit;
extern UnitRecord console_output_unit;

// Connects the console records for these handles (standard input and output at start-up).
void connect_console(int input_handle, int output_handle);

// True when standard input or output is redirected: console_output_unit then does the writing.
bool console_output_is_separate();

// The record every console write goes to.
UnitRecord &console_output_record();

// Shows a piece of a record on a console record. The first piece of a record loses its first
// character, which chooses the line advance written before the rest (blank: a new line; "0":
// a blank line first; "1": a form feed; "+": back to the start of the line); an empty record
// shows as one holding a blank. The record's line end is owed from then on.
void show_on_console(UnitRecord &record, std::string_view characters, bool first_of_record);

// From now on console output is held in a buffer instead of written at once (start-up, when
// standard output is not a terminal). Only the bytes change hands later; they stay the same.
void hold_console_output();

// Hands the held console output to standard output. A failed write ends the run with the
// report for its reason (F6422 full, F6421 denied, F6423 other) for WRITE(CON), status 1; a
// reader that has gone away (a closed pipe, when SIGPIPE is ignored) is not reported. After a
// failure every later console write is dropped, so nothing is reported twice.
void hand_over_console_output();

// As hand_over_console_output, for the moment before a report on standard error: a failure is
// written as its own report and the run goes on to the report that was coming.
void hand_over_console_output_before_report();

// True while held console output is being handed over (for the interrupt handler).
bool console_hand_over_in_progress();

// For the interrupt handler: hands the held console output over as far as standard output
// takes it without waiting, unless a hand-over is in progress. Async-signal-safe.
void hand_over_console_output_in_interrupt();

// Writes the record's owed line end, if any, and clears it (closing a device unit).
void end_owed_line(UnitRecord &record);

// Writes the console output's owed line end, if any, but leaves it owed (the termination line,
// the end of the run, the blank-name prompt).
void write_owed_line_end();

// Text written straight to the console output, past record editing.
void write_console_text(std::string_view text);

// Called by a console read before it takes its first character: when one console record
// serves both directions (input and output are terminals) the owed line end is written, so
// that the typing starts on a new line. The owed flag stays set until the read finishes a
// line. When input or output is redirected nothing happens.
void settle_console_line_before_read();

// Called by a console read when it finishes a line: on a terminal the typed line end has
// moved the cursor to a new line, so no line end is owed any longer. When input or output is
// redirected the output keeps its own state and nothing happens.
void console_line_finished_by_read();

} // namespace recio
