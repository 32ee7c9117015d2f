// The report number of a failed write, cut or hand-over, by the platform's reason.
//
// Owns the mapping shared by file units and the console output: quota and file-size limits
// count as a full disk (F6422), refused access as F6421, any other failure as F6423, so that
// no output is lost silently. Called by units.cpp and console.cpp.
#pragma once

namespace recio {

int write_failure_number(int error);

} // namespace recio
