// The figures of one record of a batch table, by either method, and the study design they are
// computed for. Owned by the analysis; filled by exact_statistics and classic_statistics, read by
// the command line's batch table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace analysis {

// How the confidence limits of the SMR are computed (confidence_limits.hpp).
enum class LimitMethod { exact, mid_p, byar, score };

// How the two-sided p-value is formed from the Poisson distribution (two_sided_p.hpp).
enum class TwoSidedMethod { central, minlike, blaker };

// The one-sided tests of an excess whose power is computed (one_sided_tests.hpp), after
// Samuels, Beaumont and Breslow, Am J Epidemiol 133:1191, 1991.
enum class OneSidedTest { sqrt, exact, randomized, mid_p, z, z_corrected, byar };
inline constexpr std::size_t one_sided_test_count = 7;

// The study design shared by every record of a run.
struct StudyDesign {
  double zalpha = 1.64;   // critical value of the one-sided test
  double smr_theor = 2.0; // theoretical SMR the study should detect
  double level = 0.95;    // confidence level of the limits
  LimitMethod limits = LimitMethod::exact;
  TwoSidedMethod two_sided = TwoSidedMethod::central;
  // The tests whose power each record gets, in the order of their columns.
  std::vector<OneSidedTest> tests{OneSidedTest::sqrt, OneSidedTest::exact};
};

struct RecordResults {
  double smr = 0.0;   // O / E
  double lower = 0.0; // confidence limits of the SMR at the design's level
  double upper = 0.0;
  double p_one_sided = 0.0;              // in the direction observed
  std::optional<double> p_mid_one_sided; // the same less half the probability of O itself
  std::optional<double> p_two_sided;     // by the design's two-sided method, at most 1
  std::optional<double> p_mid_two_sided; // twice the smaller tail less the probability of O
  double zpower = 0.0;                   // signed: zalpha - 2 sqrt(E) (sqrt(SMR_theor) - 1)
  double power = 0.0;                    // Phi(-zpower)
  // The power of each test of the design but the square root's (which is `power`), by test;
  // empty where the method does not give it.
  std::array<std::optional<double>, one_sided_test_count> test_power;

  std::optional<double> &power_of(OneSidedTest test) {
    return test_power[static_cast<std::size_t>(test)];
  }
  const std::optional<double> &power_of(OneSidedTest test) const {
    return test_power[static_cast<std::size_t>(test)];
  }
};

} // namespace analysis
