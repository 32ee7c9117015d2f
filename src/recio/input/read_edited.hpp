// Reading answers and names by A editing.
//
// Owns read_edited. Called by the dialogue; reads its line through the line source.
// Every read begins at a fresh line and finishes the last line it used: the rest of that line
// is passed over, and the next read begins at the next line.
#pragma once

#include "recio/input/line_rest.hpp"

#include <span>
#include <string_view>

namespace recio {

// Fills the character item from one line by the layout "(a1)", "(a40)" or "(a)" (the item's
// length): a short line is padded with blanks, the rest of a long one is skipped. The unit is
// console_unit_number, or a unit connected to a file or device. Any other layout, and the end
// of the input, end the run with a READ report. The characters of the line after those the
// item took are kept in `rest`, as many as it holds; the result tells how many, and whether
// one passed over is not a blank.
LineRest read_edited(int unit, std::string_view layout, std::span<char> item,
                     std::span<char> rest = {});

} // namespace recio
