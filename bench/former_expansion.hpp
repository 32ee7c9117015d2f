// The 17-digit expansion as the F editor made it before it used std::to_chars: the C
// library's "%.16e" conversion, then digits and exponent read back from the text. Kept as the
// yardstick of the exhaustive check and of the F-editing benchmark.
#pragma once

#include "recio/output/real_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench {

inline recio::DecimalExpansion expand_by_printf(float value) {
  recio::DecimalExpansion expansion;
  expansion.digits.fill('0');
  const double wide = value;
  if (wide == 0.0) {
    return expansion;
  }
  expansion.zero = false;
  expansion.negative = wide < 0.0;
  char text[48];
  std::snprintf(text, sizeof text, "%.16e", std::fabs(wide));
  expansion.digits[0] = text[0];
  std::copy_n(text + 2, recio::expansion_digits - 1, expansion.digits.begin() + 1);
  expansion.exponent = std::strtol(text + recio::expansion_digits + 2, nullptr, 10) + 1;
  return expansion;
}

} // namespace bench
