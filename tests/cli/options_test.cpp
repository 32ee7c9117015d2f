// Reading the options: each value read as the user wrote it (decimal numbers only, nothing empty,
// no option name taken for a value), the settings it gives, and the message for what is refused.
#include "cli/command_line_error.hpp"
#include "cli/options/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {
namespace {

// Same helper as for the cohort options. The program name is added as argv[0], and the pointers
// stay valid because args lives until parse_options returns.
Settings parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "smrpower");
  std::vector<const char *> argv;
  for (const auto &arg : args) {
    argv.push_back(arg.c_str());
  }
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

// The message parse_options refuses the arguments with; nothing when it accepts them.
std::optional<std::string> refusal(const std::vector<std::string> &args) {
  // Only the message matters here; the settings of an accepted run are thrown away.
  try {
    parsed(args);
  } catch (const CommandLineError &error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The arguments of a refused run and the exact message expected for them.
struct Refused {
  std::vector<std::string> args;
  std::string message;
};

// Quotes each argument in gtest's output, so a case whose value is "" stays readable.
std::ostream &operator<<(std::ostream &os, const Refused &c) {
  for (const auto &arg : c.args) {
    os << "'" << arg << "' ";
  }
  return os;
}

class RefusedOptions : public ::testing::TestWithParam<Refused> {};

// The message must match in full, with the value quoted as the user gave it.
TEST_P(RefusedOptions, SayWhatIsWrongWithTheValueAsGiven) {
  EXPECT_EQ(refusal(GetParam().args), GetParam().message);
}

// The cases are grouped: an option taken for a value, empty values, non-decimal spellings, values
// out of range, options that exclude each other, and options of the other mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        // An option's name is not taken for the value of the option before it.
        Refused{{"--table", "d.csv", "--output", "--version"},
                "--output: expected a value, found the option --version (write "
                "--output=--version for that value)"},
        Refused{{"--table", "d.csv", "-o", "--format", "text"},
                "-o: expected a value, found the option --format (write --output=--format for "
                "that value)"},
        Refused{{"--table", "d.csv", "--output", "-h"},
                "--output: expected a value, found the option -h (write --output=-h for that "
                "value)"},
        Refused{{"--table", "d.csv", "--zalpha", "--smr", "2"},
                "--zalpha: expected a value, found the option --smr (write --zalpha=--smr for "
                "that value)"},
        // Empty values are not zero or the default.
        Refused{{"--table", "d.csv", "--zalpha", ""}, "--zalpha: expected a number, found \"\""},
        Refused{{"--table", "d.csv", "--smr", ""}, "--smr: expected a number, found \"\""},
        Refused{{"--table", "d.csv", "--level", ""}, "--level: expected a number, found \"\""},
        Refused{{"--table", "d.csv", "--digits", ""}, "--digits: expected a number, found \"\""},
        Refused{{"--plan", "--expected", "", "--smr", "2"},
                "--expected: expected a number, found \"\""},
        Refused{{"--plan", "--smr", "2", "--power", ""}, "--power: expected a number, found \"\""},
        // Decimal numbers only, the same for every option.
        Refused{{"--table", "d.csv", "--zalpha", "0x1p3"},
                "--zalpha: expected a number, found \"0x1p3\""},
        Refused{{"--table", "d.csv", "--smr", "0x1p3"},
                "--smr: expected a number, found \"0x1p3\""},
        Refused{{"--table", "d.csv", "--digits", "0x8"},
                "--digits: expected a number, found \"0x8\""},
        // Out of range: the value as given, not rounded.
        Refused{{"--table", "d.csv", "--zalpha", "8.0000001"},
                "--zalpha must be between -8 and 8, found 8.0000001"},
        Refused{{"--table", "d.csv", "--level", "1.0000000001"},
                "--level must be between 0 and 1, found 1.0000000001"},
        Refused{{"--table", "d.csv", "--smr", "-0.0000001"},
                "--smr must be a positive number, found -0.0000001"},
        Refused{{"--table", "d.csv", "--digits", "18"},
                "--digits must be a whole number from 1 to 17, found 18"},
        Refused{{"--table", "d.csv", "--digits", "2.5"},
                "--digits must be a whole number from 1 to 17, found 2.5"},
        Refused{{"--plan", "--expected", "5,1e10000", "--smr", "2"},
                "--expected: expected a number, found \"1e10000\""},
        Refused{{"--plan", "--smr", "1.50000001,1.0", "--power", "0.8"},
                "--smr must be a positive number other than 1 to plan a study for it, found 1.0"},
        // --alpha: a one-sided level, instead of --zalpha.
        Refused{{"--table", "d.csv", "--alpha", "0.05", "--zalpha", "1.64"},
                "give --zalpha or --alpha, not both"},
        Refused{{"--table", "d.csv", "--alpha", "0.5"},
                "--alpha must be at least 1e-15 and below 0.5, found 0.5"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--alpha", "0"},
                "--alpha must be at least 1e-15 and below 0.5, found 0"},
        Refused{{"--table", "d.csv", "--alpha", ""}, "--alpha: expected a number, found \"\""},
        // --decimals: fixed places instead of significant digits.
        Refused{{"--table", "d.csv", "--digits", "3", "--decimals", "2"},
                "give --digits or --decimals, not both"},
        Refused{{"--table", "d.csv", "--decimals", "18"},
                "--decimals must be a whole number from 0 to 17, found 18"},
        // An option of the other mode is refused by name, even with an empty value.
        Refused{{"--table", "d.csv", "--plot", "p.svg"}, "--plot belongs to --plan, not --table"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--observed", "O"},
                "--observed belongs to --table, not --plan"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--delimiter", ""},
                "--delimiter belongs to --table, not --plan"}));

