// Whole runs of the command line: the bytes on standard output and error, the exit status and
// the files left behind, for the examples, help and version, and every kind of error.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

std::string example(const std::string &name) {
  std::ifstream file(std::string(SMR_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> files_in(const WorkDir &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// F editing as the dialogue's results file shows it: no leading zero before the point.
std::string dialogue_field(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string field = text;
  if (field.rfind("0.", 0) == 0) {
    field.erase(0, 1);
  }
  return field;
}

std::vector<std::string> words(const std::string &line, char separator) {
  std::vector<std::string> result;
  std::istringstream stream(line);
  std::string word;
  while (std::getline(stream, word, separator)) {
    if (!word.empty()) {
      result.push_back(word);
    }
  }
  return result;
}

TEST(CommandLine, TheExampleCohortGivesItsExpectedTable) {
  WorkDir dir;
  dir.write("cohort.csv", example("cohort.csv"));
  const RunResult csv = run_piped(dir, "", {"--table", "cohort.csv"});
  EXPECT_EQ(csv.out, example("cohort-smr.csv"));
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.exit_status, 0);

  const RunResult text = run_piped(dir, "", {"--table", "cohort.csv", "--format", "text"});
  EXPECT_EQ(text.out, example("cohort-smr.txt"));

  const RunResult piped = run_piped(dir, example("cohort.csv"), {"--table", "-", "-o", "smr.csv"});
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(dir.read("smr.csv"), example("cohort-smr.csv"));
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"cohort.csv", "smr.csv"}));
}

// Rows from several tables say which table each comes from: the name as given, - for standard
// input. The limits are named by their level, the power's columns by zalpha and the SMR.
TEST(CommandLine, SeveralTablesMakeOneOutputTable) {
  WorkDir dir;
  dir.write("a.tsv", "cause\tO\tE\nLung\t10\t5\n");
  dir.write("b.csv", "cause,E,O\nStomach,5,3\n");
  const RunResult result = run_piped(
      dir, "cause,E,O\nBladder,5,1\n",
      {"--table", "a.tsv", "b.csv", "-", "--digits", "3", "--smr", "1.5", "--format", "tsv"});
  EXPECT_EQ(result.out,
            "file\tcause\tO\tE\tSMR\tlower_95\tupper_95\tp_one_sided\tp_two_sided\t"
            "p_mid_two_sided\tzpower_z1.64_smr1.5\tpower_z1.64_smr1.5\tpower_exact_z1.64_smr1.5\n"
            "a.tsv\tLung\t10\t5\t2\t0.959\t3.68\t0.0318\t0.0637\t0.0455\t0.635\t0.263\t0.224\n"
            "b.csv\tStomach\t3\t5\t0.6\t0.124\t1.75\t0.265\t0.53\t0.39\t0.635\t0.263\t0.224\n"
            "-\tBladder\t1\t5\t0.2\t0.00506\t1.11\t0.0404\t0.0809\t0.0472\t0.635\t0.263\t"
            "0.224\n");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(CommandLine, ColumnNamesSayTheLevelAndThePowersSettingsInEveryFormat) {
  WorkDir dir;
  dir.write("data.csv", "O,E\n10,5\n");
  const std::vector<std::string> settings{"--level", "0.975", "--zalpha", "1.96", "--smr", "1.25"};
  const std::string names = "O,E,SMR,lower_97.5,upper_97.5,p_one_sided,p_two_sided,"
                            "p_mid_two_sided,zpower_z1.96_smr1.25,power_z1.96_smr1.25,"
                            "power_exact_z1.96_smr1.25";
  std::vector<std::string> args{"--table", "data.csv"};
  args.insert(args.end(), settings.begin(), settings.end());
  const RunResult csv = run_piped(dir, "", args);
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')), names);
  args.insert(args.end(), {"--format", "text"});
  const RunResult text = run_piped(dir, "", args);
  std::string header = text.out.substr(0, text.out.find('\n'));
  std::istringstream words_of_header(header);
  std::string word;
  std::string joined;
  while (words_of_header >> word) {
    joined += (joined.empty() ? "" : ",") + word;
  }
  EXPECT_EQ(joined, names);
  dir.write("plain.csv", "O,E\n10,5\n");
  const RunResult defaults = run_piped(dir, "", {"--table", "plain.csv", "--level", "0.9"});
  EXPECT_NE(defaults.out.find(",lower_90,upper_90,"), std::string::npos) << defaults.out;
  EXPECT_NE(defaults.out.find(",power_exact_z1.64_smr2\n"), std::string::npos) << defaults.out;
}

// O and E are written back as the table spells them; --digits and --decimals shape only the
// figures computed from them.
TEST(CommandLine, CountsAsGivenAndComputedFiguresAtFixedPlaces) {
  WorkDir dir;
  dir.write("data.csv", "cause,O,E\nAll,412,1190.42\nLung,+41,27.80\n");
  const RunResult digits = run_piped(dir, "", {"--table", "data.csv", "--digits", "2"});
  EXPECT_EQ(digits.out.substr(digits.out.find('\n') + 1),
            "All,412,1190.42,0.35,0.31,0.38,1.8e-150,3.7e-150,2.5e-150,-27,1,1\n"
            "Lung,+41,27.80,1.5,1.1,2,0.011,0.022,0.018,-2.7,1,0.99\n");
  const RunResult decimals = run_piped(dir, "", {"--table", "data.csv", "--decimals", "3"});
  EXPECT_EQ(decimals.out.substr(decimals.out.find('\n') + 1),
            "All,412,1190.42,0.346,0.313,0.381,0.000,0.000,0.000,-26.943,1.000,1.000\n"
            "Lung,+41,27.80,1.475,1.058,2.001,0.011,0.022,0.018,-2.728,0.997,0.995\n");
  EXPECT_EQ(decimals.exit_status, 0);
}

// The far tails of the largest counts keep their digits: P(X >= 1e10 | 9.999e9) is
// 7.5945012109770733e-24 (50-digit reference); carried in double alone it printed 7.59452e-24.
TEST(CommandLine, FarTailsOfTheLargestCountsKeepTheirDigits) {
  WorkDir dir;
  dir.write("large.csv", "O,E\n10000000000,9999000000\n");
  const RunResult run = run_piped(dir, "", {"--table", "large.csv"});
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1),
            "10000000000,9999000000,1.0001,1.00008,1.00012,7.5945e-24,1.5189e-23,1.51882e-23,"
            "-82836.9,1,1\n");
  EXPECT_EQ(run.exit_status, 0);
}

