// Reads of answers and names by the layouts "(a1)" and "(a40)".
#include "input_test_support.hpp"

#include "recio/input/console_answer.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"

#include <string>

namespace {

using namespace input_test;
using recio::console_unit_number;

// The item starts as question marks, so any position the read leaves unwritten would show up as
// '?' in the comparison.
std::string read_item(std::string_view layout, std::size_t length) {
  std::string item(length, '?');
  recio::read_edited(console_unit_number, layout, item);
  return item;
}

// Callers keep text no longer than length; for example, "next" with 40 gives "next" followed by 36
// blanks.
std::string padded(const std::string &text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

struct EditedCase {
  std::string typed;
  std::string layout;
  std::size_t length;
  std::string item;
};

// gtest prints parameters through PrintTo, so a failing row is named by its layout and its typed
// input as shown renders it.
void PrintTo(const EditedCase &c, std::ostream *os) { *os << c.layout << " " << shown(c.typed); }

class ReadEditedTest : public InputTest {};

class ReadEditedLines : public InputTest, public ::testing::WithParamInterface<EditedCase> {};

// Every row is followed by the line "next", which the next read must find whole.
TEST_P(ReadEditedLines, FillsTheItemAndFinishesTheLine) {
  // "next\n" after each row's input lets the second read prove where the first one stopped.
  console_reads(GetParam().typed + "next\n");
  EXPECT_EQ(read_item(GetParam().layout, GetParam().length), GetParam().item);
  // If the first read left anything of its line, such as "es" after "yes" read with (a1), this
  // read would not find "next" whole.
  EXPECT_EQ(read_item("(a40)", 40), padded("next", 40));
}

const std::string name45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";

// A worked case: with (a3) and an item of length 1, only the rightmost of the three characters is
// kept. So "xyz" gives "z", and "xy", padded to "xy ", gives a blank. A leading blank or tab is
// taken as the character itself, and what follows a CR on its line is dropped.
INSTANTIATE_TEST_SUITE_P(
    ReadEdited, ReadEditedLines,
    ::testing::Values(EditedCase{"y\n", "(a1)", 1, "y"}, EditedCase{"yes\n", "(a1)", 1, "y"},
                      EditedCase{"Y\r\n", "(A1)", 1, "Y"}, EditedCase{"\n", "(a1)", 1, " "},
                      EditedCase{"\r\n", "(a1)", 1, " "}, EditedCase{" y\n", "(a1)", 1, " "},
                      EditedCase{"\ty\n", "(a1)", 1, "\t"},
                      EditedCase{name45 + "\n", "(a40)", 40, name45.substr(0, 40)},
                      EditedCase{"out.txt\n", "(a40)", 40, padded("out.txt", 40)},
                      EditedCase{"  out.txt  \n", "(a40)", 40, padded("  out.txt  ", 40)},
                      EditedCase{"a b\rc d\n", "(a40)", 40, padded("a b", 40)},
                      EditedCase{std::string(2000, 'x') + "\n", "(a40)", 40, std::string(40, 'x')},
                      // A plain A takes the item's length; blanks inside the layout are ignored.
                      EditedCase{"abcdefg\n", "(a)", 5, "abcde"},
                      EditedCase{"abcdefg\n", " ( A 3 ) ", 5, "abc  "},
                      // A width beyond the item: the first characters are passed over.
                      EditedCase{"xyz\n", "(a3)", 1, "z"}, EditedCase{"xy\n", "(a3)", 1, " "}));

TEST_F(ReadEditedTest, AtEndOfConsoleInputIsReported) {
  console_reads("y\n");
  (void)read_item("(a1)", 1);
  // The first read used up the only line, so this second read meets end of input and must report
  // 6501.
  EXPECT_EQ(report_of([] { (void)read_item("(a1)", 1); }),
            read_report_head(6501) + "- end of file encountered\r\n");
}

TEST_F(ReadEditedTest, LastLineWithoutLineEnd) {
  // The final line has no line end, yet it is still read in full.
  console_reads("y\nout.txt");
  EXPECT_EQ(read_item("(a1)", 1), "y");
  EXPECT_EQ(read_item("(a40)", 40), padded("out.txt", 40));
}

TEST_F(ReadEditedTest, RefusesALayoutOtherThanA) {
  console_reads("12\n");
  const std::string report = report_of([] { (void)read_item("(i2)", 2); });
  const std::string head = read_report_head(6099);
  // Only the head of the report is compared, so any message after the number 6099 is accepted.
  EXPECT_EQ(report.substr(0, head.size()), head);
}

} // namespace
