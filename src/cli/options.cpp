#include "cli/options.hpp"

#include "cli/command_line_error.hpp"
#include "cli/exact_statistics.hpp"
#include "cli/planning.hpp"
#include "cli/text_number.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

namespace cli {
namespace {

// Beyond this deviate the test's level is below 1e-15 and no count of deaths tells anything.
constexpr double largest_zalpha = 8.0;

// Plans needing more expected deaths than this are beyond any cohort.
constexpr double largest_planned_expected = 1e6;

// The options as given, before they are checked against the mode.
struct GivenOptions {
  bool help = false;
  bool version = false;
  bool plan = false;
  std::vector<std::string> after_options; // after "--": data files
  std::string smr;
  std::string expected;
  std::string power;
  std::string delimiter;
  std::string format = "csv";
  std::string method = "exact";
  // Which options appeared (their values may equal the defaults).
  bool table = false;
  bool level = false;
  bool method_option = false;
  bool plot = false;
};

void require(bool condition, const std::string &message) {
  if (!condition) {
    throw CommandLineError(message);
  }
}

std::string shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A comma-separated list of numbers, as --smr 1.25,1.5,2 gives it.
std::vector<double> number_list(const std::string &option, const std::string &text) {
  std::vector<double> values;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    const auto value = parse_number(item);
    require(value.has_value() && std::isfinite(*value),
            option + ": expected a number, found \"" + item + "\"");
    values.push_back(*value);
    if (comma == std::string::npos) {
      return values;
    }
    start = comma + 1;
  }
}

void require_each(const std::vector<double> &values, bool (*valid)(double),
                  const std::string &what) {
  for (const double value : values) {
    require(valid(value), what + ", found " + shown(value));
  }
}

bool is_positive(double value) { return value > 0.0; }
bool is_a_planned_count(double value) { return value > 0.0 && value <= largest_count; }
bool is_above_one(double value) { return value > 1.0; }

// CLI11 words this "The following arguments were not expected: ..."; say it in the program's
// own style, lower case like its other messages.
std::string unexpected_arguments(const CLI::ExtrasError &error) {
  std::string text = error.what();
  const auto colon = text.find(": ");
  return "unknown argument" + (colon == std::string::npos ? "" : " " + text.substr(colon + 2));
}

void parse_with_cli11(int argc, const char *const *argv, Settings &settings, GivenOptions &given) {
  CLI::App app{"smrpower"};
  app.set_help_flag();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Everything after "--" is a data file, whatever it looks like; CLI11 sees only what precedes.
  const auto *const *end_of_options = std::find_if(
      argv + 1, argv + argc, [](const char *arg) { return std::string_view(arg) == "--"; });
  given.after_options.assign(end_of_options == argv + argc ? end_of_options : end_of_options + 1,
                             argv + argc);
  app.add_flag("-h,--help", given.help);
  app.add_flag("--version", given.version);
  auto *table = app.add_option("--table", settings.data)
                    ->expected(0, -1)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_flag("--plan", given.plan);
  app.add_option("--zalpha", settings.design.zalpha);
  app.add_option("--smr", given.smr);
  app.add_option("--expected", given.expected);
  app.add_option("--power", given.power);
  auto *plot = app.add_option("--plot", settings.plan.plot);
  auto *level = app.add_option("--level", settings.design.level);
  app.add_option("--delimiter", given.delimiter);
  app.add_flag("--decimal-comma", settings.reading.decimal_comma);
  app.add_option("--observed", settings.reading.observed_column);
  app.add_option("-o,--output", settings.output);
  app.add_option("--format", given.format)->check(CLI::IsMember({"csv", "tsv", "text"}));
  app.add_option("--digits", settings.digits)->check(CLI::Range(1, 17));
  auto *method =
      app.add_option("--method", given.method)->check(CLI::IsMember({"exact", "classic"}));
  try {
    app.parse(static_cast<int>(end_of_options - argv), argv);
  } catch (const CLI::ExtrasError &error) {
    throw CommandLineError(unexpected_arguments(error) + " (see smrpower --help)");
  } catch (const CLI::ParseError &error) {
    throw CommandLineError(std::string(error.what()) + " (see smrpower --help)");
  }
  // The options belong to the parser and go with it.
  given.table = table->count() > 0;
  given.level = level->count() > 0;
  given.method_option = method->count() > 0;
  given.plot = plot->count() > 0;
}

void check_zalpha(double zalpha) {
  require(std::isfinite(zalpha) && std::fabs(zalpha) <= largest_zalpha,
          "--zalpha must be between -8 and 8, found " + shown(zalpha));
}

void settle_table(Settings &settings, const GivenOptions &given) {
  require(given.power.empty(), "--power belongs to --plan, not --table");
  require(!given.plot, "--plot belongs to --plan, not --table");
  settings.reading.expected_column = given.expected; // in a table, the column of E
  if (!given.delimiter.empty()) {
    settings.reading.separator = separator_named(given.delimiter);
    require(settings.reading.separator.has_value(),
            "--delimiter must be ',', ';', 'tab' or 'space', found \"" + given.delimiter + "\"");
  }
  // CLI11 gives a --table without values one empty value.
  std::erase(settings.data, std::string());
  settings.data.insert(settings.data.end(), given.after_options.begin(), given.after_options.end());
  require(!settings.data.empty(), "--table needs a DATA file, or - for standard input");
  if (!given.smr.empty()) {
    const auto values = number_list("--smr", given.smr);
    require(values.size() == 1, "--table takes a single --smr");
    settings.design.smr_theor = values.front();
  }
  check_zalpha(settings.design.zalpha);
  require(settings.design.smr_theor > 0.0,
          "--smr must be a positive number, found " + shown(settings.design.smr_theor));
  require(settings.design.level > 0.0 && settings.design.level < 1.0,
          "--level must be between 0 and 1, found " + shown(settings.design.level));
  settings.method = given.method == "classic" ? Method::classic : Method::exact;
  require(settings.method != Method::classic || !given.level || settings.design.level == 0.95,
          "--method classic gives 95% limits only");
}

void check_powers(const Settings &settings) {
  const double alpha = one_sided_alpha(settings.design.zalpha);
  for (const double power : settings.plan.power) {
    require(power > alpha && power < 1.0, "--power must be above the test's level alpha = " +
                                              shown(alpha) + " and below 1, found " + shown(power));
  }
}

void settle_plan(Settings &settings, const GivenOptions &given) {
  require(!given.table, "--table and --plan are separate modes");
  require(given.after_options.empty(), "--plan reads no data file");
  require(!given.level, "--level belongs to --table, not --plan");
  require(!given.method_option, "--method belongs to --table, not --plan");
  require(given.delimiter.empty() && !settings.reading.decimal_comma &&
              settings.reading.observed_column.empty(),
          "--delimiter, --decimal-comma and --observed belong to --table, not --plan");
  check_zalpha(settings.design.zalpha);
  PlanSettings &plan = settings.plan;
  const int given_count = static_cast<int>(!given.smr.empty()) +
                          static_cast<int>(!given.expected.empty()) +
                          static_cast<int>(!given.power.empty());
  require(given_count == 2, "--plan takes two of --smr, --expected and --power");
  if (!given.smr.empty()) {
    plan.smr = number_list("--smr", given.smr);
  }
  if (!given.expected.empty()) {
    plan.expected = number_list("--expected", given.expected);
    require_each(plan.expected, is_a_planned_count, "--expected must be positive, at most 1e10");
  }
  if (!given.power.empty()) {
    plan.power = number_list("--power", given.power);
    check_powers(settings);
  }
  if (given.expected.empty()) {
    plan.answer = PlanAnswer::expected_needed;
    require_each(plan.smr, is_above_one, "--smr must be above 1 to plan a study for it");
    for (const double smr : plan.smr) {
      for (const double power : plan.power) {
        require(sqrt_expected_needed(smr, power, settings.design.zalpha) <=
                    largest_planned_expected,
                "--smr " + shown(smr) + " needs more than 10^6 expected deaths");
      }
    }
  } else if (given.smr.empty()) {
    plan.answer = PlanAnswer::detectable_smr;
  } else {
    plan.answer = PlanAnswer::power_table;
    require_each(plan.smr, is_positive, "--smr must be a positive number");
  }
  require(plan.plot.empty() || plan.answer == PlanAnswer::power_table,
          "--plot draws a power table: give --expected and --smr");
}

} // namespace

