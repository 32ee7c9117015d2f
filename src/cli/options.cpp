/*
 * Turns argv into Settings in two stages. parse_with_cli11 registers every entry of the option
 * table with CLI11 and records each option's text and whether it appeared. parse_options then
 * checks that record against the mode. Help and version return before any check; --plan is settled
 * by settle_plan, and anything else needs --table, settled by settle_table. Every failed check
 * throws CommandLineError quoting the user's text as given, while a --zalpha below 0.5 only adds a
 * warning.
 */
#include "cli/options.hpp"

#include "analysis/exact_statistics.hpp"
#include "analysis/planning.hpp"
#include "cli/command_line_error.hpp"
#include "cli/option_table.hpp"
#include "cli/output_file.hpp"
#include "cli/text_number.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string_view>

namespace cli {
namespace {

// Beyond this deviate the test's level is below 1e-15 and no count of deaths tells anything.
constexpr double largest_zalpha = 8.0;

// Phi(-8) is 6.2e-16: a smaller one-sided level would need a deviate beyond largest_zalpha.
constexpr double smallest_alpha = 1e-15;

// The text of an option that takes a value, and whether it was given at all (its value may be
// empty, which is refused rather than taken for the default).
struct OptionText {
  std::string text;
  bool given = false;
};

// The options as given, before they are checked against the mode: each option of the table by
// its long name, with its text (a flag's is empty) and whether it appeared.
struct GivenOptions {
  std::vector<std::string> data;          // the values of --table
  std::vector<std::string> after_options; // after "--": data files
  std::map<std::string_view, OptionText> by_name;

