// The command line's plain decimal numbers.
#include "numbers/decimal_number.hpp"

#include <gtest/gtest.h>

namespace {

using numbers::parse_number;

TEST(DecimalNumber, ParsesPlainDecimalsOnly) {
  EXPECT_EQ(parse_number(" +1.5e2 "), 150.0);
  // Blanks may only surround the number: a d exponent (2d1) or an exponent without its letter
  // (1.5-3) is refused.
  for (const char *text :
       {"", " ", "1,5", "0x10", "1e", "--1", "+-1", "1 2", "12a", "2d1", "1.5-3"}) {
    EXPECT_FALSE(parse_number(text)) << text;
  }
}

} // namespace
