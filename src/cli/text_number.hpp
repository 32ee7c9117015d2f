// Numbers as the command line reads and writes them: plain decimal text in, the shortest
// general notation at a number of significant digits out. Called by the table reader, the
// options and the table writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The number the whole text spells (an optional sign, digits with a decimal point, an optional
// exponent; blanks around it are ignored), or nothing. Infinities and NaN count as numbers here;
// the callers decide whether they are valid.
std::optional<double> parse_number(std::string_view text);

// The text with its one comma made a decimal point ("12,3" gives "12.3"); a text without a
// comma, or with more than one, as it is.
std::string with_decimal_point(std::string_view text);

// True when the text would be a number with its decimal comma made a point ("12,3").
bool has_decimal_comma(std::string_view text);

// The value in general notation with `digits` significant digits (1 to 17), trailing zeros
// dropped: 0.0318, 2, 1.23457e+06. Appends to out.
void append_number(std::string &out, double value, int digits);

// A whole number of up to 2^53 written in full: 1234567.
void append_count(std::string &out, double value);

} // namespace cli
