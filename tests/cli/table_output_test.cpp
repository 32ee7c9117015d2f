// Writing tables: the three formats, the numbers at a number of significant digits, and an
// output file that appears only when the run commits it.
#include "cli/command_line_error.hpp"
#include "cli/files/output_file.hpp"
#include "cli/tables/table_writer.hpp"
#include "cli/tables/text_number.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {
namespace {

// The value with the given number of significant digits, as the table writes it.
std::string formatted(double value, int digits) {
  std::string text;
  append_number(text, value, digits);
  return text;
}

// The value with a fixed number of decimal places. The true in NumberStyle asks for fixed places,
// not significant digits.
std::string formatted_fixed(double value, int places) {
  std::string text;
  append_number(text, value, NumberStyle{places, true});
  return text;
}

// The results follow printf's %g: 1234567 at 6 digits turns to exponent form, 1.23457e+06, and
// trailing zeros are dropped, so 2.0 is "2".
TEST(TextNumber, SignificantDigitsWithoutTrailingZeros) {
  EXPECT_EQ(formatted(2.0, 6), "2");
  EXPECT_EQ(formatted(0.0318280573062048, 6), "0.0318281");
  EXPECT_EQ(formatted(1234567.0, 6), "1.23457e+06");
  EXPECT_EQ(formatted(0.000012345678, 3), "1.23e-05");
  EXPECT_EQ(formatted(-0.2124190, 4), "-0.2124");
  // 17 digits give back the very double.
  for (const double value :
       {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, static_cast<double>(4.80F / 5.0F)}) {
    // Reading the 17-digit text back must give the same double, whether the value is subnormal or
    // came from float arithmetic.
    EXPECT_EQ(std::stod(formatted(value, 17)), value);
  }
}

// A comma between digits reads as a decimal comma. "1,2,3", with two commas, and "a,b", with
// letters, do not.
TEST(TextNumber, TellsDecimalCommas) {
  EXPECT_TRUE(has_decimal_comma("12,3"));
  EXPECT_FALSE(has_decimal_comma("1,2,3"));
  EXPECT_FALSE(has_decimal_comma("a,b"));
}

// One table, one row of each kind of cell, in the given format.
std::string written_table(TableFormat format) {
  // Each call gets its own temporary directory, so the formats never see each other's file.
  test_support::TempDir dir;
  const std::string path = dir.file("out");
  {
    // The writer's output reaches path only through the commit. The file is read after this scope
    // closes.
    OutputFile output(path);
    // NumberStyle{4} means four significant digits: 0.262306823 is written as 0.2623.
    TableWriter writer(output, format, NumberStyle{4});
    // Each column has a name and a flag for a number column; in text format, number columns are
    // aligned right.
    writer.header({{"cause", false}, {"O", true}, {"p", true}, {"power_exact", true}});
    // A comma and quotes: CSV must quote this label, TSV need not.
    writer.label("Heart, \"ischaemic\"");
    // The text is written as given, so 1234567 stays whole instead of turning into 1.235e+06 at
    // four digits.
    writer.number_as_given("45");
    writer.number(0.262306823);
    // A missing cell is empty in CSV and TSV, and "-" in text.
    writer.missing();
    writer.end_row();
    // A tab, a backslash and a two-byte UTF-8 letter. CSV keeps them as they are; TSV and text
    // escape the tab and the backslash.
    writer.label("a\tb\\c \xc3\xa9");
    writer.number_as_given("1234567");
    writer.number(2.0);
    writer.number(0.5);
    writer.end_row();
    // The table is finished and then committed. Without the commit the file would not appear, as
    // the OutputFile tests show.
    writer.finish();
    output.commit();
  }
  return test_support::read_file(path);
}

// The comma and quotes force quoting, with each inner quote doubled. The tab alone does not.
TEST(TableWriter, WritesCsvWithQuotingWhereNeeded) {
  EXPECT_EQ(written_table(TableFormat::csv), "cause,O,p,power_exact\n"
                                             "\"Heart, \"\"ischaemic\"\"\",45,0.2623,\n"
                                             "a\tb\\c \xc3\xa9,1234567,2,0.5\n");
}

// In TSV, the comma and quotes pass unquoted, while a tab becomes \t and a backslash \\.
TEST(TableWriter, WritesTsvWithEscapes) {
  EXPECT_EQ(written_table(TableFormat::tsv), "cause\tO\tp\tpower_exact\n"
                                             "Heart, \"ischaemic\"\t45\t0.2623\t\n"
                                             "a\\tb\\\\c \xc3\xa9\t1234567\t2\t0.5\n");
}

// Labels are padded on the right and numbers on the left; a missing number shows as "-" at the
// right edge of its column.
TEST(TableWriter, AlignsTextLabelsLeftAndNumbersRight) {
  EXPECT_EQ(written_table(TableFormat::text),
            "cause                     O       p  power_exact\n"
            "Heart, \"ischaemic\"       45  0.2623            -\n"
            "a\\tb\\\\c \xc3\xa9           1234567       2          0.5\n");
}

// The table reader skips a line whose first non-blank is "#" and reads a field that opens with
// a quote as quoted: a cell that would start either is quoted, in CSV and in TSV alike.
TEST(TableWriter, QuotesCellsTheReaderWouldTakeForACommentOrAQuote) {
  struct Case {
    TableFormat format;
    std::vector<std::string> labels;
    std::string row;
  };
  // In CSV, a row that opens with an empty cell opens with a comma, so "#a" needs no quotes. In
  // TSV, the same row opens with a tab, a blank, so "#a" becomes the first non-blank and is
  // quoted. A cell with a trailing blank or a quote is quoted in TSV too.
  const std::vector<Case> cases{
      {TableFormat::csv, {"#1 cohort", "#a"}, "\"#1 cohort\",#a,5\n"},
      {TableFormat::csv, {"", "#a"}, ",#a,5\n"},
      {TableFormat::csv, {" #b", "x"}, "\" #b\",x,5\n"},
      {TableFormat::tsv, {"#1 cohort", "#a"}, "\"#1 cohort\"\t#a\t5\n"},
      {TableFormat::tsv, {"", "#a"}, "\t\"#a\"\t5\n"},
      {TableFormat::tsv, {" #b", "x"}, "\" #b\"\tx\t5\n"},
      {TableFormat::tsv, {"\"q\" x", "y "}, "\"\"\"q\"\" x\"\t\"y \"\t5\n"},
      {TableFormat::tsv, {"a\tb", "#c"}, "a\\tb\t#c\t5\n"},
  };
  for (const auto &c : cases) {
    test_support::TempDir dir;
    const std::string path = dir.file("out");
    {
      OutputFile output(path);
      // NumberStyle{}: the default style. Only a number given as text is written, so the style
      // does not show.
      TableWriter writer(output, c.format, NumberStyle{});
      writer.header({{"a", false}, {"b", false}, {"O", true}});
      for (const auto &label : c.labels) {
        writer.label(label);
      }
      writer.number_as_given("5");
      writer.end_row();
      writer.finish();
      output.commit();
    }
    // The header row is expected in the same delimiter as the case's format.
    const std::string header = c.format == TableFormat::csv ? "a,b,O\n" : "a\tb\tO\n";
    EXPECT_EQ(test_support::read_file(path), header + c.row) << c.labels.front();
  }
}

// Trailing zeros stay, and the value is rounded half away from zero: -14.71169 at no places gives
// "-15".
TEST(TextNumber, FixedDecimalPlacesKeepTheirZeros) {
  EXPECT_EQ(formatted_fixed(0.0318280573062048, 4), "0.0318");
  EXPECT_EQ(formatted_fixed(2.0, 3), "2.000");
  EXPECT_EQ(formatted_fixed(-14.71169, 0), "-15");
  // A figure that rounds to zero has no sign.
  EXPECT_EQ(formatted_fixed(-0.0004, 3), "0.000");
  // -0.4 at no places rounds to zero, so it is written "0", not "-0".
  EXPECT_EQ(formatted_fixed(-0.4, 0), "0");
  EXPECT_EQ(formatted_fixed(-0.0, 2), "0.00");
  // -0.0006 at three places rounds to -0.001, which is not zero, so the sign stays.
  EXPECT_EQ(formatted_fixed(-0.0006, 3), "-0.001");
  // A value far below the last place gives all zeros, with no exponent.
  EXPECT_EQ(formatted_fixed(1e-300, 17), "0.00000000000000000");
  // 1e308 in fixed form has 309 digits before the point, then the point and 17 places: 309 + 18
  // characters.
  EXPECT_EQ(formatted_fixed(1e308, 17).size(), 309U + 18U);
}

// Until commit, writes go to a temporary file beside the target. The target keeps its earlier
// content until then.
TEST(OutputFile, AppearsOnlyWhenCommitted) {
  test_support::TempDir dir;
  const std::string path = dir.file("smr.csv");
  test_support::write_file(path, "earlier results\n");
  {
    OutputFile output(path);
    output.write("half a table");
    // Nothing but the earlier file and the temporary one beside it.
    EXPECT_EQ(test_support::read_file(path), "earlier results\n");
  }
  // After a destructor without a commit, the earlier content is still there.
  EXPECT_EQ(test_support::read_file(path), "earlier results\n");
  // Only one entry is left in the directory, so the uncommitted temporary file was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  {
    // A committed write replaces the earlier file whole.
    OutputFile output(path);
    output.write("a whole table\n");
    output.commit();
  }
  EXPECT_EQ(test_support::read_file(path), "a whole table\n");
  // The committed file must be readable by its owner.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_read,
            std::filesystem::perms::owner_read);
}

// The error comes from the constructor, before anything is written. Its message is the path, ":
// cannot create: ", and the system's reason.
TEST(OutputFile, ADirectoryThatIsMissingIsAnError) {
  test_support::TempDir dir;
  try {
    OutputFile output(dir.file("no/such/dir/smr.csv"));
    FAIL() << "no error";
  } catch (const CommandLineError &error) {
    EXPECT_EQ(std::string(error.what()),
              dir.file("no/such/dir/smr.csv") + ": cannot create: No such file or directory");
  }
}

} // namespace
} // namespace cli
