// The cohort mode's options: what they settle (its pooling and --measure among them), and the
// message for each value or combination refused.
#include "cli/command_line_error.hpp"
#include "cli/options/options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {
namespace {

// Puts the program name in front as argv[0] and passes pointers into the strings of args. args is
// taken by value and outlives the call, so those pointers stay valid while parse_options runs. A
// refused command line comes back as a thrown CommandLineError, not as a value.
Settings parsed(std::vector<std::string> args) {
  args.insert(args.begin(), "smrpower");
  std::vector<const char *> argv;
  for (const auto &arg : args) {
    argv.push_back(arg.c_str());
  }
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

// Gives the refusal's message, or nullopt when the arguments are accepted. Only CommandLineError
// is caught; any other exception leaves the test and fails it.
std::optional<std::string> refusal(const std::vector<std::string> &args) {
  try {
    parsed(args);
  } catch (const CommandLineError &error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// The smallest cohort run the parser accepts: a roster and its rates. The extra arguments go after
// them, so each case tests only what it adds.
std::vector<std::string> cohort(std::vector<std::string> more) {
  std::vector<std::string> args{"--cohort", "roster.csv", "--rates", "rates.csv"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Each option given lands in its own setting. The rate is written "1e5" and read as 100000.
TEST(CohortOptions, SettleTheRunAsGiven) {
  const Settings settings =
      parsed(cohort({"--rate-per", "1e5", "--by", "plant,group", "--since-entry", "0,10,20",
                     "--birth", "born", "--level", "0.9", "--smr", "1.5", "--strata", "s.csv"}));
  EXPECT_EQ(settings.mode, Mode::cohort);
  EXPECT_EQ(settings.cohort.roster, "roster.csv");
  EXPECT_EQ(settings.cohort.rates, "rates.csv");
  EXPECT_EQ(settings.cohort.rate_per, 100000.0);
  EXPECT_EQ(settings.cohort.by, (std::vector<std::string>{"plant", "group"}));
  EXPECT_EQ(settings.cohort.since_entry, (std::vector<double>{0, 10, 20}));
  EXPECT_EQ(settings.cohort.birth_column, "born");
  // No --exit was given, so this is the column's default.
  EXPECT_EQ(settings.cohort.exit_column, "exit");
  EXPECT_EQ(settings.cohort.strata, "s.csv");
  // --level and --smr are stored with the design settings, not the cohort's.
  EXPECT_EQ(settings.design.level, 0.9);
  EXPECT_EQ(settings.design.smr_theor, 1.5);
}

// The cohort's rows are pooled, tested and compared as a table's, and name their ratio alike.
TEST(CohortOptions, SettlePoolingAndTheMeasure) {
  // The pooling options a table takes, given to a cohort; --scores is accepted here because
  // --trend comes with it.
  const Settings pooled =
      parsed(cohort({"--by", "plant", "--pool-by", "cause,plant", "--total", "--trend",
                     "since_entry", "--scores", "order", "--measure", "SIR"}));
  EXPECT_EQ(pooled.pool.by, (std::vector<std::string>{"cause", "plant"}));
  EXPECT_TRUE(pooled.pool.total);
  EXPECT_EQ(pooled.pool.trend, "since_entry");
  EXPECT_EQ(pooled.pool.scores, ScoreOrigin::order);
  EXPECT_EQ(pooled.measure, Measure::sir);
  // --compare is checked in a separate run because it is refused together with --trend.
  EXPECT_EQ(parsed(cohort({"--compare", "sex"})).pool.compare, "sex");
  // --measure is not a cohort-only option: the plan mode takes it too.
  EXPECT_EQ(parsed({"--plan", "--smr", "2", "--power", "0.8", "--measure", "SIR"}).measure,
            Measure::sir);
}

// A refused command line, without the program name, and the exact message it must give.
struct Refused {
  std::vector<std::string> args;
  std::string message;
};

// Lets gtest show a failing case's arguments, each quoted so that an empty one shows as ''.
std::ostream &operator<<(std::ostream &os, const Refused &c) {
  for (const auto &arg : c.args) {
    os << "'" << arg << "' ";
  }
  return os;
}

class RefusedCohortOptions : public ::testing::TestWithParam<Refused> {};

// Compares the whole message, so any change in wording fails the case.
TEST_P(RefusedCohortOptions, SayWhatIsWrong) {
  EXPECT_EQ(refusal(GetParam().args), GetParam().message);
}

// Some cases are built without cohort() so they can leave out --rates, give standard input twice,
// or put a cohort option into another mode.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCohortOptions,
    ::testing::Values(
        Refused{{"--cohort", "roster.csv"}, "--cohort needs --rates RATES: the reference rates"},
        Refused{{"--cohort", "", "--rates", "r.csv"},
                "--cohort needs a ROSTER file, or - for standard input"},
        Refused{{"--cohort", "-", "--rates", "-"},
                "the roster and the rates cannot both be standard input"},
        Refused{cohort({"--since-entry", "0,10,5"}),
                "--since-entry must increase, found 5 after 10"},
        Refused{cohort({"--since-entry", "0,x"}), "--since-entry: expected a number, found \"x\""},
        Refused{cohort({"--rate-per", "0"}), "--rate-per must be a positive number, found 0"},
        Refused{cohort({"--by", "plant,,group"}),
                "--by needs column names separated by commas, found \"plant,,group\""},
        Refused{cohort({"--sex", ""}), "--sex needs a column name, found an empty value"},
        Refused{cohort({"--strata", "-"}),
                "--strata needs a file name: standard output takes the table"},
        Refused{cohort({"--strata", "t.csv", "--output", "t.csv"}),
                "--strata and --output name the same file"},
        Refused{cohort({"--smr", "1.5,2"}), "--cohort takes a single --smr"},
        Refused{cohort({"--table", "d.csv"}), "--table and --cohort are separate modes"},
        Refused{cohort({"--plan"}), "--plan and --cohort are separate modes"},
        Refused{cohort({"--plot", "p.svg"}), "--plot belongs to --plan, not --cohort"},
        Refused{cohort({"--delimiter", ";"}), "--delimiter belongs to --table, not --cohort"},
        Refused{{"--table", "d.csv", "--rates", "r.csv"},
                "--rates belongs to --cohort, not --table"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--by", "plant"},
                "--by belongs to --cohort, not --plan"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--level", "0.9"},
                "--level belongs to --table, not --plan"},
        Refused{cohort({"--scores", "order"}), "--scores needs --trend"},
        Refused{cohort({"--trend", "cause", "--compare", "sex"}),
                "give --trend or --compare, not both: they make different tables"},
        Refused{{"--plan", "--smr", "2", "--power", "0.8", "--pool-by", "cause"},
                "--pool-by belongs to --table, not --plan"}));

} // namespace
} // namespace cli