  // at throws for a name never registered, so every name asked for here must be a long name of the
  // option table.
  const OptionText &operator[](std::string_view name) const { return by_name.at(name); }
  bool has(std::string_view name) const { return by_name.at(name).given; }
};

// The single path by which these checks refuse input: a failed condition becomes a
// CommandLineError with the message.
void require(bool condition, const std::string &message) {
  if (!condition) {
    throw CommandLineError(message);
  }
}

// Prints with the stream's default of six significant digits, for values the program computed
// rather than ones the user typed, such as alpha.
std::string shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// A number as an option gives it: decimal (no hexadecimal, no octal), finite, not empty.
// Messages about it show the text as given, not the value rounded.
GivenNumber given_number(const std::string &option, const std::string &text) {
  // No parse, infinity and NaN all give the same message, quoting the text.
  const auto value = parse_number(text);
  require(value.has_value() && std::isfinite(*value),
          option + ": expected a number, found \"" + text + "\"");
  return {*value, text};
}

// A comma-separated list of numbers, as --smr 1.25,1.5,2 gives it.
std::vector<GivenNumber> number_list(const std::string &option, const std::string &text) {
  std::vector<GivenNumber> numbers;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // Without a further comma, comma - start stays beyond the text's end and substr takes the
    // rest, so the last piece is read; an empty piece, as in "1,,2" or after a trailing comma, is
    // refused by given_number.
    numbers.push_back(given_number(option, text.substr(start, comma - start)));
    if (comma == std::string::npos) {
      return numbers;
    }
    start = comma + 1;
  }
}

// Numbers are checked in order, and the first one that fails is named by its text as given.
void require_each(const std::vector<GivenNumber> &numbers, bool (*valid)(double),
                  const std::string &what) {
  for (const auto &number : numbers) {
    require(valid(number.value), what + ", found " + number.text);
  }
}

int whole_number(const std::string &option, const OptionText &given, int smallest, int largest) {
  const double value = given_number(option, given.text).value;
  // Wholeness and range are checked on the double before the cast, so --digits 2.5 or 18 is
  // refused rather than truncated.
  require(value == std::floor(value) && value >= smallest && value <= largest,
          option + " must be a whole number from " + std::to_string(smallest) + " to " +
              std::to_string(largest) + ", found " + given.text);
  return static_cast<int>(value);
}

bool is_positive(double value) { return value > 0.0; }
bool is_a_planned_count(double value) {
  // A planned E must lie between smallest_expected and largest_count, the bounds the analysis uses
  // for counts.
  return value >= analysis::smallest_expected && value <= analysis::largest_count;
}
bool is_above_one(double value) { return value > 1.0; }

// CLI11 words this "The following arguments were not expected: ..."; say it in the program's
// own style, lower case like its other messages.
std::string unexpected_arguments(const CLI::ExtrasError &error) {
  // Keeps what follows CLI11's first ": ", the unexpected arguments themselves; without a colon
  // the bare "unknown argument" stands.
  std::string text = error.what();
  const auto colon = text.find(": ");
  return "unknown argument" + (colon == std::string::npos ? "" : " " + text.substr(colon + 2));
}

bool looks_like_an_option(const CLI::App &app, const std::string &arg) {
  return arg.starts_with("--") || app.get_option_no_throw(arg) != nullptr;
}

// CLI11 takes whatever follows an option that needs a value as that value, so "--output
// --version" would write a file named --version. A value beginning with "--", or one that is an
// option's name ("-h"), must be joined to its option ("--output=--version").
void refuse_options_as_values(const CLI::App &app, const char *const *first,
                              const char *const *last) {
  // Each argument is paired with the next one; the last has no value after it, hence arg + 1 <
  // last.
  for (const char *const *arg = first; arg + 1 < last; ++arg) {
    const std::string name = *arg;
    const std::string value = *(arg + 1);
    // Skipped: a pair whose first member is no dashed name, or carries its value after '=', or is
    // followed by something that does not look like an option.
    if (!name.starts_with('-') || name.find('=') != std::string::npos ||
        !looks_like_an_option(app, value)) {
      continue;
    }
    const CLI::Option *option = app.get_option_no_throw(name);
    // Only an option that needs at least one value refuses; a flag followed by another option is
    // fine. "--output --version" throws, while "--output=--version" passes because its name holds
    // an '='.
    if (option != nullptr && option->get_items_expected_min() > 0) {
      throw CommandLineError(name + ": expected a value, found the option " + value + " (write " +
                             option->get_name() + "=" + value + " for that value)");
    }
  }
}

std::vector<std::string> choices_of(const OptionEntry &entry) {
  std::vector<std::string> choices;
  // The loop runs while start <= size, so the last piece is taken even when empty: "csv|tsv|text"
  // gives csv, tsv and text, each bar moving start one past it.
  for (std::size_t start = 0; start <= entry.choices.size();) {
    const auto bar = std::min(entry.choices.find('|', start), entry.choices.size());
    choices.emplace_back(entry.choices.substr(start, bar - start));
    start = bar + 1;
  }
  return choices;
}

// Registers every option of the table with CLI11, bound to its text in the given options, and
// notes after parsing which of them were given.
class RegisteredOptions {
public:
  RegisteredOptions(CLI::App &app, GivenOptions &given) {
    for (const auto &entry : option_table()) {
      // by_name is a std::map, whose elements stay in place as others are inserted, so the
      // reference CLI11 writes through stays valid.
      OptionText &text = given.by_name[long_name(entry)];
      const std::string names(entry.names);
      CLI::Option *option = nullptr;
      switch (entry.kind) {
      case OptionKind::flag:
        option = app.add_flag(names);
        break;
      case OptionKind::value:
        // A value option writes into its own text; the values option, the --table list, collects
        // zero or more values into given.data, taking all of them.
        option = app.add_option(names, text.text);
        break;
      case OptionKind::values:
        option = app.add_option(names, given.data)
                     ->expected(0, -1)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        break;
      }
      if (!entry.choices.empty()) {
        option->check(CLI::IsMember(choices_of(entry)));
      }
      options_.emplace_back(option, &text);
    }
  }
  void note_given() {
    for (auto &[option, given] : options_) {
      // Whether an option was given comes from CLI11's count, not its text, so an option given
      // with an empty value still counts as given.
      given->given = option->count() > 0;
    }
  }

private:
  std::vector<std::pair<CLI::Option *, OptionText *>> options_;
};

void parse_with_cli11(int argc, const char *const *argv, GivenOptions &given) {
  CLI::App app{"smrpower"};
  // Called with no name, set_help_flag drops CLI11's own help flag, so -h and --help are taken as
  // the option table registers them.
  app.set_help_flag();
  // A repeated option keeps its last value; the values option overrides this with TakeAll.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Everything after "--" is a data file, whatever it looks like; CLI11 sees only what precedes.
  const auto *const *end_of_options = std::find_if(
      argv + 1, argv + argc, [](const char *arg) { return std::string_view(arg) == "--"; });
  // Without a "--" both ends are argv + argc, so after_options stays empty.
  given.after_options.assign(end_of_options == argv + argc ? end_of_options : end_of_options + 1,
                             argv + argc);
  RegisteredOptions registered(app, given);
  // Checked before parsing, since CLI11 itself would take the option as the value.
  refuse_options_as_values(app, argv + 1, end_of_options);
  try {
    // The count handed to CLI11 stops short of "--", so CLI11 never sees the data files after it.
    app.parse(static_cast<int>(end_of_options - argv), argv);
  } catch (const CLI::ExtrasError &error) {
    throw CommandLineError(unexpected_arguments(error) + " (see smrpower --help)");
  } catch (const CLI::ParseError &error) {
    throw CommandLineError(std::string(error.what()) + " (see smrpower --help)");
  }
  // The options belong to the parser and go with it.
  registered.note_given();
}

// Refuses any option given that the mode does not take, naming the mode it belongs to.
void refuse_options_of_other_modes(const GivenOptions &given, ModeSet mode) {
  const char *const this_mode = mode == table_mode ? "--table" : "--plan";
  const char *const other_mode = mode == table_mode ? "--plan" : "--table";
  for (const auto &entry : option_table()) {
    // An entry whose modes is no_mode is never refused here; any other must share a bit with the
    // mode's set.
    if (entry.modes != no_mode && (entry.modes & mode) == 0U && given.has(long_name(entry))) {
      throw CommandLineError(std::string(long_name(entry)) + " belongs to " + other_mode +
                             ", not " + this_mode);
    }
  }
}

// The test's critical value: --zalpha itself, or from the one-sided level --alpha as
// Phi^-1(1 - alpha), taken as -Phi^-1(alpha) so that a small alpha keeps its precision.
void settle_zalpha(Settings &settings, const GivenOptions &given) {
  const OptionText &zalpha_text = given["--zalpha"];
  const OptionText &alpha_text = given["--alpha"];
  // Both given is refused even when they would agree.
  require(!(zalpha_text.given && alpha_text.given), "give --zalpha or --alpha, not both");
  if (alpha_text.given) {
    const double alpha = given_number("--alpha", alpha_text.text).value;
    // --alpha 0.05 gives zalpha = -Phi^-1(0.05), about 1.645; the bound below 0.5 refuses the
    // level whose deviate would be 0.
    require(alpha >= smallest_alpha && alpha < 0.5,
            "--alpha must be at least 1e-15 and below 0.5, found " + alpha_text.text);
    settings.design.zalpha = -analysis::normal_quantile(alpha);
  } else if (zalpha_text.given) {
    const double zalpha = given_number("--zalpha", zalpha_text.text).value;
    require(std::fabs(zalpha) <= largest_zalpha,
            "--zalpha must be between -8 and 8, found " + zalpha_text.text);
    settings.design.zalpha = zalpha;
    // A level such as 0.05 typed where the deviate belongs gives a test of level near 0.5.
    if (zalpha < 0.5) {
      settings.warnings.emplace_back("--zalpha is a normal deviate; for a level use --alpha");
    }
  }
}

void settle_number_style(Settings &settings, const GivenOptions &given) {
  // Both are refused together on their appearance alone, whatever their values.
  require(!(given.has("--digits") && given.has("--decimals")),
          "give --digits or --decimals, not both");
  if (given.has("--decimals")) {
    // The pair's second member marks fixed decimals; decimals may be 0, while digits start at 1.
    settings.numbers = {whole_number("--decimals", given["--decimals"], 0, 17), true};
  } else if (given.has("--digits")) {
    settings.numbers = {whole_number("--digits", given["--digits"], 1, 17), false};
  }
}

void settle_table(Settings &settings, const GivenOptions &given) {
  refuse_options_of_other_modes(given, table_mode);
  settings.reading.observed_column = given["--observed"].text;
  settings.reading.expected_column = given["--expected"].text; // in a table, the column of E
  settings.reading.decimal_comma = given.has("--decimal-comma");
  const std::string &delimiter = given["--delimiter"].text;
  // An empty --delimiter leaves the separator unset; a non-empty one must be a name
  // separator_named knows.
  if (!delimiter.empty()) {
    settings.reading.separator = separator_named(delimiter);
    require(settings.reading.separator.has_value(),
            "--delimiter must be ',', ';', 'tab' or 'space', found \"" + delimiter + "\"");
  }
  // CLI11 gives a --table without values one empty value.
  settings.data = given.data;
  // Erases every empty value, including the one CLI11 gives a bare --table, then appends the files
  // after "--".
  std::erase(settings.data, std::string());
  settings.data.insert(settings.data.end(), given.after_options.begin(), given.after_options.end());
  require(!settings.data.empty(), "--table needs a DATA file, or - for standard input");
  if (given.has("--smr")) {
    const auto numbers = number_list("--smr", given["--smr"].text);
    // --smr goes through the list parser, so "1.5,2" is refused by the count check rather than as
    // a bad number.
    require(numbers.size() == 1, "--table takes a single --smr");
    require_each(numbers, is_positive, "--smr must be a positive number");
    settings.design.smr_theor = numbers.front().value;
  }
  settle_zalpha(settings, given);
  const OptionText &level_text = given["--level"];
  if (level_text.given) {
    const double level = given_number("--level", level_text.text).value;
    require(level > 0.0 && level < 1.0,
            "--level must be between 0 and 1, found " + level_text.text);
    settings.design.level = level;
  }
  // Any method text other than classic, including none, means exact.
  settings.method = given["--method"].text == "classic" ? Method::classic : Method::exact;
  // Classic accepts --level only when it equals 0.95 exactly.
  require(settings.method != Method::classic || !level_text.given || settings.design.level == 0.95,
          "--method classic gives 95% limits only");
}

void check_powers(const Settings &settings) {
  // one_sided_alpha turns zalpha back into its level: with zalpha 1.64, alpha is about 0.05, so
  // --power 0.04 is refused and 0.8 accepted.
  const double alpha = analysis::one_sided_alpha(settings.design.zalpha);
  for (const auto &power : settings.plan.power) {
    require(power.value > alpha && power.value < 1.0,
            "--power must be above the test's level alpha = " + shown(alpha) +
                " and below 1, found " + power.text);
  }
}

void settle_plan(Settings &settings, const GivenOptions &given) {
  require(!given.has("--table"), "--table and --plan are separate modes");
  require(given.after_options.empty(), "--plan reads no data file");
  refuse_options_of_other_modes(given, plan_mode);
  settle_zalpha(settings, given);
  PlanSettings &plan = settings.plan;
  const bool smr = given.has("--smr");
  const bool expected = given.has("--expected");
  const bool power = given.has("--power");
  // Exactly two of the three must appear; the one left out is the answer computed.
  require(static_cast<int>(smr) + static_cast<int>(expected) + static_cast<int>(power) == 2,
          "--plan takes two of --smr, --expected and --power");
  if (smr) {
    // --smr is checked below, once the answer is known: above 1 when the expected deaths needed
    // are computed, merely positive for a power table.
    plan.smr = number_list("--smr", given["--smr"].text);
  }
  if (expected) {
    plan.expected = number_list("--expected", given["--expected"].text);
    require_each(plan.expected, is_a_planned_count,
                 "--expected must be at least 1e-298, at most 1e10");
  }
  if (power) {
    plan.power = number_list("--power", given["--power"].text);
    // check_powers reads the zalpha settled above, so settle_zalpha must run before it.
    check_powers(settings);
  }
  if (!expected) {
    plan.answer = PlanAnswer::expected_needed;
    require_each(plan.smr, is_above_one, "--smr must be above 1 to plan a study for it");
  } else if (!smr) {
    plan.answer = PlanAnswer::detectable_smr;
  } else {
    plan.answer = PlanAnswer::power_table;
    require_each(plan.smr, is_positive, "--smr must be a positive number");
  }
  plan.plot = given["--plot"].text;
  // An explicit empty --plot is refused; without --plot the text stays empty and passes the checks
  // that follow.
  require(!given.has("--plot") || !plan.plot.empty(),
          "--plot needs a file name, found an empty value");
  require(plan.plot != "-", "--plot needs a file name: standard output takes the table");
  require(plan.plot.empty() || !same_output_file(plan.plot, settings.output),
          "--plot and --output name the same file");
  require(plan.plot.empty() || plan.answer == PlanAnswer::power_table,
          "--plot draws a power table: give --expected and --smr");
}

} // namespace

