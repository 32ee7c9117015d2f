// Whole runs of --table on the tables people really have: spreadsheet exports with a byte-order
// mark, old line ends, semicolons and decimal commas, columns named in many ways; and the
// errors they meet, one clean line each whatever bytes the table holds.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <vector>

namespace e2e {
namespace {

// The table every case below spells in its own way.
const std::string plain_table = "cause,O,E\nLung,30,15.2\nStomach,3,1.2\n";

// One way of writing plain_table: the bytes of the table and the options that go after --table
// t.csv so that it reads them. operator<< below prints only the name, so gtest reports a failing
// case by name rather than by its table.
struct SpellingCase {
  std::string name;
  std::string table;
  std::vector<std::string> options{}; // after --table t.csv
};

std::ostream &operator<<(std::ostream &os, const SpellingCase &c) { return os << c.name; }

class TableSpellings : public ::testing::TestWithParam<SpellingCase> {};

// plain.csv is run every time as the reference. The expected output is whatever the program writes
// for the plain spelling, not a fixed text, so a case passes only with the same bytes, an empty
// standard error and status 0.
TEST_P(TableSpellings, GiveTheSameResultsAsThePlainTable) {
  const SpellingCase &c = GetParam();
  WorkDir dir;
  dir.write("plain.csv", plain_table);
  dir.write("t.csv", c.table);
  const RunResult plain = run_piped(dir, "", {"--table", "plain.csv"});
  // ASSERT stops the case here, since output from a failed reference run would prove nothing.
  ASSERT_EQ(plain.exit_status, 0);
  std::vector<std::string> args{"--table", "t.csv"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult result = run_piped(dir, "", args);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, plain.out);
}

// Each case differs from plain_table only in its spelling. The semicolon and decimal-comma table
// is read with no options at all. The named-column case matches "Dead" against the header's
// "dead". It gives --expected as 3, which can only be a position: the third column,
// expected_deaths. The mixed line ends case has no line end after its last record.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableSpellings,
    ::testing::Values(SpellingCase{"ByteOrderMark", "\xEF\xBB\xBF" + plain_table},
                      SpellingCase{"CrOnlyLineEnds", "cause,O,E\rLung,30,15.2\rStomach,3,1.2\r"},
                      SpellingCase{"MixedLineEnds", "cause,O,E\r\nLung,30,15.2\rStomach,3,1.2"},
                      SpellingCase{"SemicolonsWithDecimalCommas",
                                   "\xEF\xBB\xBF"
                                   "cause;O;E\r\nLung;30;15,2\r\nStomach;3;1,2\r\n"},
                      SpellingCase{"SemicolonsNamedWithDecimalPoints",
                                   "cause;O;E\nLung;30;15.2\nStomach;3;1.2\n",
                                   {"--delimiter", ";"}},
                      SpellingCase{"TabNamedWithDecimalCommas",
                                   "cause\tO\tE\nLung\t30\t15,2\nStomach\t3\t1,2\n",
                                   {"--delimiter", "tab", "--decimal-comma"}},
                      SpellingCase{"HeaderWordsForTheCounts",
                                   "cause,Deaths,Exp\nLung,30,15.2\nStomach,3,1.2\n"},
                      SpellingCase{"ColumnsNamedByOptions",
                                   "cause,dead,expected_deaths\nLung,30,15.2\nStomach,3,1.2\n",
                                   {"--observed", "Dead", "--expected", "3"}}));

TEST(TableReading, AnEndlessLineIsAnErrorNamingItsLine) {
  if (!address_space_can_be_limited) {
    GTEST_SKIP() << "built with a sanitizer, which needs the whole address space";
  }
  WorkDir dir;
  // Bounded memory, so that a reader growing its buffer without end fails quickly (where the
  // build allows a limit: the line limit must stop the run either way).
  const auto limit_memory = [] {
    if (address_space_can_be_limited) {
      // Sets both the soft and the hard address-space limit to 1 << 30 bytes (1 GiB). run_piped
      // receives this lambda as its fourth argument.
      const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
      ::setrlimit(RLIMIT_AS, &limit);
    }
  };
  const RunResult result = run_piped(dir, "", {"--table", "/dev/zero"}, limit_memory);
  EXPECT_EQ(result.err, "smrpower: /dev/zero:1: the line is longer than 1 MiB\n");
  EXPECT_EQ(result.exit_status, 2);
}

// Unlike SpellingCase, args here is the whole command line, including --table.
struct ErrorCase {
  std::string name;
  std::string table;
  std::vector<std::string> args; // "t.csv" is the table
  std::string err;
};

std::ostream &operator<<(std::ostream &os, const ErrorCase &c) { return os << c.name; }

class TableReadingErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TableReadingErrors, AreOneLineOfPrintableBytes) {
  const ErrorCase &c = GetParam();
  WorkDir dir;
  dir.write("t.csv", c.table);
  const RunResult result = run_piped(dir, "", c.args);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_status, 2);
}

// ALongValueIsCut shows a 1001-byte value cut to its first 40 bytes, followed by "...". In
// ExtraNumbersWithoutHeader the second field of the first line is a number, so the line is read as
// a record and not as a header. The run then stops and asks for the columns to be named.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableReadingErrors,
    ::testing::Values(
        ErrorCase{"ControlBytesInAField",
                  "O,E\n\"1\x1b[2J\",2\n\"3\n4\",5\n\"\x7f\",1\n\"6" + std::string(1, '\0') +
                      "\",1\n",
                  {"--table", "t.csv"},
                  "smrpower: t.csv:2: expected a number for O, found \"1^[[2J\"\n"
                  "smrpower: t.csv:3: expected a number for O, found \"3^J4\"\n"
                  "smrpower: t.csv:5: expected a number for O, found \"^?\"\n"
                  "smrpower: t.csv:6: expected a number for O, found \"6^@\"\n"},
        ErrorCase{"ControlBytesInAFileName",
                  "",
                  {"--table", "no\x1b]0;x\a\nwhere.csv"},
                  "smrpower: no^[]0;x^G^Jwhere.csv: cannot open: No such file or directory\n"},
        ErrorCase{"ALongValueIsCut",
                  "O,E\n" + std::string(1000, '9') + "x,1\n",
                  {"--table", "t.csv"},
                  "smrpower: t.csv:2: expected a number for O, found \"" + std::string(40, '9') +
                      "...\"\n"},
        ErrorCase{"ExtraNumbersWithoutHeader",
                  "Lung,131,98,45210\n",
                  {"--table", "t.csv"},
                  "smrpower: t.csv:1: field 2 (\"131\") is a number: name the columns with a "
                  "header, or --observed/--expected\n"},
        ErrorCase{"AHeaderWithoutTheCounts",
                  "cause,Obs_n,Exp_n\nLung,30,15.2\n",
                  {"--table", "t.csv"},
                  "smrpower: t.csv:1: no column named O, observed, obs, deaths or cases in the "
                  "header: cause, Obs_n, Exp_n (or name it with --observed)\n"}));

} // namespace
} // namespace e2e
