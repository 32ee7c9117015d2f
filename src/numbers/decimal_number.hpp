// The command line's numbers: plain decimal text, as tables and options spell them.
//
// Owns parse_number, the one reader of every number the command line takes from a table field or
// an option. Called by the command line and the tests; depends on nothing of ours.
#pragma once

#include <optional>
#include <string_view>

namespace numbers {

// The number the whole text spells (an optional sign, digits with a decimal point, an optional
// exponent; blanks around it are ignored), or nothing. Infinities and NaN count as numbers here;
// the callers decide whether they are valid.
std::optional<double> parse_number(std::string_view text);

} // namespace numbers
