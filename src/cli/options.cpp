#include "cli/options.hpp"

#include "cli/command_line_error.hpp"
#include "cli/text_number.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace cli {
namespace {

// Beyond this deviate the test's level is below 1e-15 and no count of deaths tells anything.
constexpr double largest_zalpha = 8.0;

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

void check_design(const StudyDesign &design) {
  require(std::isfinite(design.zalpha) && std::fabs(design.zalpha) <= largest_zalpha,
          "--zalpha must be between -8 and 8, found " + shown(design.zalpha));
  require(design.smr_theor > 0.0 && std::isfinite(design.smr_theor),
          "--smr must be a positive number, found " + shown(design.smr_theor));
  require(design.level > 0.0 && design.level < 1.0,
          "--level must be between 0 and 1, found " + shown(design.level));
}

// A comma-separated list of numbers, as --smr 1.25,1.5,2 gives it.
std::vector<double> number_list(const std::string &option, const std::string &text) {
  std::vector<double> values;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    const auto value = parse_number(item);
    require(value.has_value(), option + ": expected a number, found \"" + item + "\"");
    values.push_back(*value);
    if (comma == std::string::npos) {
      return values;
    }
    start = comma + 1;
  }
}

// CLI11 words this "The following arguments were not expected: ..."; say it in the program's
// own style, lower case like its other messages.
std::string unexpected_arguments(const CLI::ExtrasError &error) {
  std::string text = error.what();
  const auto colon = text.find(": ");
  return "unknown argument" + (colon == std::string::npos ? "" : " " + text.substr(colon + 2));
}

} // namespace

Settings parse_options(int argc, const char *const *argv) {
  Settings settings;
  CLI::App app{"smrpower"};
  app.set_help_flag();
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  bool help = false;
  bool version = false;
  // Everything after "--" is a data file, whatever it looks like; CLI11 sees only what precedes.
  const auto *const *end_of_options = std::find_if(
      argv + 1, argv + argc, [](const char *arg) { return std::string_view(arg) == "--"; });
  const std::vector<std::string> after_options(
      end_of_options == argv + argc ? end_of_options : end_of_options + 1, argv + argc);
  std::string smr;
  std::string format = "csv";
  std::string method = "exact";
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  auto *table = app.add_option("--table", settings.data)
                    ->expected(0, -1)
                    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--zalpha", settings.design.zalpha);
  app.add_option("--smr", smr);
  auto *level = app.add_option("--level", settings.design.level);
  app.add_option("-o,--output", settings.output);
  app.add_option("--format", format)->check(CLI::IsMember({"csv", "tsv", "text"}));
  app.add_option("--digits", settings.digits)->check(CLI::Range(1, 17));
  app.add_option("--method", method)->check(CLI::IsMember({"exact", "classic"}));

  try {
    app.parse(static_cast<int>(end_of_options - argv), argv);
  } catch (const CLI::ExtrasError &error) {
    throw CommandLineError(unexpected_arguments(error) + " (see smrpower --help)");
  } catch (const CLI::ParseError &error) {
    throw CommandLineError(std::string(error.what()) + " (see smrpower --help)");
  }

  if (help) {
    settings.mode = Mode::help;
    return settings;
  }
  if (version) {
    settings.mode = Mode::version;
    return settings;
  }
  settings.format = format == "tsv"    ? TableFormat::tsv
                    : format == "text" ? TableFormat::text
                                       : TableFormat::csv;
  settings.method = method == "classic" ? Method::classic : Method::exact;
  // CLI11 gives a --table without values one empty value.
  std::erase(settings.data, std::string());
  settings.data.insert(settings.data.end(), after_options.begin(), after_options.end());
  require(table->count() > 0, after_options.empty()
                                  ? "nothing to do: give --table DATA (see smrpower --help)"
                                  : "a data file needs --table (see smrpower --help)");
  require(!settings.data.empty(), "--table needs a DATA file, or - for standard input");
  settings.mode = Mode::table;
  if (!smr.empty()) {
    const auto values = number_list("--smr", smr);
    require(values.size() == 1, "--table takes a single --smr");
    settings.design.smr_theor = values.front();
  }
  check_design(settings.design);
  require(settings.method != Method::classic || level->count() == 0 ||
              settings.design.level == 0.95,
          "--method classic gives 95% limits only");
  return settings;
}

std::string version_text() {
  return std::string("smrpower ") + SMRPOWER_VERSION +
         "\nMIT License: free to use, copy, change and share; no warranty.\n";
}

const char *help_text() {
  return R"(Usage: smrpower [FILE...]
       smrpower --table DATA... [options]
       smrpower --help | --version

Power of cohort studies and exact statistics of the standardised mortality ratio
(SMR = observed O / expected E).

Without options smrpower asks its questions one at a time (the dialogue); file
names given as arguments answer its blank file-name prompts, in order.

Batch tables:
  --table DATA...       read the records of each DATA file ("-" for standard
                        input): CSV, TSV or blank-separated, an optional header
                        naming the columns O (or observed) and E (or expected);
                        other columns are carried to the output. Without a
                        header the last two fields of a line are O and E.
  --zalpha Z            critical value of the one-sided test (default 1.64)
  --smr SMR             theoretical SMR the study should detect (default 2)
  --level L             confidence level of the limits (default 0.95)
  --method exact|classic
                        exact: Garwood limits and exact Poisson tails (default);
                        classic: the dialogue's own figures, at full precision
  -o, --output FILE     write the table to FILE (default: standard output)
  --format csv|tsv|text output format (default csv; text aligns columns)
  --digits N            significant digits of the numbers, 1 to 17 (default 6)

Output columns: the carried columns, then O, E, SMR, lower, upper, p_one_sided,
p_two_sided, p_mid_two_sided, zpower, power, power_exact.

  -h, --help            show this help and exit
  --version             show the version and exit

Exit status: 0 on success, 2 on an error in the options or the input (each
reported on standard error as "smrpower: FILE:LINE: message").

Examples:
  smrpower --table cohort.csv
  smrpower --table cohort.csv --smr 1.5 --format text
  cut -d, -f1,4,5 deaths.csv | smrpower --table - --output smr.csv
)";
}

} // namespace cli
