// Reading 32-bit reals in free format, from the console or from a unit connected to a file.
//
// Owns read_free: how the items take the values (a null value or a slash leaves an item
// unchanged, a repeat count fills several) and the reports of malformed values. Called by the
// dialogue; takes the values from its lines through free_format_values and turns each value's
// text into a number through numbers/free_format_number. Every read begins at a fresh line and
// finishes the last line it used.
#pragma once

#include <span>

namespace recio {

// What a read does when its input ends before it has every value.
enum class AtEndOfFile { end_the_run, return_status };

inline constexpr int read_complete_status = 0;
inline constexpr int end_of_file_status = -1;

// Fills the items in order from free-format values: separated by blanks, tabs, commas or line
// ends; a null value (two commas) leaves its item unchanged; a slash leaves the rest
// unchanged; r*value and r* repeat. Waits for further lines until every item has its value.
// At the end of the input: with AtEndOfFile::return_status returns end_of_file_status (the
// items filled so far keep their new values); otherwise ends the run with a READ report.
// Returns read_complete_status when the items are read. Malformed values end the run.
int read_free(int unit, std::span<float *const> items, AtEndOfFile at_end);

} // namespace recio
