// What a read keeps of the characters left on a line after those it took.
//
// Owns LineRest, filled by the line source for read_edited and the console's answer line, and
// read by named files and the dialogue to tell a name that fits its field from one that would
// be cut.
#pragma once

#include <cstddef>

namespace recio {

struct LineRest {
  std::size_t length = 0;         // characters kept, from the first on
  bool non_blank_dropped = false; // a character that was not kept is other than a blank
};

} // namespace recio