// Values accepted in several spellings, and what --decimals sets.
TEST(Options, ValuesAreReadAsDecimalNumbers) {
  // A leading zero does not make the value octal: "010" gives ten places.
  EXPECT_EQ(parsed({"--table", "d.csv", "--digits", "010"}).numbers.places, 10);
  EXPECT_EQ(parsed({"--table", "d.csv", "--zalpha", "-1"}).design.zalpha, -1.0);
  // The joined form "--zalpha=" takes a sign and an exponent.
  EXPECT_EQ(parsed({"--table", "d.csv", "--zalpha=+2.5e0"}).design.zalpha, 2.5);
  // Blanks around a number are accepted.
  EXPECT_EQ(parsed({"--table", "d.csv", "--smr", " 1.5 "}).design.smr_theor, 1.5);
  // --decimals 0 is accepted, unlike --digits, whose range starts at 1, and it switches to fixed
  // places.
  const Settings decimals = parsed({"--plan", "--smr", "2", "--power", "0.8", "--decimals", "0"});
  EXPECT_EQ(decimals.numbers.places, 0);
  EXPECT_TRUE(decimals.numbers.fixed);
  // Without --decimals, the figures keep significant digits.
  EXPECT_FALSE(parsed({"--table", "d.csv"}).numbers.fixed);
}

// A value that would look like an option must be joined with "=" to be taken as a value.
TEST(Options, AValueBeginningWithTwoDashesIsJoinedToItsOption) {
  EXPECT_EQ(parsed({"--table", "d.csv", "--output=--version"}).output, "--version");
  // A lone "-" after -o is a value, standard output, not an option. d.csv stays the only data
  // file.
  const Settings settings = parsed({"--table", "d.csv", "-o", "-"});
  EXPECT_EQ(settings.output, "-");
  EXPECT_EQ(settings.data, std::vector<std::string>{"d.csv"});
}

TEST(Options, AlphaGivesTheNormalDeviateToTheLastBits) {
  // -Phi^-1(alpha) for the doubles nearest 0.05, 0.025 and 1e-15, correctly rounded (40 digits
  // by multiple-precision root finding), within two units of the last place.
  EXPECT_NEAR(parsed({"--table", "d.csv", "--alpha", "0.05"}).design.zalpha, 1.6448536269514726,
              4.5e-16);
  // --alpha is turned into zalpha in plan mode too.
  EXPECT_NEAR(parsed({"--plan", "--smr", "2", "--power", "0.8", "--alpha", "0.025"}).design.zalpha,
              1.9599639845400543, 4.5e-16);
  // The tolerance is wider here because the result is near 7.94. There, two units in the last
  // place come to about 1.8e-15, against about 4.4e-16 near 1.64 and 1.96.
  EXPECT_NEAR(parsed({"--table", "d.csv", "--alpha", "1e-15"}).design.zalpha, 7.941345326170997,
              1.8e-15);
}

// A --zalpha of 0.05 or -1 warns, in table and plan mode alike. No --zalpha, a --zalpha of 0.5, or
// --alpha 0.45 gives no warning.
TEST(Options, AZalphaThatLooksLikeALevelIsWarnedAbout) {
  const std::vector<std::string> warning{"--zalpha is a normal deviate; for a level use --alpha"};
  EXPECT_EQ(parsed({"--table", "d.csv", "--zalpha", "0.05"}).warnings, warning);
  EXPECT_EQ(parsed({"--plan", "--smr", "2", "--expected", "5", "--zalpha", "-1"}).warnings,
            warning);
  for (const auto &args :
       std::vector<std::vector<std::string>>{{"--table", "d.csv"},
                                             {"--table", "d.csv", "--zalpha", "0.5"},
                                             {"--table", "d.csv", "--alpha", "0.45"}}) {
    // Streaming the last argument shows which run gave an unexpected warning.
    EXPECT_TRUE(parsed(args).warnings.empty()) << args.back();
  }
}

} // namespace
} // namespace cli
