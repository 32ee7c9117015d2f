/*
 * Shared checks and settlers used by each mode's option code. require turns a false condition into
 * a CommandLineError with the given message. given_number and number_list parse one number or a
 * comma list, keeping the typed text so messages can echo it. settle_design fills the study design
 * (test level from --alpha or --zalpha, the tests, the confidence level and the limit methods).
 * settle_pooling fills the pooling settings and checks them against settings.method.
 * refuse_options_of_other_modes walks option_table and rejects any option that belongs only to
 * another mode.
 */
#include "cli/options/given_options.hpp"

#include "analysis/planning.hpp"
#include "analysis/power/one_sided_tests.hpp"
#include "cli/command_line_error.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

// Beyond this deviate the test's level is below 1e-15 and no count of deaths tells anything.
constexpr double largest_zalpha = 8.0;

// Phi(-8) is 6.2e-16: a smaller one-sided level would need a deviate beyond largest_zalpha.
constexpr double smallest_alpha = 1e-15;

} // namespace

void require(bool condition, const std::string &message) {
  if (!condition) {
    throw CommandLineError(message);
  }
}

GivenNumber given_number(const std::string &option, const std::string &text) {
  // NaN and infinities are refused along with unparsable text, so every value that leaves here is
  // finite.
  const auto value = parse_number(text);
  require(value.has_value() && std::isfinite(*value),
          option + ": expected a number, found \"" + text + "\"");
  return {*value, text};
}

std::vector<GivenNumber> number_list(const std::string &option, const std::string &text) {
  std::vector<GivenNumber> numbers;
  std::size_t start = 0;
  // The number is pushed before the comma is tested, so even an empty text yields one element,
  // built from an empty piece; "1,,2" hands "1", "" and "2" to given_number in turn.
  for (;;) {
    const auto comma = text.find(',', start);
    numbers.push_back(given_number(option, text.substr(start, comma - start)));
    if (comma == std::string::npos) {
      return numbers;
    }
    start = comma + 1;
  }
}

void require_each(const std::vector<GivenNumber> &numbers, bool (*valid)(double),
                  const std::string &what) {
  for (const auto &number : numbers) {
    require(valid(number.value), what + ", found " + number.text);
  }
}

bool is_positive(double value) { return value > 0.0; }

void settle_zalpha(Settings &settings, const GivenOptions &given) {
  const OptionText &zalpha_text = given["--zalpha"];
  const OptionText &alpha_text = given["--alpha"];
  // When neither option is given, design.zalpha is left unchanged.
  require(!(zalpha_text.given && alpha_text.given), "give --zalpha or --alpha, not both");
  // --sided only changes how --alpha is read, so with it --zalpha is refused.
  const bool two_sided = given["--sided"].text == "2";
  require(!two_sided || alpha_text.given,
          "--sided 2 says how to read --alpha: give --alpha (--zalpha is the deviate itself)");
  if (alpha_text.given) {
    const double alpha = given_number("--alpha", alpha_text.text).value;
    // A one-sided level must stay below 0.5 so the deviate is positive; for a two-sided level only
    // half goes into the tail, so the bound is 1.
    require(alpha >= smallest_alpha && alpha < (two_sided ? 1.0 : 0.5),
            "--alpha must be at least 1e-15 and below " + std::string(two_sided ? "1" : "0.5") +
                ", found " + alpha_text.text);
    // A two-sided level puts half of it in the tail of an excess.
    settings.design.zalpha = -analysis::normal_quantile(two_sided ? alpha / 2.0 : alpha);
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

void settle_tests(Settings &settings, const GivenOptions &given) {
  if (!given.has("--test")) {
    return;
  }
  // Each name in the comma list is looked up in turn, and the first unknown or repeated name
  // throws. "exact,z" gives two tests, while "z,exact,z" throws at its third name.
  const std::string &text = given["--test"].text;
  std::vector<analysis::OneSidedTest> tests;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string name = text.substr(start, comma - start);
    const auto test = analysis::test_named(name);
    require(test.has_value(), "--test: unknown test \"" + name +
                                  "\" (the tests: sqrt, exact, randomized, mid-p, z, z-cc, byar)");
    require(std::find(tests.begin(), tests.end(), *test) == tests.end(),
            "--test names " + name + " twice");
    tests.push_back(*test);
    if (comma == std::string::npos) {
      break;
    }
    start = comma + 1;
  }
  // The list replaces design.tests as a whole, and only when --test was given.
  settings.design.tests = tests;
}

namespace {

analysis::LimitMethod limit_method_named(const std::string &name) {
  // Any text other than the three names listed, including an empty one, gives the exact limits.
  return name == "mid-p"          ? analysis::LimitMethod::mid_p
         : name == "byar"         ? analysis::LimitMethod::byar
         : name == "wilson-score" ? analysis::LimitMethod::score
                                  : analysis::LimitMethod::exact;
}

analysis::TwoSidedMethod two_sided_method_named(const std::string &name) {
  // As above, any text other than "minlike" or "blaker" gives the central method.
  return name == "minlike"  ? analysis::TwoSidedMethod::minlike
         : name == "blaker" ? analysis::TwoSidedMethod::blaker
                            : analysis::TwoSidedMethod::central;
}

} // namespace

void settle_design(Settings &settings, const GivenOptions &given, const std::string &mode) {
  if (given.has("--smr")) {
    // The value is parsed as a list so that a comma list can be caught with a clear message, since
    // this mode takes a single SMR.
    const auto numbers = number_list("--smr", given["--smr"].text);
    require(numbers.size() == 1, mode + " takes a single --smr");
    require_each(numbers, is_positive, "--smr must be a positive number");
    settings.design.smr_theor = numbers.front().value;
  }
  settle_zalpha(settings, given);
  settle_tests(settings, given);
  const OptionText &level_text = given["--level"];
  if (level_text.given) {
    const double level = given_number("--level", level_text.text).value;
    // Both ends are open: 0 and 1 are refused.
    require(level > 0.0 && level < 1.0,
            "--level must be between 0 and 1, found " + level_text.text);
    settings.design.level = level;
  }
  settings.design.limits = limit_method_named(given["--ci"].text);
  settings.design.two_sided = two_sided_method_named(given["--two-sided"].text);
}

namespace {

// The column names of --pool-by, separated by commas.
std::vector<std::string> column_list(const std::string &text) {
  // Works like the --by split: "region,sex" gives two names, and an empty piece anywhere throws.
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    names.push_back(text.substr(start, comma - start));
    require(!names.back().empty(), "--pool-by: expected column names separated by commas, "
                                   "found \"" +
                                       text + "\"");
    if (comma == std::string::npos) {
      return names;
    }
    start = comma + 1;
  }
}

// A column an option names: not empty.
std::string column_named(const GivenOptions &given, std::string_view option) {
  const OptionText &text = given[option];
  // When the option is absent, the empty text is returned, and the callers read empty as "not
  // asked for".
  require(!text.given || !text.text.empty(), std::string(option) + ": expected a column name");
  return text.text;
}

} // namespace

