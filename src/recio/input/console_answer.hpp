// The console's answer line to the blank-name prompt, read past record input.
//
// Owns read_console_answer_line. Called by named files.
#pragma once

#include "recio/input/line_rest.hpp"

#include <cstddef>
#include <span>

namespace recio {

// The next line of the console input, whether or not the console already holds it: copies at
// most 260 of its characters (and no more than `out` holds) into `out` and tells in `answer`
// how many, and whether the characters passed over hold one that is not a blank; the rest of
// the line and its line end are passed over. Leaves the console output's owed line end alone.
// False at the end of the input.
bool read_console_answer_line(std::span<char> out, LineRest &answer);

} // namespace recio