// A label that begins with "#" would make its row a comment line for the table reader: the
// output read back as a table gives every row again.
TEST(CommandLine, LabelsBeginningWithAHashSurviveReadingTheOutputBack) {
  for (const char *format : {"csv", "tsv"}) {
    WorkDir dir;
    dir.write("data.csv", "cause,O,E\n\"#1 mine\",10,5\n\"  # 2\",3,5\nplain,1,5\n");
    const RunResult first = run_piped(dir, "", {"--table", "data.csv", "--format", format});
    ASSERT_EQ(first.exit_status, 0) << first.err;
    dir.write("again", first.out);
    const RunResult again = run_piped(dir, "", {"--table", "again", "--format", "csv"});
    ASSERT_EQ(again.exit_status, 0) << again.err;
    const auto rows = words(again.out, '\n');
    ASSERT_EQ(rows.size(), 4U) << format << "\n" << again.out;
    // The first run's figures are carried in the second: each row still starts with its label.
    EXPECT_EQ(rows[1].substr(0, 12), "\"#1 mine\",2,") << format;
    EXPECT_EQ(rows[2].substr(0, 12), "\"  # 2\",0.6,") << format;
    EXPECT_EQ(rows[3].substr(0, 10), "plain,0.2,") << format;
  }
}

// A zalpha below 0.5 is most likely a level typed where the deviate belongs: the run goes on,
// with a warning. --alpha gives the level itself.
TEST(CommandLine, AZalphaThatLooksLikeALevelIsWarnedAboutAndAlphaGivesTheLevel) {
  WorkDir dir;
  dir.write("data.csv", "O,E\n10,5\n");
  const RunResult warned = run_piped(dir, "", {"--table", "data.csv", "--zalpha", "0.05"});
  EXPECT_EQ(warned.err,
            "smrpower: warning: --zalpha is a normal deviate; for a level use --alpha\n");
  EXPECT_EQ(warned.exit_status, 0);
  EXPECT_NE(warned.out.find(",power_z0.05_smr2,"), std::string::npos);
  const RunResult alpha = run_piped(dir, "", {"--table", "data.csv", "--alpha", "0.05"});
  const RunResult zalpha =
      run_piped(dir, "", {"--table", "data.csv", "--zalpha", "1.6448536269514722"});
  EXPECT_EQ(alpha.err, "");
  EXPECT_EQ(alpha.exit_status, 0);
  EXPECT_EQ(alpha.out, zalpha.out);
  EXPECT_NE(alpha.out.find(",power_z1.64485_smr2,"), std::string::npos) << alpha.out;
}