Settings parse_options(int argc, const char *const *argv) {
  Settings settings;
  GivenOptions given;
  parse_with_cli11(argc, argv, settings, given);
  if (given.help || given.version) {
    settings.mode = given.help ? Mode::help : Mode::version;
    return settings;
  }
  settings.format = given.format == "tsv"    ? TableFormat::tsv
                    : given.format == "text" ? TableFormat::text
                                             : TableFormat::csv;
  if (given.plan) {
    settings.mode = Mode::plan;
    settle_plan(settings, given);
    return settings;
  }
  require(given.table, given.after_options.empty()
                           ? "nothing to do: give --table DATA or --plan (see smrpower --help)"
                           : "a data file needs --table (see smrpower --help)");
  settings.mode = Mode::table;
  settle_table(settings, given);
  return settings;
}

std::string version_text() {
  return std::string("smrpower ") + SMRPOWER_VERSION +
         "\nMIT License: free to use, copy, change and share; no warranty.\n";
}

const char *help_text() {
  return R"(Usage: smrpower [FILE...]
       smrpower --table DATA... [options]
       smrpower --plan [--smr SMR,...] [--expected E,...] [--power P,...] [options]
       smrpower --help | --version

Power of cohort studies and exact statistics of the standardised mortality ratio
(SMR = observed O / expected E).

Without options smrpower asks its questions one at a time (the dialogue); file
names given as arguments answer its blank file-name prompts, in order.

Batch tables:
  --table DATA...       read the records of each DATA file ("-" for standard
                        input): CSV, TSV, separated by semicolons (with
                        decimal commas) or blanks, an optional header naming
                        the columns O (or observed, obs, deaths, cases) and E
                        (or expected, exp); other columns are carried to the
                        output. Without a header the last two fields of a line
                        are O and E.
  --observed COL, --expected COL
                        the columns of O and E, by header name or number
  --delimiter ,|;|tab|space
                        the field separator (default: judged from the first
                        line)
  --decimal-comma       numbers are written with a decimal comma (12,5)
  --zalpha Z            critical value of the one-sided test (default 1.64)
  --smr SMR             theoretical SMR the study should detect (default 2)
  --level L             confidence level of the limits (default 0.95)
  --method exact|classic
                        exact: Garwood limits and exact Poisson tails (default);
                        classic: the dialogue's own figures, at full precision
Output columns: the carried columns, then O, E, SMR, lower, upper, p_one_sided,
p_two_sided, p_mid_two_sided, zpower, power, power_exact.

Planning (--plan with two of --smr, --expected, --power; lists are
comma-separated):
  --smr S --power P     expected deaths needed: zalpha, power, SMR, E_sqrt,
                        E_exact
  --expected E --power P
                        smallest detectable SMR: zalpha, power, E, SMR_sqrt,
                        SMR_exact
  --expected E --smr S  power table: zalpha, E, SMR, power, power_exact
  --plot FILE.svg       with a power table: draw the power curves against E
  --zalpha Z            critical value of the one-sided test (default 1.64)

Output:
  -o, --output FILE     write the table to FILE (default: standard output)
  --format csv|tsv|text output format (default csv; text aligns columns)
  --digits N            significant digits of the numbers, 1 to 17 (default 6)

  -h, --help            show this help and exit
  --version             show the version and exit

Exit status: 0 on success, 2 on an error in the options or the input (each
reported on standard error as "smrpower: FILE:LINE: message").

Examples:
  smrpower --table cohort.csv
  smrpower --table cohort.csv --smr 1.5 --format text
  cut -d, -f1,4,5 deaths.csv | smrpower --table - --output smr.csv
  smrpower --plan --smr 1.5 --power 0.8
  smrpower --plan --expected 20 --power 0.8
  smrpower --plan --expected 5,10,20,50 --smr 1.25,1.5,2 --plot power.svg
)";
}

} // namespace cli
