// Reading batch tables: separators, header lines, quoting, comments, line ends, and the
// reports of invalid lines with their line numbers.
#include "cli/command_line_error.hpp"
#include "cli/tables/table_reader.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace cli {
namespace {

// One table handed to TableReader: its text, the column names carried_names must give, each record
// as shown() writes it, and the whole text the error stream must hold afterwards.
struct ReadCase {
  std::string name;
  std::string input;
  std::vector<std::string> carried; // the carried column names
  std::vector<std::string> records; // "line: label;label | O | E"
  // Empty by default, so any case without a fifth value expects nothing at all on the error
  // stream.
  std::string errors{};             // what is reported, "t.csv" being the file
  // Default options for most cases; the last four set them through columns() or separated_by().
  ReadingOptions options{};
};

// gtest prints a failing parameter through this, so the report names the case rather than dumping
// the struct.
std::ostream &operator<<(std::ostream &os, const ReadCase &c) { return os << c.name; }

// The cases pass either a column number ("3") or a header name ("dead"), and an empty string for
// the column left to the header words: in OneColumnForBoth, observed "e" names column 3 of
// cause,O,E, where the header finds E too.
ReadingOptions columns(const std::string &observed, const std::string &expected) {
  ReadingOptions options;
  options.observed_column = observed;
  options.expected_column = expected;
  return options;
}

// Separator and decimal comma are set together; with blanks and a decimal comma, "a,b 1 2,5" gives
// the label "a,b", O 1 and E 2.5.
ReadingOptions separated_by(Separator separator, bool decimal_comma) {
  ReadingOptions options;
  options.separator = separator;
  options.decimal_comma = decimal_comma;
  return options;
}

// Turns a record into one comparable string; %.17g shows every digit of the double, which is why
// 15.2 is expected as 15.199999999999999 and 50.1 as 50.100000000000001.
std::string shown(const TableRecord &record) {
  std::string text = std::to_string(record.line) + ":";
  for (std::size_t i = 0; i < record.labels.size(); ++i) {
    // A space before the first label and ';' between the others, so two labels read "3: Lung;40-49
    // | ...".
    text += (i == 0 ? " " : ";") + record.labels[i];
  }
  // Two %.17g values take at most 24 characters each, with sign and exponent, so with the two " |
  // " and the terminator the text fits in 64 bytes.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " | %.17g | %.17g", record.observed, record.expected);
  return text + numbers;
}

// The reader has written to the temporary file and left its position at the end, so it must be
// rewound before the report can be read back byte by byte.
std::string read_stream(std::FILE *stream) {
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    text.push_back(static_cast<char>(c));
  }
  return text;
}

class TableReading : public ::testing::TestWithParam<ReadCase> {};