void settle_pooling(Settings &settings, const GivenOptions &given) {
  PoolSettings &pool = settings.pool;
  if (given.has("--pool-by")) {
    pool.by = column_list(given["--pool-by"].text);
    for (std::size_t i = 0; i < pool.by.size(); ++i) {
      // Each name is searched only among those before it, so "a,b,a" throws at its third name,
      // naming a.
      require(std::find(pool.by.begin(), pool.by.begin() + static_cast<std::ptrdiff_t>(i),
                        pool.by[i]) == pool.by.begin() + static_cast<std::ptrdiff_t>(i),
              "--pool-by names " + pool.by[i] + " twice");
    }
  }
  pool.total = given.has("--total");
  pool.trend = column_named(given, "--trend");
  pool.compare = column_named(given, "--compare");
  require(!given.has("--scores") || !pool.trend.empty(), "--scores needs --trend");
  // Any --scores value other than "order" gives numbers, and so does an absent option.
  pool.scores = given["--scores"].text == "order" ? ScoreOrigin::order : ScoreOrigin::numbers;
  require(pool.trend.empty() || pool.compare.empty(),
          "give --trend or --compare, not both: they make different tables");
  // Names in pool.by are never empty, so when --compare is absent its empty name never matches and
  // this check passes.
  require(std::find(pool.by.begin(), pool.by.end(), pool.compare) == pool.by.end(),
          "--compare " + pool.compare + " is also a --pool-by column: its levels would never meet");
  require(!pool.pools() || settings.method == Method::exact,
          "--pool-by, --total, --trend and --compare give exact figures: not with --method "
          "classic");
}

namespace {

// The option that chooses the mode.
const char *mode_option(unsigned mode) {
  // The table bit is tested first and then the plan bit, so an option of several modes is reported
  // under the first that matches; a set with neither bit reads as --cohort.
  if ((mode & table_mode) != 0U) {
    return "--table";
  }
  return (mode & plan_mode) != 0U ? "--plan" : "--cohort";
}

} // namespace

void refuse_options_of_other_modes(const GivenOptions &given, ModeSet mode) {
  for (const auto &entry : option_table()) {
    // Entries marked no_mode belong to every mode and are skipped, and the first option given that
    // belongs only to other modes throws.
    if (entry.modes != no_mode && (entry.modes & mode) == 0U && given.has(long_name(entry))) {
      throw CommandLineError(std::string(long_name(entry)) + " belongs to " +
                             mode_option(entry.modes) + ", not " + mode_option(mode));
    }
  }
}

} // namespace cli
