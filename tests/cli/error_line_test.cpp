// The command line's error lines: one line of printable bytes whatever the message holds.
#include "cli/tables/errors/error_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

TEST(ErrorLine, ShowsEachControlByteAsACaretAndACharacter) {
  std::string every_control_byte;
  for (int byte = 0; byte < 0x20; ++byte) {
    every_control_byte.push_back(static_cast<char>(byte));
  }
  every_control_byte.push_back('\x7f');
  EXPECT_EQ(error_line(every_control_byte),
            "smrpower: ^@^A^B^C^D^E^F^G^H^I^J^K^L^M^N^O^P^Q^R^S^T^U^V^W^X^Y^Z^[^\\^]^^^_^?\n");
}

TEST(ErrorLine, KeepsPrintableAndNonAsciiBytes) {
  EXPECT_EQ(error_line("t.csv:3: found \"Zürich ~ ^\""),
            "smrpower: t.csv:3: found \"Zürich ~ ^\"\n");
  EXPECT_EQ(error_line(std::string("\xff\x80 ", 3)), "smrpower: \xff\x80 \n");
}

} // namespace
} // namespace cli