// Writes the case's input to a file named t.csv in a fresh directory, sends the reader's reports
// to a temporary file, and collects every record next() hands out.
TEST_P(TableReading, GivesTheRecordsAndReportsTheInvalidLines) {
  const ReadCase &c = GetParam();
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  test_support::write_file(path, c.input);
  // A temporary file rather than stderr, so the reports can be compared as text.
  std::FILE *error_stream = std::tmpfile();
  InputErrors errors(error_stream);
  std::vector<std::string> records;
  {
    // Scoped so the reader is destroyed before records and reports are checked. The third argument
    // is false here; the last test passes true and checks observed_32 and expected_32.
    TableReader reader(path, errors, false, c.options);
    // Checked before the first next(), so the carried names must already be settled once
    // construction has read the header or the first record.
    EXPECT_EQ(reader.carried_names(), c.carried);
    TableRecord record;
    while (reader.next(record)) {
      records.push_back(shown(record));
    }
  }
  EXPECT_EQ(records, c.records);
  std::string expected_errors = c.errors;
  // The search resumes after the inserted path, which itself ends in t.csv; with a 12-byte path
  // put in at offset 10, it goes on from 22, so the same text is never replaced twice.
  for (auto at = expected_errors.find("t.csv"); at != std::string::npos;
       at = expected_errors.find("t.csv", at + path.size())) {
    // 5 is the length of "t.csv".
    expected_errors.replace(at, 5, path);
  }
  EXPECT_EQ(read_stream(error_stream), expected_errors);
  // A file from std::tmpfile is removed when it is closed.
  std::fclose(error_stream);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableReading,
    ::testing::Values(
        ReadCase{"CsvWithHeaderCarriesTheOtherColumns",
                 "cause,O,E\nLung,30,15.2\nStomach,3,1.2\n",
                 {"cause"},
                 {"2: Lung | 30 | 15.199999999999999", "3: Stomach | 3 | 1.2"}},
        ReadCase{"HeaderNamesInAnyCaseAndOrder",
                 "Expected\tsex\tOBSERVED\tage\n2.5\tm\t4\t40-49\n",
                 {"sex", "age"},
                 {"2: m;40-49 | 4 | 2.5"}},
        ReadCase{"TsvHeaderWithWholeNames",
                 "age\texpected\tobserved\n50\t2.5\t4\n",
                 {"age"},
                 {"2: 50 | 4 | 2.5"}},
        ReadCase{"WithoutHeaderTheLastTwoFieldsAreOAndE",
                 "# deaths by cause\n\nLung 40-49 30 15.2\n  Stomach 50-59   3 1.2  \n",
                 {"label1", "label2"},
                 {"3: Lung;40-49 | 30 | 15.199999999999999", "4: Stomach;50-59 | 3 | 1.2"}},
        ReadCase{"BareCountsWithCrLfAndNoFinalLineEnd",
                 "10 5\r\n3 5\r\n60 40",
                 {},
                 {"1: | 10 | 5", "2: | 3 | 5", "3: | 60 | 40"}},
        ReadCase{"QuotedLabelsWithSeparatorsQuotesAndLineEnds",
                 "cause,O,E\n\"Heart, ischaemic\",45,50.1\n\"say \"\"no\"\"\",1,2\n"
                 "\"two\nlines\",3,4\n\"x\" , 5 , 6\n",
                 {"cause"},
                 {"2: Heart, ischaemic | 45 | 50.100000000000001", "3: say \"no\" | 1 | 2",
                  "4: two\nlines | 3 | 4", "6: x | 5 | 6"}},
        ReadCase{"QuotedLabelsInBlankSeparatedLines",
                 "\"New York\" 12 3.5\n",
                 {"label1"},
                 {"1: New York | 12 | 3.5"}},
        ReadCase{"NumbersInEveryNotation",
                 "O,E\n+12,1e-3\n1e3,.5\n-0,2.\n",
                 {},
                 {"2: | 12 | 0.001", "3: | 1000 | 0.5", "4: | 0 | 2"}},
        ReadCase{"InvalidLinesAreReportedAndSkipped",
                 "cause,O,E\na,x,1\nb,2.5,1\nc,-1,1\nd,3,0\ne,3,-2\nf,3,inf\ng,nan,1\n"
                 "h,2e10,1\ni,3\nj,3,\"12,3\"\nk,\"3\"x,1\nl,4,2\n",
                 {"cause"},
                 {"13: l | 4 | 2"},
                 "smrpower: t.csv:2: expected a number for O, found \"x\"\n"
                 "smrpower: t.csv:3: O must be a whole number, found \"2.5\"\n"
                 "smrpower: t.csv:4: O must not be negative, found \"-1\"\n"
                 "smrpower: t.csv:5: E must be positive, found \"0\"\n"
                 "smrpower: t.csv:6: E must be positive, found \"-2\"\n"
                 "smrpower: t.csv:7: expected a finite number for E, found \"inf\"\n"
                 "smrpower: t.csv:8: expected a finite number for O, found \"nan\"\n"
                 "smrpower: t.csv:9: O must be at most 1e10, found \"2e10\"\n"
                 "smrpower: t.csv:10: expected 3 fields as in the header, found 2\n"
                 "smrpower: t.csv:11: expected a number for E, found \"12,3\" (write decimals "
                 "with a point)\n"
                 "smrpower: t.csv:12: text after the closing quote of a field\n"},
        ReadCase{"WithoutHeaderTheFirstRecordSetsTheFieldCount",
                 "7\nLung 30 15.2\n3 1.2\nStomach 3 1.2\n",
                 {"label1"},
                 {"2: Lung | 30 | 15.199999999999999", "4: Stomach | 3 | 1.2"},
                 "smrpower: t.csv:1: expected O and E, found 1 field\n"
                 "smrpower: t.csv:3: expected 3 fields as on line 2, found 2\n"},
        ReadCase{"CountsUpToTenThousandMillionAndEDownTo1e-298",
                 "O,E\n1,2e10\n0,1e10\n10000000000,1e-298\n10000000000,1e-300\n",
                 {},
                 {"3: | 0 | 10000000000", "4: | 10000000000 | 9.9999999999999991e-299"},
                 "smrpower: t.csv:2: E must be at most 1e10, found \"2e10\"\n"
                 "smrpower: t.csv:5: E too small: it must be at least 1e-298, found "
                 "\"1e-300\"\n"},
        // The nine bytes that made the fuzz target abort: a denormal E gave infinite limits.
        ReadCase{"ADenormalExpectedCount",
                 "1,5e-324\n",
                 {},
                 {},
                 "smrpower: t.csv:1: E too small: it must be at least 1e-298, found "
                 "\"5e-324\"\n"},
        ReadCase{"AnOpenQuoteAtTheEnd",
                 "O,E\n1,2\n\"3,4\n",
                 {},
                 {"2: | 1 | 2"},
                 "smrpower: t.csv:3: a quoted field is not closed\n"},
        ReadCase{"AnEmptyTable", "# nothing yet\n\n", {}, {}},
        ReadCase{"CrOnlyAndMixedLineEnds",
                 "cause,O,E\rLung,30,15.2\r\r\nStomach,3,1.2\n\rLiver,1,2\r",
                 {"cause"},
                 {"2: Lung | 30 | 15.199999999999999", "4: Stomach | 3 | 1.2", "6: Liver | 1 | 2"}},
        ReadCase{"AByteOrderMarkBeforeTheHeader",
                 "\xEF\xBB\xBF"
                 "cause,O,E\nLung,30,15.2\n",
                 {"cause"},
                 {"2: Lung | 30 | 15.199999999999999"}},
        ReadCase{"AByteOrderMarkBeforeARecord",
                 "\xEF\xBB\xBF"
                 "10 5\n",
                 {},
                 {"1: | 10 | 5"}},
        ReadCase{"SemicolonsWithDecimalCommas",
                 "cause;O;E\nLung, bronchus;30;15,2\n\"a;b\";3;1\n",
                 {"cause"},
                 {"2: Lung, bronchus | 30 | 15.199999999999999", "3: a;b | 3 | 1"}},
        ReadCase{
            "SemicolonsRefuseADecimalPoint",
            "O;E\n3;1.5\n4.0;2\n5,0;2,5\n",
            {},
            {"4: | 5 | 2.5"},
            "smrpower: t.csv:2: expected a number with a decimal comma for E, found \"1.5\" "
            "(a table separated by ';' has decimal commas: give --delimiter ';' for points)\n"
            "smrpower: t.csv:3: expected a number with a decimal comma for O, found \"4.0\" "
            "(a table separated by ';' has decimal commas: give --delimiter ';' for points)\n"},
        ReadCase{"HeaderWordsForTheCountsInAnyCase",
                 "Cause\tDEATHS\tExp\nLung\t30\t15.2\n",
                 {"Cause"},
                 {"2: Lung | 30 | 15.199999999999999"}},
        ReadCase{"ObsAndE", "obs e\n1 2\n", {}, {"2: | 1 | 2"}},
        ReadCase{"ALabelNamedLikeACountIsNoHeader",
                 "E,12,10.5\nO,3,4\n",
                 {"label1"},
                 {"1: E | 12 | 10.5", "2: O | 3 | 4"}},
        ReadCase{"AOneWordLineIsNoHeader",
                 "Deaths\n10 5\n",
                 {},
                 {"2: | 10 | 5"},
                 "smrpower: t.csv:1: expected O and E, found 1 field\n"},
        ReadCase{
            "WithoutHeaderANumberAmongTheLabelsIsAnError",
            "Lung,131,98,45210\nLung,30,15,2\nLung,x,30,15.2\n",
            {"label1", "label2"},
            {"3: Lung;x | 30 | 15.199999999999999"},
            "smrpower: t.csv:1: field 2 (\"131\") is a number: name the columns with a header, "
            "or --observed/--expected\n"
            "smrpower: t.csv:2: field 2 (\"30\") is a number: name the columns with a header, "
            "or --observed/--expected\n"},
        ReadCase{"ALongValueIsCutInTheReport",
                 "O,E\n" + std::string(50, '7') + "x,1\n\"\xC3\xA9" + std::string(39, 'a') +
                     "\xC3\xA9\",1\n",
                 {},
                 {},
                 "smrpower: t.csv:2: expected a number for O, found \"" + std::string(40, '7') +
                     "...\"\n"
                     "smrpower: t.csv:3: expected a number for O, found \"\xC3\xA9" +
                     std::string(39, 'a') + "...\"\n"},
        ReadCase{"ColumnsNumberedByTheOptionsWithoutHeader",
                 "1990,Lung,98,45210,15.2\n",
                 {"label1", "label2", "label3"},
                 {"1: 1990;Lung;45210 | 98 | 15.199999999999999"},
                 "",
                 columns("3", "5")},
        ReadCase{"ColumnsNamedByTheOptionsInAHeader",
                 "O,Dead,E,Exp_local\n1,2,3,4\n",
                 {"O", "E"},
                 {"2: 1;3 | 2 | 4"},
                 "",
                 columns("dead", "4")},
        ReadCase{"SeparatorAndDecimalCommaGiven",
                 "a,b 1 2,5\n",
                 {"label1"},
                 {"1: a,b | 1 | 2.5"},
                 "",
                 separated_by(Separator::blanks, true)},
        ReadCase{"SemicolonsGivenHaveDecimalPoints",
                 "x;1;2.5\n",
                 {"label1"},
                 {"1: x | 1 | 2.5"},
                 "",
                 separated_by(Separator::semicolon, false)}));

