// Whole runs of --cohort: a roster small enough to split by hand (the persons of the engine's
// own test, with decimal-year dates and rates per 1024 person-years, so that every figure is an
// exact binary fraction), its stratified table byte for byte, its figures against --table's
// for the same O and E, the groupings, the worked example of the README, and every kind of bad
// input: one line, status 2, no output file left.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// A: enters at 47 in 1982, turns 50 in 1985, dies of lung cancer in 1993.5. B: enters at 37 in
// 1975.25, before the rates' first age and period, leaves alive in 1991.25. C: followed from 35
// to 37 only, before the rates' first age, and dies then. D: exit on the day of entry.
const std::string roster = "id,sex,birth,entry,exit,cause,plant\n"
                           "A,M,1935,1982,1993.5,lung,X\n"
                           "B,F,1938.25,1975.25,1991.25,,Y\n"
                           "C,M,1950,1985,1987,other,X\n"
                           "D,F,1940,1985-03-01,1985-03-01,,Y\n";

// Per 1024 person-years: ages 40-49 and 50+, periods 1980-1989 and 1990+.
const std::string rates = "sex,age,year,cause,rate\n"
                          "M,40,1980,lung,1\nM,40,1980,other,2\nM,40,1990,lung,3\n"
                          "M,40,1990,other,4\nM,50,1980,lung,5\nM,50,1980,other,6\n"
                          "M,50,1990,lung,7\nM,50,1990,other,8\nF,40,1980,lung,9\n"
                          "F,40,1980,other,10\nF,40,1990,lung,11\nF,40,1990,other,12\n"
                          "F,50,1980,lung,13\nF,50,1980,other,14\nF,50,1990,lung,15\n"
                          "F,50,1990,other,16\n";

// Trace of the stderr line with worked numbers: B is born 1938.25, enters at 37 in 1975.25 and
// reaches the rates' first year, 1980, at 41.75, so 4.75 years lie before the rates. C adds 2
// years (ages 35 to 37) and its death. Together that is 6.75 person-years and 1 death. Every
// successful run on this roster writes this line to standard error.
const std::string left_out_line =
    "smrpower: left out: 6.75 person-years and 1 death before the rates' first age or year\n";

// Options given in `more` come after the common arguments. With --rate-per 1024, E is person-years
// times rate over a power of two, so it stays an exact binary fraction.
std::vector<std::string> cohort_args(std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--cohort",  "roster.csv", "--rates",
                                "rates.csv", "--rate-per", "1024"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Because std::getline stops at each newline, a final newline adds no empty line. The count of
// lines is therefore the header plus one per row.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Fields are split at every comma with no handling of quotes, so this only suits output whose
// labels hold no commas.
std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) {
    fields.push_back(field);
  }
  return fields;
}

// Each test gets a fresh fixture and so its own WorkDir, with both files written before the run.
class CohortRuns : public ::testing::Test {
protected:
  void SetUp() override {
    dir.write("roster.csv", roster);
    dir.write("rates.csv", rates);
  }
  WorkDir dir;
};

