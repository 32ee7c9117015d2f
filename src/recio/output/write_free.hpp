// Writing a text as free-format output.
//
// Owns write_free. Called by the dialogue; the records go through the record builder.
#pragma once

#include <string_view>

namespace recio {

// Writes the text as free-format output: a blank, then the text; a text of 79 characters or
// more is cut into records of 79 characters, each after its blank.
void write_free(int unit, std::string_view text);

} // namespace recio
