// File units: handing buffered output to the file, cutting a file at its first write, and
// closing a unit.
//
// Owns how a connected unit's output reaches its file and how a unit is disconnected. The
// output editor calls begin_file_output and flush_unit; the dialogue calls close_unit; the end
// of the run calls close_unit_at_end_of_run.
#pragma once

#include "recio/unit_record.hpp"

namespace recio {

// How close_unit leaves the file: kept as written, or deleted.
enum class CloseStatus { keep, delete_file };

// Hands the buffer of a file in writing mode to the platform at `position`. A failure ends the
// run with a WRITE report.
void flush_unit(UnitRecord &unit);

// Before the first record of a write is stored in a file's buffer: cuts the file at the
// current position the first time, so that earlier contents from there on are discarded.
// A refused cut ends the run with a WRITE report.
void begin_file_output(UnitRecord &unit);

// Disconnects the unit: its buffered output goes to the file, an owed console line end is
// written, the handle is closed and the slot freed. A unit that is not connected is left
// alone. A failure to hand over the output ends the run with a CLOSE report.
void close_unit(int unit_number, CloseStatus status);

// As close_unit with keep, for the end of the run: a failure is written as a CLOSE report and
// the unit is left connected; returns false then.
bool close_unit_at_end_of_run(UnitRecord &unit);

} // namespace recio