TEST_F(CohortRuns, StrataAreThePiecesOfFollowUpSummedByHand) {
  // The strata hand sums, traced: A is in M,40,1980 from 1982 to 1985 (3 years), in M,50,1980 to
  // 1990 (5 years), and in M,50,1990 to its death in 1993.5 (3.5 years). B is in F,40,1980 from
  // 1980 to 1988.25 (8.25 years), in F,50,1980 to 1990 (1.75 years), and in F,50,1990 to 1991.25
  // (1.25 years). Strata with no person-years, such as M,40,1990, are not written.
  const RunResult result = run_piped(dir, "", cohort_args({"--strata", "strata.csv"}));
  EXPECT_EQ(result.err, left_out_line);
  ASSERT_EQ(result.exit_status, 0);
  // E = person-years x rate / 1024; D's day of follow-up adds nothing; C lies before age 40.
  EXPECT_EQ(dir.read("strata.csv"), "sex,age,year,cause,person_years,O,E\n"
                                    "M,40,1980,lung,3,0,0.0029296875\n"
                                    "M,40,1980,other,3,0,0.005859375\n"
                                    "M,50,1980,lung,5,0,0.0244140625\n"
                                    "M,50,1980,other,5,0,0.029296875\n"
                                    "M,50,1990,lung,3.5,1,0.02392578125\n"
                                    "M,50,1990,other,3.5,0,0.02734375\n"
                                    "F,40,1980,lung,8.25,0,0.072509765625\n"
                                    "F,40,1980,other,8.25,0,0.08056640625\n"
                                    "F,50,1980,lung,1.75,0,0.022216796875\n"
                                    "F,50,1980,other,1.75,0,0.02392578125\n"
                                    "F,50,1990,lung,1.25,0,0.018310546875\n"
                                    "F,50,1990,other,1.25,0,0.01953125\n");
  // The per-cause table holds the header plus one row per cause, lung before other.
  const auto table = lines_of(result.out);
  ASSERT_EQ(table.size(), 3U) << result.out;
  // These column names are the defaults: 95% limits, zalpha 1.64 and an SMR of 2 for the power.
  EXPECT_EQ(table[0], "cause,person_years,O,E,SMR,lower_95,upper_95,p_one_sided,p_two_sided,"
                      "p_mid_two_sided,zpower_z1.64_smr2,power_z1.64_smr2,power_exact_z1.64_smr2");
  // Worked number for lung: 3·1 + 5·5 + 3.5·7 + 8.25·9 + 1.75·13 + 1.25·15 = 168.25. The prefix
  // stops at the SMR's first digit, since 1 / 0.164306640625 is about 6.09, so its later digits
  // are not pinned here.
  EXPECT_EQ(table[1].substr(0, 23), "lung,22.75,1,0.164307,6") << "E = 168.25 / 1024";
  EXPECT_EQ(table[2].substr(0, 24), "other,22.75,0,0.186523,0") << "E = 191 / 1024";
}

// The figures are the batch table's for the same O and E, whatever the options that shape them.
TEST_F(CohortRuns, FiguresAreThoseOfTheBatchTableForTheSameCounts) {
  // Each of these options changes either the printed precision or the columns' values and names.
  const std::vector<std::string> shaping{"--digits", "17",    "--level", "0.9",
                                         "--alpha",  "0.025", "--smr",   "1.5"};
  const RunResult cohort = run_piped(dir, "", cohort_args(shaping));
  ASSERT_EQ(cohort.exit_status, 0) << cohort.err;
  // The counts are the cohort run's own exact O and E, written out by hand as a batch table.
  dir.write("counts.csv", "cause,O,E\nlung,1,0.164306640625\nother,0,0.1865234375\n");
  std::vector<std::string> table_args{"--table", "counts.csv"};
  table_args.insert(table_args.end(), shaping.begin(), shaping.end());
  const RunResult table = run_piped(dir, "", table_args);
  ASSERT_EQ(table.exit_status, 0) << table.err;
  const auto cohort_lines = lines_of(cohort.out);
  const auto table_lines = lines_of(table.out);
  ASSERT_EQ(cohort_lines.size(), table_lines.size());
  for (std::size_t i = 0; i < cohort_lines.size(); ++i) {
    auto ours = fields_of(cohort_lines[i]);
    auto theirs = fields_of(table_lines[i]);
    // The cohort table has one more column than the batch table: person_years, second after the
    // cause.
    ASSERT_EQ(ours.size(), theirs.size() + 1) << cohort_lines[i];
    ours.erase(ours.begin() + 1); // person_years
    // The header row is compared word for word. In data rows, the batch table writes E back as it
    // was spelled in counts.csv, while the cohort prints its computed E at 17 digits. E is
    // therefore compared as a number, then overwritten so that the rest of the row can be compared
    // as text.
    if (i > 0) {
      EXPECT_EQ(std::stod(ours[2]), std::stod(theirs[2])) << "E of " << ours[0];
      ours[2] = theirs[2];
    }
    EXPECT_EQ(ours, theirs);
  }
}

