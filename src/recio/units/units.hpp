// File units: storing records in a file's buffer and handing them to the file at record
// boundaries, cutting a file at its first write, and closing a unit.
//
// Owns how a connected unit's output reaches its file and how a unit is disconnected. The
// output editor calls begin_file_output, store_in_file and end_file_record; the dialogue calls
// close_unit; the end of the run calls close_unit_at_end_of_run.
#pragma once

#include "recio/units/unit_record.hpp"

#include <string_view>

namespace recio {

// How close_unit leaves the file: kept as written, or deleted.
enum class CloseStatus { keep, delete_file };

// Hands the buffer of a file in writing mode to the platform at `position`. A failure cuts a
// regular file back to the end of its last whole record and ends the run with a WRITE report.
void flush_unit(UnitRecord &unit);

// Whether the handle is open on a regular file (one that can be cut back and read at offsets).
bool is_regular_file(int handle);

// Before the first record of a write is stored in a file's buffer: cuts a regular file at the
// current position the first time, so that earlier contents from there on are discarded (a
// device, FIFO or pipe is not cut). A refused cut ends the run with a WRITE report.
void begin_file_output(UnitRecord &unit);

// Stores a piece of a record in the file's buffer. The buffer is handed over at record
// boundaries: when a record does not fit, the whole records before it go to the file and the
// record moves to the buffer's front; only a record longer than the buffer is handed over in
// parts. Interrupts wait meanwhile.
void store_in_file(UnitRecord &unit, std::string_view bytes);

// Ends the record being stored with CR LF; a buffer that it fills goes to the file at once.
void end_file_record(UnitRecord &unit);

// Disconnects the unit: its buffered output goes to the file, an owed console line end is
// written, the handle is closed and the slot freed. A unit that is not connected is left
// alone. A failure to hand over the output ends the run with a CLOSE report.
void close_unit(int unit_number, CloseStatus status);

// As close_unit with keep, for the end of the run: a failure is written as a CLOSE report and
// the unit is left connected; returns false then.
bool close_unit_at_end_of_run(UnitRecord &unit);

} // namespace recio
