/*
 * Settles the plan mode. It refuses data files and other modes' options, settles the critical
 * value and the tests, and picks the answer from which two of --smr, --expected and --power were
 * given. It then parses and checks each list, then --plot, --log-e and --exact-safe. The order
 * matters: `check_powers` reads the zalpha that `settle_zalpha` sets. `check_deficit_plans` reads
 * the tests that `settle_tests` sets and the `exact_safe` flag set just before it. The plan's
 * --help section is kept here too.
 */
#include "cli/options/plan_options.hpp"

#include "analysis/exact_statistics.hpp"
#include "analysis/power/one_sided_tests.hpp"
#include "cli/files/output_file.hpp"

#include <algorithm>
#include <sstream>

namespace cli {
namespace {

// This is the stream's default formatting, with 6 significant digits. An alpha of 0.0505025 shows
// as "0.0505025".
std::string shown(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The bounds come from the analysis constants, and the --expected message words them as 1e-298 and
// 1e10.
bool is_a_planned_count(double value) {
  return value >= analysis::smallest_expected && value <= analysis::largest_count;
}
// An SMR of 1 is no effect, so there is no expected count to plan for it.
bool is_an_effect(double value) { return value > 0.0 && value != 1.0; }

// An SMR below 1 is planned by the tests of a deficit: the square root's and the exact test's.
void check_deficit_plans(const Settings &settings) {
  // For each SMR below 1, every chosen test must be one that plans a deficit, and --exact-safe is
  // refused. An SMR of 1 or more is skipped. The first failure throws.
  for (const auto &smr : settings.plan.smr) {
    if (smr.value >= 1.0) {
      continue;
    }
    for (const auto test : settings.design.tests) {
      require(analysis::plans_a_deficit(test),
              "--smr " + smr.text + " plans a deficit, by the tests sqrt and exact only, not " +
                  std::string(analysis::test_name(test)));
    }
    require(!settings.plan.exact_safe,
            "--exact-safe plans an excess: --smr " + smr.text + " is below 1");
  }
}

// Alpha is the one-sided level of the settled zalpha, about 0.0505 for the default 1.64. Each
// power must lie strictly between alpha and 1.
void check_powers(const Settings &settings) {
  const double alpha = analysis::one_sided_alpha(settings.design.zalpha);
  for (const auto &power : settings.plan.power) {
    require(power.value > alpha && power.value < 1.0,
            "--power must be above the test's level alpha = " + shown(alpha) +
                " and below 1, found " + power.text);
  }
}

} // namespace

// The checks that read the design's tests or zalpha must follow `settle_zalpha` and
// `settle_tests`.
void settle_plan(Settings &settings, const GivenOptions &given) {
  require(!given.has("--table"), "--table and --plan are separate modes");
  require(given.after_options.empty(), "--plan reads no data file");
  refuse_options_of_other_modes(given, plan_mode);
  settle_zalpha(settings, given);
  settle_tests(settings, given);
  PlanSettings &plan = settings.plan;
  const bool smr = given.has("--smr");
  const bool expected = given.has("--expected");
  const bool power = given.has("--power");
  const int questions =
      static_cast<int>(smr) + static_cast<int>(expected) + static_cast<int>(power);
  // A plotted power table takes --power too: the target its plot marks.
  require(questions == 2 || (questions == 3 && given.has("--plot")),
          "--plan takes two of --smr, --expected and --power");
  // Only the lists that were given are parsed. The others stay empty, and `require_each` passes
  // over an empty list.
  if (smr) {
    plan.smr = number_list("--smr", given["--smr"].text);
  }
  if (expected) {
    plan.expected = number_list("--expected", given["--expected"].text);
    require_each(plan.expected, is_a_planned_count,
                 "--expected must be at least 1e-298, at most 1e10");
  }
  if (power) {
    plan.power = number_list("--power", given["--power"].text);
    check_powers(settings);
  }
  // For example, --smr with --power and no --expected asks for E, and --expected with --power asks
  // for the smallest SMR. In a power table an SMR of 1 is allowed, but when E is being sought it
  // is refused.
  if (questions == 3) {
    plan.answer = PlanAnswer::power_table;
    require_each(plan.smr, is_positive, "--smr must be a positive number");
  } else if (!expected) {
    plan.answer = PlanAnswer::expected_needed;
    require_each(plan.smr, is_an_effect,
                 "--smr must be a positive number other than 1 to plan a study for it");
  } else if (!smr) {
    plan.answer = PlanAnswer::detectable_smr;
  } else {
    plan.answer = PlanAnswer::power_table;
    require_each(plan.smr, is_positive, "--smr must be a positive number");
  }
  // When --plot is not given, its text is empty, so `plan.plot` is empty and the plot checks below
  // pass. When it is given, an empty name, "-", or the --output file is refused.
  plan.plot = given["--plot"].text;
  require(!given.has("--plot") || !plan.plot.empty(),
          "--plot needs a file name, found an empty value");
  require(plan.plot != "-", "--plot needs a file name: standard output takes the table");
  require(plan.plot.empty() || !same_output_file(plan.plot, settings.output),
          "--plot and --output name the same file");
  require(plan.plot.empty() || plan.answer == PlanAnswer::power_table,
          "--plot draws a power table: give --expected and --smr");
  plan.log_e = given.has("--log-e");
  plan.exact_safe = given.has("--exact-safe");
  // --exact-safe is taken only when the plan seeks E and the exact test is among --test.
  require(!plan.exact_safe ||
              (plan.answer == PlanAnswer::expected_needed &&
               std::find(settings.design.tests.begin(), settings.design.tests.end(),
                         analysis::OneSidedTest::exact) != settings.design.tests.end()),
          "--exact-safe goes with --smr and --power, and the exact test");
  // This runs after `exact_safe` is set, since it refuses that flag for an SMR below 1.
  check_deficit_plans(settings);
  require(!plan.log_e || !plan.plot.empty(), "--log-e goes with --plot");
}

std::string_view plan_help_section() {
  return R"(Planning (--plan with two of --smr, --expected, --power; lists are
comma-separated):
  --smr S --power P     expected deaths needed: zalpha, power, SMR, E_sqrt,
                        E_exact
  --expected E --power P
                        smallest detectable SMR: zalpha, power, E, SMR_sqrt,
                        SMR_exact
  --expected E --smr S  power table: zalpha, E, SMR, power, power_exact
  --exact-safe          add E_exact_safe beside E_exact: the smallest E from
                        which the exact test's power never falls below the
                        target again
  --plot FILE.svg       with a power table: draw the power curves against E, as
                        SVG, or as PNG at 300 dpi for FILE.png; a --power given
                        too is marked as the target
  --log-e               the plot's E on a logarithmic scale
  --test LIST           the tests planned for, of sqrt, exact, randomized, mid-p,
                        z, z-cc, byar (default sqrt,exact): a column each,
                        E_mid_p, SMR_ztest, power_byar, ...
  --zalpha Z            critical value of the one-sided test (default 1.64)
  --alpha A             or its level, 0 < A < 0.5
  --sided 1|2           whether --alpha is one test's level or two tails'
                        (default 1; 2 gives zalpha = Phi^-1(1 - A/2))

)";
}

} // namespace cli