// An error that ends the whole read with CommandLineError, where ReadCase's errors are reported
// per line and the reading goes on.
struct LayoutErrorCase {
  std::string name;
  std::string input;
  std::string error; // what the run ends with, "t.csv" being the file
  ReadingOptions options{};
};

std::ostream &operator<<(std::ostream &os, const LayoutErrorCase &c) { return os << c.name; }

class TableLayoutErrors : public ::testing::TestWithParam<LayoutErrorCase> {};

// The error that ends the run, with the table's path written t.csv; empty when there is none.
std::string error_ending_the_read(const std::string &input, const ReadingOptions &options) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  test_support::write_file(path, input);
  InputErrors errors(stderr);
  try {
    TableReader reader(path, errors, false, options);
    TableRecord record;
    // The loop only drains the reader; what matters is whether a throw comes before the end.
    while (reader.next(record)) {
    }
  } catch (const CommandLineError &error) {
    std::string text = error.what();
    // Only a message that starts with the temporary path has it replaced, so "/tmp/d/t.csv:1: ..."
    // becomes "t.csv:1: ..."; any other message is returned unchanged.
    return text.starts_with(path) ? "t.csv" + text.substr(path.size()) : text;
  }
  // Reached when the table is read to its end, as ALineOfOneMebibyteIsRead expects.
  return "";
}