Settings parse_options(int argc, const char *const *argv) {
  Settings settings;
  GivenOptions given;
  parse_with_cli11(argc, argv, given);
  // Help wins when both are given, and no other option is checked in either case.
  if (given.has("--help") || given.has("--version")) {
    settings.mode = given.has("--help") ? Mode::help : Mode::version;
    return settings;
  }
  // Number style, format and output are settled the same way for both modes, before the mode's own
  // checks.
  settle_number_style(settings, given);
  const std::string &format = given["--format"].text;
  // Any format text other than tsv or text, including none, gives CSV.
  settings.format = format == "tsv"    ? TableFormat::tsv
                    : format == "text" ? TableFormat::text
                                       : TableFormat::csv;
  settings.output = given["--output"].text;
  if (given.has("--plan")) {
    settings.mode = Mode::plan;
    settle_plan(settings, given);
    return settings;
  }
  // Data files after "--" without --table get their own message.
  require(given.has("--table"),
          given.after_options.empty()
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

// A string literal has static storage, so the returned pointer stays valid for the whole run.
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
  --alpha A             or its level, 0 < A < 0.5: zalpha = Phi^-1(1 - A)
  --smr SMR             theoretical SMR the study should detect (default 2)
  --level L             confidence level of the limits (default 0.95)
  --method exact|classic
                        exact: Garwood limits and exact Poisson tails (default);
                        classic: the dialogue's own figures, at full precision
Output columns: file (with several DATA), the carried columns, then O, E (as
given), SMR, lower_95, upper_95, p_one_sided, p_two_sided, p_mid_two_sided,
zpower_z1.64_smr2, power_z1.64_smr2, power_exact_z1.64_smr2: the limits named by
--level, the power's columns by zalpha and --smr.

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
  --alpha A             or its level, 0 < A < 0.5

Output:
  -o, --output FILE     write the table to FILE (default: standard output),
                        replaced when complete; a device or FIFO is written to
  --format csv|tsv|text output format (default csv; text aligns columns)
  --digits N            significant digits of the figures, 1 to 17 (default 6)
  --decimals N          or fixed decimal places, 0 to 17
A value that begins with "--" is joined to its option: --output=--name.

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