TEST_F(CohortRuns, GroupsByCovariatesAndTimeSinceEntry) {
  const RunResult result =
      run_piped(dir, "", cohort_args({"--by", "plant", "--since-entry", "0,5"}));
  ASSERT_EQ(result.exit_status, 0) << result.err;
  // Only plant, since_entry, cause, person_years and O are kept, so the check rests on the hand
  // split alone. The rows come grouped by cause, then plant, then band of time since entry.
  std::vector<std::string> leading;
  for (const auto &line : lines_of(result.out)) {
    const auto fields = fields_of(line);
    leading.push_back(fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," +
                      fields[4]);
  }
  // A (X) is 5 years in its first band and dies in the second; B (Y) enters the rates' ages and
  // years a quarter of a year before its fifth year since entry; C (X) and D (Y) add nothing.
  EXPECT_EQ(leading, (std::vector<std::string>{"plant,since_entry,cause,person_years,O",
                                               "X,0,lung,5,0", "X,5,lung,6.5,1", "Y,0,lung,0.25,0",
                                               "Y,5,lung,11,0", "X,0,other,5,0", "X,5,other,6.5,0",
                                               "Y,0,other,0.25,0", "Y,5,other,11,0"}));
}

// A roster piped in through "-" must give the same bytes on standard output as the file, and the
// same left-out line.
TEST_F(CohortRuns, ReadsTheRosterFromStandardInput) {
  const RunResult from_file = run_piped(dir, "", cohort_args());
  ASSERT_EQ(from_file.exit_status, 0) << from_file.err;
  const RunResult piped =
      run_piped(dir, roster, {"--cohort", "-", "--rates", "rates.csv", "--rate-per", "1024"});
  EXPECT_EQ(piped.err, left_out_line);
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.out, from_file.out);
}

TEST_F(CohortRuns, TheStratifiedTableIsReadBackByTable) {
  const RunResult cohort = run_piped(dir, "", cohort_args({"--strata", "strata.csv"}));
  ASSERT_EQ(cohort.exit_status, 0) << cohort.err;
  const RunResult table = run_piped(dir, "", {"--table", "strata.csv"});
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.exit_status, 0);
  // Reading the strata table back gives the header plus its twelve strata, one row each.
  EXPECT_EQ(lines_of(table.out).size(), 13U);
}

TEST(CohortExample, GivesTheTableOfTheReadme) {
  // If the example file cannot be read, the expectation is empty. The ASSERT below stops the test
  // there instead of comparing against nothing.
  std::ifstream file(std::string(SMR_EXAMPLES_DIR) + "/roster-smr.txt", std::ios::binary);
  std::ostringstream expected;
  expected << file.rdbuf();
  WorkDir dir;
  const std::string examples = SMR_EXAMPLES_DIR;
  const RunResult result =
      run_piped(dir, "",
                {"--cohort", examples + "/roster.csv", "--rates", examples + "/rates.csv",
                 "--rate-per", "100000", "--format", "text"});
  EXPECT_EQ(result.exit_status, 0);
  ASSERT_FALSE(expected.str().empty());
  EXPECT_EQ(result.out, expected.str());
}