TEST_P(TableLayoutErrors, EndTheRun) {
  EXPECT_EQ(error_ending_the_read(GetParam().input, GetParam().options), GetParam().error);
}

// ALineOfOneMebibyteIsRead holds (1 << 20) - 2 zeros plus ",1", exactly 1 MiB before its "\r\n",
// and no error is expected, so the line end does not count toward the limit. The refused line has
// (1 << 20) + 1 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLayoutErrors,
    ::testing::Values(
        LayoutErrorCase{"AHeaderWithoutE", "cause,observed,person_years\n",
                        "t.csv:1: no column named E, expected or exp in the header: cause, "
                        "observed, person_years (or name it with --expected)"},
        LayoutErrorCase{"AHeaderWithoutEither", "cause\tObs_n\tExp_n\n1\t2\t3\n",
                        "t.csv:1: no column named O, observed, obs, deaths or cases in the "
                        "header: cause, Obs_n, Exp_n (or name it with --observed)"},
        LayoutErrorCase{"AHeaderWithALongName", "cause," + std::string(60, 'c') + ",O\n",
                        "t.csv:1: no column named E, expected or exp in the header: cause, " +
                            std::string(40, 'c') + "..., O (or name it with --expected)"},
        LayoutErrorCase{"AHeaderNamingOTwice", "O,E,o\n",
                        "t.csv:1: the header names O twice, \"O\" and \"o\" (name one with "
                        "--observed)"},
        LayoutErrorCase{"DeathsAndCases", "cause;deaths;cases;exp\n",
                        "t.csv:1: the header names O twice, \"deaths\" and \"cases\" (name one "
                        "with --observed)"},
        LayoutErrorCase{"ALineOfMoreThanOneMebibyte",
                        "O,E\n1,2\n" + std::string((1 << 20) + 1, '1') + "\n",
                        "t.csv:3: the line is longer than 1 MiB"},
        LayoutErrorCase{"ALineOfOneMebibyteIsRead",
                        "O,E\n" + std::string((1 << 20) - 2, '0') + ",1\r\n", ""},
        LayoutErrorCase{"AnObservedColumnNotInTheHeader", "cause,O,E\n",
                        "t.csv:1: --observed: no column \"dead\" in the header: cause, O, E",
                        columns("dead", "")},
        LayoutErrorCase{"AColumnNameWithoutHeader", "# no header\nLung,30,15.2\n",
                        "t.csv:2: without a header --observed takes a column number, found "
                        "\"dead\"",
                        columns("dead", "")},
        LayoutErrorCase{"AColumnNumberBeyondTheLine", "Lung,30,15.2\n",
                        "t.csv:1: --expected 4: the line has 3 fields", columns("", "4")},
        LayoutErrorCase{"OneColumnForBoth", "cause,O,E\n",
                        "t.csv:1: O and E cannot both be column 3", columns("e", "")}));