TEST(CommandLine, HelpAndVersion) {
  WorkDir dir;
  const RunResult help = run_piped(dir, "", {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("Usage: smrpower [FILE...]\n", 0), 0U);
  for (const char *text : {"--table DATA...", "--method exact|classic",
                           "Examples:", "p_mid_two_sided", "Exit status"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(run_piped(dir, "", {"-h"}).out, help.out);
  EXPECT_EQ(run_piped(dir, "", {"--table", "x.csv", "--help"}).out, help.out);

  const RunResult version = run_piped(dir, "", {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out, "smrpower 1.0.0\n"
                         "MIT License: free to use, copy, change and share; no warranty.\n");
}

struct ErrorCase {
  std::string name;
  std::vector<std::string> args;
  std::string err;
  std::string data{}; // written to data.csv before the run
};

std::ostream &operator<<(std::ostream &os, const ErrorCase &c) { return os << c.name; }

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every error: one line per problem on standard error, status 2, nothing on standard output,
// and the output file of an earlier run left as it was, with no temporary file beside it.
TEST_P(CommandLineErrors, ReportOnStandardErrorAndLeaveTheOutputAlone) {
  const ErrorCase &c = GetParam();
  WorkDir dir;
  dir.write("data.csv", c.data);
  dir.write("smr.csv", "earlier results\n");
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--output", "smr.csv"});
  const RunResult result = run_piped(dir, "", args);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(dir.read("smr.csv"), "earlier results\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"data.csv", "smr.csv"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    ::testing::Values(
        ErrorCase{"UnknownOption",
                  {"--table", "data.csv", "--bogus"},
                  "smrpower: unknown argument --bogus (see smrpower --help)\n"},
        ErrorCase{"NoMode",
                  {"--smr", "2"},
                  "smrpower: nothing to do: give --table DATA or --plan (see "
                  "smrpower --help)\n"},
        ErrorCase{"NoDataFile",
                  {"--table"},
                  "smrpower: --table needs a DATA file, or - for standard input\n"},
        ErrorCase{"FormatNotKnown",
                  {"--table", "data.csv", "--format", "xml"},
                  "smrpower: --format: xml not in {csv,tsv,text} (see smrpower --help)\n"},
        ErrorCase{"TooManyDigits",
                  {"--table", "data.csv", "--digits", "18"},
                  "smrpower: --digits must be a whole number from 1 to 17, found 18\n"},
        ErrorCase{"OptionTakenForAValue",
                  {"--table", "data.csv", "--output", "--version"},
                  "smrpower: --output: expected a value, found the option --version (write "
                  "--output=--version for that value)\n"},
        ErrorCase{"EmptyValue",
                  {"--table", "data.csv", "--smr", ""},
                  "smrpower: --smr: expected a number, found \"\"\n"},
        ErrorCase{"DigitsAndDecimals",
                  {"--table", "data.csv", "--decimals", "2", "--digits", "3"},
                  "smrpower: give --digits or --decimals, not both\n"},
        ErrorCase{"SmrNotPositive",
                  {"--table", "data.csv", "--smr", "0"},
                  "smrpower: --smr must be a positive number, found 0\n"},
        ErrorCase{"ZalphaOutOfRange",
                  {"--table", "data.csv", "--zalpha", "8.0000001"},
                  "smrpower: --zalpha must be between -8 and 8, found 8.0000001\n"},
        ErrorCase{"LevelOutOfRange",
                  {"--table", "data.csv", "--level", "95"},
                  "smrpower: --level must be between 0 and 1, found 95\n"},
        ErrorCase{"ClassicAtAnotherLevel",
                  {"--table", "data.csv", "--method", "classic", "--level", "0.9"},
                  "smrpower: --method classic gives 95% limits only\n"},
        ErrorCase{"MissingDataFile",
                  {"--table", "data.csv", "nowhere.csv"},
                  "smrpower: nowhere.csv: cannot open: No such file or directory\n",
                  "O,E\n1,2\n"},
        ErrorCase{"InvalidLinesAreAllListed",
                  {"--table", "data.csv"},
                  "smrpower: data.csv:2: expected a number for E, found \"12,3\" (write decimals "
                  "with a point)\n"
                  "smrpower: data.csv:4: O must be a whole number, found \"2.5\"\n",
                  "cause\tO\tE\nLung\t10\t12,3\nStomach\t3\t5\nBladder\t2.5\t1\n"},
        ErrorCase{"HeaderWithoutE",
                  {"--table", "data.csv"},
                  "smrpower: data.csv:1: no column named E, expected or exp in the header: "
                  "cause, observed, person_years (or name it with --expected)\n",
                  "cause,observed,person_years\nLung,10,5\n"},
        ErrorCase{"DelimiterNotKnown",
                  {"--table", "data.csv", "--delimiter", "|"},
                  "smrpower: --delimiter must be ',', ';', 'tab' or 'space', found \"|\"\n"},
        ErrorCase{"ClassicArithmeticFault",
                  {"--table", "data.csv", "--method", "classic"},
                  "smrpower: data.csv:3: the classic method cannot take these values (counts of "
                  "2^30 or more)\n",
                  "O,E\n10,5\n1073741824,5\n"},
        ErrorCase{"ExpectedTooSmall",
                  {"--table", "data.csv"},
                  "smrpower: data.csv:2: E too small: it must be at least 1e-298, found "
                  "\"5e-324\"\n",
                  "O,E\n1,5e-324\n"}));

TEST(CommandLine, TablesWithDifferentCarriedColumnsAreAnError) {
  WorkDir dir;
  dir.write("a.csv", "cause,O,E\nLung,10,5\n");
  dir.write("b.csv", "O,E\n3,5\n");
  const RunResult result = run_piped(dir, "", {"--table", "a.csv", "b.csv"});
  EXPECT_EQ(result.err, "smrpower: b.csv: its carried columns (none) differ from those of a.csv "
                        "(cause)\n");
  EXPECT_EQ(result.exit_status, 2);
}

// The classic method reproduces a results file written by the dialogue from the same data:
// every figure, rounded as the dialogue rounds it, is the one in the file. O and E are read as
// the dialogue reads them: its exponents ("1.5-1", "2d1"), a fraction of O, and E halfway
// between 1 and the next 32-bit real to 17 digits, which is 1 (text to double to float).
TEST(CommandLine, ClassicMethodReproducesTheDialoguesResultsFile) {
  WorkDir dir;
  dir.write("data.txt", "10 5\n3 5\n60 40\n0 2.5\n45 50.1\n2.5 1.5-1\n2d1 7\n"
                        "1 1.0000000596046448\n");
  ASSERT_EQ(run_piped(dir, "y\nres.txt\ny\ndata.txt\n1.64 2\n").exit_status, 0);
  std::vector<std::string> dialogue_rows;
  for (const auto &line : words(dir.read("res.txt"), '\n')) {
    if (line.rfind("  1.64", 0) == 0) {
      dialogue_rows.push_back(line.substr(0, line.size() - 1)); // without the CR
    }
  }
  const RunResult classic =
      run_piped(dir, "", {"--table", "data.txt", "--method", "classic", "--digits", "17"});
  ASSERT_EQ(classic.exit_status, 0) << classic.err;
  const auto table_rows = words(classic.out, '\n');
  ASSERT_EQ(dialogue_rows.size(), 8U);
  ASSERT_EQ(table_rows.size(), 9U);
  EXPECT_EQ(words(table_rows[8], ',')[2], "1") << "the SMR of O = 1, E = 1";
  for (std::size_t i = 0; i < dialogue_rows.size(); ++i) {
    // O,E,SMR,lower,upper,p_one_sided,p_two_sided,p_mid_two_sided,zpower,power,power_exact
    const auto cells = words(table_rows[i + 1] + ",end", ',');
    const auto printed = words(dialogue_rows[i], ' ');
    ASSERT_EQ(printed.size(), 9U) << dialogue_rows[i];
    EXPECT_EQ(printed[2], dialogue_field(std::stod(cells[7]), 4)) << "power, row " << i;
    EXPECT_EQ(printed[5], dialogue_field(std::stod(cells[2]), 2)) << "SMR, row " << i;
    EXPECT_EQ(printed[6], dialogue_field(std::stod(cells[3]), 2) + "-") << "lower, row " << i;
    EXPECT_EQ(printed[7], dialogue_field(std::stod(cells[4]), 2)) << "upper, row " << i;
    EXPECT_EQ(printed[8], dialogue_field(std::stod(cells[5]), 4)) << "p-value, row " << i;
  }
}

// The dialogue keeps its own face when the first argument is not an option, even when a later
// one looks like an option.
TEST(CommandLine, OnlyAnOptionFirstSelectsTheCommandLine) {
  WorkDir dir;
  const RunResult dialogue = run_piped(dir, "n\nn\n-1/\n", {"res.txt", "--help"});
  EXPECT_EQ(dialogue.exit_status, 0);
  EXPECT_NE(dialogue.out.find("Stop - Program terminated.\r\n"), std::string::npos);
  EXPECT_EQ(dialogue.out.find("Usage"), std::string::npos);
}

} // namespace
} // namespace e2e
