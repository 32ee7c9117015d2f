/*
 * Turns the argument vector into `Settings`. CLI11 parses only what comes before "--", with every
 * option of the table bound to a slot of `GivenOptions`. Anything after "--" is kept as data
 * files. `parse_options` then answers --help or --version at once. Otherwise it settles the output
 * options that every mode shares and hands the rest to one mode's settle function, trying cohort,
 * then plan, then table. CLI11's errors come back as `CommandLineError`, with a pointer to --help
 * added. The --help and --version texts are built here too.
 */
#include "cli/options/options.hpp"

#include "cli/command_line_error.hpp"
#include "cli/options/cohort_options.hpp"
#include "cli/options/given_options.hpp"
#include "cli/options/option_table.hpp"
#include "cli/options/plan_options.hpp"
#include "cli/options/table_options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace cli {
namespace {

// `given_number` already refuses text that is not a decimal number. This step then requires an
// integer within range. So "--digits 6.5" and "--decimals 18" are refused, while "1e1" is taken as
// 10. The message quotes the text exactly as it was given.
int whole_number(const std::string &option, const OptionText &given, int smallest, int largest) {
  const double value = given_number(option, given.text).value;
  require(value == std::floor(value) && value >= smallest && value <= largest,
          option + " must be a whole number from " + std::to_string(smallest) + " to " +
              std::to_string(largest) + ", found " + given.text);
  return static_cast<int>(value);
}

// CLI11 words this "The following arguments were not expected: ..."; say it in the program's
// own style, lower case like its other messages.
std::string unexpected_arguments(const CLI::ExtrasError &error) {
  // Keeps what CLI11 lists after its first ": ". For example, "The following arguments were not
  // expected: foo" becomes "unknown argument foo". Without a colon, only "unknown argument" is
  // left.
  std::string text = error.what();
  const auto colon = text.find(": ");
  return "unknown argument" + (colon == std::string::npos ? "" : " " + text.substr(colon + 2));
}

// Anything starting with "--" counts as an option, and so does any name CLI11 has registered, such
// as "-h" or "-o". A negative number such as "-1" counts only if it were a registered name.
bool looks_like_an_option(const CLI::App &app, const std::string &arg) {
  return arg.starts_with("--") || app.get_option_no_throw(arg) != nullptr;
}

// CLI11 takes whatever follows an option that needs a value as that value, so "--output
// --version" would write a file named --version. A value beginning with "--", or one that is an
// option's name ("-h"), must be joined to its option ("--output=--version").
void refuse_options_as_values(const CLI::App &app, const char *const *first,
                              const char *const *last) {
  // Walks over adjacent pairs, stopping one short of the end so that `arg + 1` stays in range. A
  // pair is skipped when the first argument is not dash-led, when it already carries its value
  // after '=', or when the next argument does not look like an option.
  for (const char *const *arg = first; arg + 1 < last; ++arg) {
    const std::string name = *arg;
    const std::string value = *(arg + 1);
    if (!name.starts_with('-') || name.find('=') != std::string::npos ||
        !looks_like_an_option(app, value)) {
      continue;
    }
    const CLI::Option *option = app.get_option_no_throw(name);
    // Only an option that needs at least one value is refused here. A flag, or --table with its
    // zero-or-more values, may be followed by an option, so "--table --smr 2" passes.
    if (option != nullptr && option->get_items_expected_min() > 0) {
      throw CommandLineError(name + ": expected a value, found the option " + value + " (write " +
                             option->get_name() + "=" + value + " for that value)");
    }
  }
}

// Splits the choices text at each '|'. For "1|2": the first bar is at 1, which gives "1"; `find`
// then returns npos, clamped to the size 3, which gives "2"; start becomes 4 and the loop ends.
// Because the loop runs while start <= size, an empty piece after a trailing bar would be kept.
std::vector<std::string> choices_of(const OptionEntry &entry) {
  std::vector<std::string> choices;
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
  // Creates a slot in `by_name` for every entry, so `GivenOptions::operator[]` and `has` do not
  // throw for any name in the table. A value option writes into its slot's text, and a flag's text
  // stays empty. Every --table value is appended to `given.data`: `TakeAll` keeps repeats, and
  // `expected(0, -1)` allows none.
  RegisteredOptions(CLI::App &app, GivenOptions &given) {
    for (const auto &entry : option_table()) {
      // Taking a reference is sound here because inserting into a `std::map` leaves references to
      // its existing elements valid.
      OptionText &text = given.by_name[long_name(entry)];
      const std::string names(entry.names);
      CLI::Option *option = nullptr;
      switch (entry.kind) {
      case OptionKind::flag:
        option = app.add_flag(names);
        break;
      case OptionKind::value:
        option = app.add_option(names, text.text);
        break;
      case OptionKind::values:
        option = app.add_option(names, given.data)
                     ->expected(0, -1)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        break;
      }
      // CLI11 then refuses a value outside the list during parsing, as a ParseError.
      if (!entry.choices.empty()) {
        option->check(CLI::IsMember(choices_of(entry)));
      }
      options_.emplace_back(option, &text);
    }
  }
  // This must run after parsing. An option counts as given even when its value is empty, such as
  // `--output ""`. That lets the settling code refuse the empty value instead of taking the
  // default.
  void note_given() {
    for (auto &[option, given] : options_) {
      given->given = option->count() > 0;
    }
  }

private:
  std::vector<std::pair<CLI::Option *, OptionText *>> options_;
};

// Clearing CLI11's own help flag lets the table's -h,--help be registered as an ordinary flag.
// `TakeLast` makes a repeated option keep its last value.
void parse_with_cli11(int argc, const char *const *argv, GivenOptions &given) {
  CLI::App app{"smrpower"};
  app.set_help_flag();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Everything after "--" is a data file, whatever it looks like; CLI11 sees only what precedes.
  const auto *const *end_of_options = std::find_if(
      argv + 1, argv + argc, [](const char *arg) { return std::string_view(arg) == "--"; });
  // With no "--", both ends are `argv + argc`, so `after_options` is left empty.
  given.after_options.assign(end_of_options == argv + argc ? end_of_options : end_of_options + 1,
                             argv + argc);
  RegisteredOptions registered(app, given);
  // This check runs before parsing and sees only the arguments before "--". Any of them could be
  // taken as a value during parsing.
  refuse_options_as_values(app, argv + 1, end_of_options);
  try {
    // The count passed stops just before "--", so CLI11 never sees it. `ExtrasError` is one kind
    // of ParseError in CLI11, so it must be caught first to get its own wording.
    app.parse(static_cast<int>(end_of_options - argv), argv);
  } catch (const CLI::ExtrasError &error) {
    throw CommandLineError(unexpected_arguments(error) + " (see smrpower --help)");
  } catch (const CLI::ParseError &error) {
    throw CommandLineError(std::string(error.what()) + " (see smrpower --help)");
  }
  // The options belong to the parser and go with it.
  registered.note_given();
}

// Giving both options is refused. --decimals gives fixed places from 0 to 17, and --digits gives
// significant digits from 1 to 17. With neither, `settings.numbers` keeps its default.
void settle_number_style(Settings &settings, const GivenOptions &given) {
  require(!(given.has("--digits") && given.has("--decimals")),
          "give --digits or --decimals, not both");
  if (given.has("--decimals")) {
    settings.numbers = {whole_number("--decimals", given["--decimals"], 0, 17), true};
  } else if (given.has("--digits")) {
    settings.numbers = {whole_number("--digits", given["--digits"], 1, 17), false};
  }
}

} // namespace