TEST(TableReader, AQuotedFieldOverManyLinesIsSplitOnce) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  std::string label;
  // One label of 500 lines of 100 bytes joined by 499 line ends, 50,499 bytes inside a single
  // quoted field.
  for (int i = 0; i < 500; ++i) {
    label += (i == 0 ? "" : "\n") + std::string(100, 'x');
  }
  const std::string input = "cause,O,E\n\"" + label + "\",1,2\n";
  test_support::write_file(path, input);
  InputErrors errors(stderr);
  TableReader reader(path, errors, false);
  TableRecord record;
  ASSERT_TRUE(reader.next(record));
  EXPECT_EQ(record.labels, std::vector<std::string>{label});
  // Each byte reaches the splitter once, not once more for every line after it.
  EXPECT_LE(reader.bytes_split(), input.size());
}

TEST(TableReader, AQuotedFieldRunsOverAThousandLinesAtMost) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  std::string input = "O,E\n\"\n";
  for (int i = 0; i < 1100; ++i) {
    input += "1,2\n";
  }
  test_support::write_file(path, input);
  std::FILE *error_stream = std::tmpfile();
  InputErrors errors(error_stream);
  std::vector<std::size_t> lines;
  {
    TableReader reader(path, errors, false);
    TableRecord record;
    while (reader.next(record)) {
      lines.push_back(record.line);
    }
  }
  // The quote opened on line 2 takes in lines 2 to 1001; line 1002 starts afresh.
  ASSERT_EQ(lines.size(), 101U);
  EXPECT_EQ(lines.front(), 1002U);
  EXPECT_EQ(read_stream(error_stream),
            "smrpower: " + path + ":2: a quoted field runs from here over more than 1000 lines\n");
  std::fclose(error_stream);
}

TEST(TableReader, AQuotedFieldRunsOverOneMebibyteAtMost) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  // Three 400,000-byte lines come to more than 1,048,576 bytes only once the third is added.
  const std::string part(400'000, 'x');
  test_support::write_file(path, "O,E\n1,2\n\"" + part + "\n" + part + "\n" + part + "\n3,4\n");
  std::FILE *error_stream = std::tmpfile();
  InputErrors errors(error_stream);
  std::vector<std::size_t> lines;
  {
    TableReader reader(path, errors, false);
    TableRecord record;
    while (reader.next(record)) {
      lines.push_back(record.line);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::size_t>{2, 6}));
  EXPECT_EQ(read_stream(error_stream),
            "smrpower: " + path + ":3: a quoted field runs from here over more than 1 MiB\n");
  std::fclose(error_stream);
}

// All 25 lines after the header have an O that is not a number.
TEST(TableReader, StopsAfterTwentyInvalidLines) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  std::string input = "O,E\n";
  for (int i = 0; i < 25; ++i) {
    input += "x,1\n";
  }
  test_support::write_file(path, input);
  std::FILE *error_stream = std::tmpfile();
  InputErrors errors(error_stream);
  TableReader reader(path, errors, false);
  TableRecord record;
  // The throw check covers the whole loop, so the test fails if reading ends normally.
  EXPECT_THROW(while (reader.next(record)){}, CommandLineError);
  // Only twenty reports are counted when the read is ended, though 25 lines are invalid.
  EXPECT_EQ(errors.count(), 20U);
  std::fclose(error_stream);
}

TEST(TableReader, ReadsThirtyTwoBitValuesFromTheTextForTheClassicMethod) {
  test_support::TempDir dir;
  const std::string path = dir.file("t.csv");
  test_support::write_file(path, "10 5.1\n");
  InputErrors errors(stderr);
  // True as the third argument makes the record carry observed_32 and expected_32 besides the
  // double values.
  TableReader reader(path, errors, true);
  TableRecord record;
  ASSERT_TRUE(reader.next(record));
  // Compared exactly with float literals, so 5.1 must come out as the float 5.1F.
  EXPECT_EQ(record.observed_32, 10.0F);
  EXPECT_EQ(record.expected_32, 5.1F);
}

} // namespace
} // namespace cli
