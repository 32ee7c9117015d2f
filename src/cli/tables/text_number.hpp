// Numbers as the command line reads and writes them: plain decimal text in (through
// numbers/decimal_number), the shortest general notation at a number of
// significant digits, or fixed decimal places, out. Called by the table reader, the options,
// the table writer and the plot.
#pragma once

#include "numbers/decimal_number.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The one reader of every number in a table or an option.
using numbers::parse_number;

// The text with its one comma made a decimal point ("12,3" gives "12.3"); a text without a
// comma, or with more than one, as it is.
std::string with_decimal_point(std::string_view text);

// True when the text would be a number with its decimal comma made a point ("12,3").
bool has_decimal_comma(std::string_view text);

// The value in general notation with `digits` significant digits (1 to 17), trailing zeros
// dropped: 0.0318, 2, 1.23457e+06. Appends to out.
void append_number(std::string &out, double value, int digits);

// The shortest text that reads back as the same double: 1980, 12.25, 0.1, 1e-05. For values a
// later run reads again (the cohort's strata) and for bounds shown as labels.
std::string shortest_number(double value);

// How computed numbers are written: `places` significant digits as above, or with `fixed`,
// `places` digits after the decimal point (0 to 17), zeros kept: 0.0318, 2.0000.
struct NumberStyle {
  int places = 6;
  bool fixed = false;
};

void append_number(std::string &out, double value, NumberStyle style);

} // namespace cli