// --help beats --version when both are given. Both return before any other check, so no other
// error is reported with them.
Settings parse_options(int argc, const char *const *argv) {
  Settings settings;
  GivenOptions given;
  parse_with_cli11(argc, argv, given);
  if (given.has("--help") || given.has("--version")) {
    settings.mode = given.has("--help") ? Mode::help : Mode::version;
    return settings;
  }
  settle_number_style(settings, given);
  // When absent or "csv", the format falls to csv. The choices check has already refused any other
  // text, and --measure works the same way.
  const std::string &format = given["--format"].text;
  settings.format = format == "tsv"    ? TableFormat::tsv
                    : format == "text" ? TableFormat::text
                                       : TableFormat::csv;
  settings.output = given["--output"].text;
  settings.measure = given["--measure"].text == "SIR" ? Measure::sir : Measure::smr;
  // Cohort is tested before plan, so a command line with both settles as the cohort mode.
  if (given.has("--cohort")) {
    settings.mode = Mode::cohort;
    settle_cohort(settings, given);
    return settings;
  }
  if (given.has("--plan")) {
    settings.mode = Mode::plan;
    settle_plan(settings, given);
    return settings;
  }
  // The table mode is the fallback and needs --table. For example, "smrpower -- a.csv" is told "a
  // data file needs --table". A bare "smrpower" never gets this far.
  require(given.has("--table"),
          given.after_options.empty()
              ? "nothing to do: give --table DATA or --plan (see smrpower --help)"
              : "a data file needs --table (see smrpower --help)");
  settings.mode = Mode::table;
  settle_table(settings, given);
  return settings;
}

// The text ends in a newline, so it is printed as it is.
std::string version_text() {
  return std::string("smrpower ") + SMRPOWER_VERSION +
         "\nMIT License: free to use, copy, change and share; no warranty.\n";
}

// The usage, each mode's own section, then the output options every mode shares.
const char *help_text() {
  // The static string is built on the first call, from each mode's own section. The pointer stays
  // valid for the rest of the run.
  static const std::string text = std::string(R"(Usage: smrpower [FILE...]
       smrpower --table DATA... [options]
       smrpower --plan [--smr SMR,...] [--expected E,...] [--power P,...] [options]
       smrpower --cohort ROSTER --rates RATES [options]
       smrpower --help | --version

Power of cohort studies and exact statistics of the standardised mortality ratio
(SMR = observed O / expected E).

Without options smrpower asks its questions one at a time (the dialogue); file
names given as arguments answer its blank file-name prompts, in order.

)") + std::string(table_help_section()) +
                                  std::string(plan_help_section()) +
                                  std::string(cohort_help_section()) + R"(Output:
  -o, --output FILE     write the table to FILE (default: standard output),
                        replaced when complete; a device or FIFO is written to
  --format csv|tsv|text output format (default csv; text aligns columns)
  --digits N            significant digits of the figures, 1 to 17 (default 6)
  --decimals N          or fixed decimal places, 0 to 17
  --measure SMR|SIR     the name of the ratio in columns and plot (default SMR;
                        SIR for incidence)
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
  smrpower --cohort roster.csv --rates rates.csv --rate-per 100000 --by plant
)";
  return text.c_str();
}

} // namespace cli
