// The handle behind a unit connected to a regular file, for a reader of its own.
//
// Owns regular_file_handle; called by the dialogue, which reads the data file ahead with
// positioned reads (pread) that leave the unit's own position alone.
#pragma once

namespace recio {

// The handle of the unit's regular file; -1 when the unit is not connected, or connected to
// the console, a device, a pipe or anything else that is not a regular file.
int regular_file_handle(int unit_number);

} // namespace recio