// One invalid run: edited roster or rates, extra options, and the message expected after
// "smrpower: ", without its newline.
struct BadInput {
  std::string name;
  std::string roster;
  std::string rates;
  std::vector<std::string> options{};
  std::string error;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream &operator<<(std::ostream &os, const BadInput &c) { return os << c.name; }

// Replaces only the first occurrence of `from`. If `from` is absent, a failure is recorded and the
// text is returned unchanged, so a case whose edit no longer matches the roster cannot pass
// quietly on valid input.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class CohortBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(CohortBadInput, IsOneLineWithStatus2AndLeavesNoOutput) {
  const BadInput &c = GetParam();
  WorkDir dir;
  dir.write("roster.csv", c.roster);
  dir.write("rates.csv", c.rates);
  // The earlier out.csv must survive each error byte for byte. The strata.csv asked for must not
  // be created.
  dir.write("out.csv", "an earlier table\n");
  std::vector<std::string> args = cohort_args({"--output", "out.csv", "--strata", "strata.csv"});
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult result = run_piped(dir, "", args);
  EXPECT_EQ(result.err, "smrpower: " + c.error + "\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  // After the run the directory must hold exactly the three files written, each with its contents
  // as written, so no partial or temporary output may remain.
  EXPECT_EQ(files_in(dir), (std::map<std::string, std::string>{{"out.csv", "an earlier table\n"},
                                                               {"rates.csv", c.rates},
                                                               {"roster.csv", c.roster}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CohortBadInput,
    ::testing::Values(
        BadInput{"DateThatDoesNotParse",
                 replaced(roster, "1935", "1935-02-30"),
                 rates,
                 {},
                 "roster.csv:2: expected a date for birth (1961-03-15 or 1961.2), found "
                 "\"1935-02-30\""},
        BadInput{"DecimalYearThatIsNoDate",
                 replaced(roster, "1993.5", "1993.5x"),
                 rates,
                 {},
                 "roster.csv:2: expected a date for exit (1961-03-15 or 1961.2), found "
                 "\"1993.5x\""},
        BadInput{"ExitBeforeEntry",
                 replaced(roster, "1993.5", "1981"),
                 rates,
                 {},
                 "roster.csv:2: exit \"1981\" is before entry \"1982\""},
        BadInput{"EntryBeforeBirth",
                 replaced(roster, "1938.25,1975.25", "1938.25,1938"),
                 rates,
                 {},
                 "roster.csv:3: entry \"1938\" is before birth \"1938.25\""},
        BadInput{"SexNotInTheRates",
                 replaced(roster, "B,F", "B,f"),
                 rates,
                 {},
                 "roster.csv:3: sex \"f\" is not in the rates (M, F)"},
        BadInput{"CauseNotInTheRates",
                 replaced(roster, "other,X", "liver,X"),
                 rates,
                 {},
                 "roster.csv:4: cause \"liver\" is not in the rates"},
        BadInput{"RosterColumnMissing",
                 replaced(roster, "exit", "end"),
                 rates,
                 {},
                 "roster.csv:1: no column named \"exit\" in the header of the roster: id, sex, "
                 "birth, entry, end, cause, plant (name it with --exit)"},
        BadInput{"NegativeRate",
                 roster,
                 replaced(rates, "M,40,1990,lung,3", "M,40,1990,lung,-3"),
                 {},
                 "rates.csv:4: the rate must not be negative, found \"-3\""},
        BadInput{"RateBeyondAnyMortality",
                 roster,
                 replaced(rates, "M,40,1990,lung,3", "M,40,1990,lung,3e6"),
                 {},
                 "rates.csv:4: the rate must be at most 1000 deaths a person-year, found \"3e6\""},
        BadInput{"RateThatIsNoNumber",
                 roster,
                 replaced(rates, "M,40,1990,lung,3", "M,40,1990,lung,"),
                 {},
                 "rates.csv:4: expected a number for the rate, found \"\""},
        BadInput{"MissingRateCell",
                 roster,
                 replaced(rates, "F,50,1990,lung,15\n", ""),
                 {},
                 "rates.csv:16: no rate for sex \"F\", age 50, year 1990, cause \"lung\": every "
                 "sex, age and year of the rates needs a rate for every cause"},
        BadInput{"SecondRateForACell",
                 roster,
                 replaced(rates, "M,40,1990,lung,3", "M,40,1980,lung,3"),
                 {},
                 "rates.csv:4: a second rate for sex \"M\", age 40, year 1980, cause \"lung\""},
        BadInput{"SinceEntryNotFromZero",
                 roster,
                 rates,
                 {"--since-entry", "5,10"},
                 "--since-entry must start at 0, found 5"},
        BadInput{"OptionOfTheBatchTable",
                 roster,
                 rates,
                 {"--method", "classic"},
                 "--method belongs to --table, not --cohort"}),
    [](const ::testing::TestParamInfo<BadInput> &run) { return run.param.name; });

// Two invalid roster lines must both be reported, in the order of the file, before the run ends
// with status 2.
TEST(CohortErrors, EveryInvalidLineIsListedBeforeTheRunEnds) {
  WorkDir dir;
  dir.write("roster.csv", replaced(replaced(roster, "B,F", "B,f"), "other,X", "liver,X"));
  dir.write("rates.csv", rates);
  const RunResult result = run_piped(dir, "", cohort_args());
  EXPECT_EQ(result.err, "smrpower: roster.csv:3: sex \"f\" is not in the rates (M, F)\n"
                        "smrpower: roster.csv:4: cause \"liver\" is not in the rates\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
}

} // namespace
} // namespace e2e
