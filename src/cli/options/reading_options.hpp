// How the tables are to be read, as the options of --table say: the separator, the decimal
// mark and the columns of O and E. Held by the settings, taken by the table reader.
#pragma once

#include "cli/tables/field_splitter.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct ReadingOptions {
  std::optional<Separator> separator; // --delimiter; without it judged from the first line
  bool decimal_comma = false;         // --decimal-comma: numbers are written 12,5
  std::string observed_column;        // --observed: a header name or a 1-based column number
  std::string expected_column;        // --expected, the same for E
};

// The separator a --delimiter value names: ",", ";", a tab ("tab", "\t" or the character) or
// blanks ("space" or " "); nothing for any other value.
std::optional<Separator> separator_named(std::string_view name);

} // namespace cli
