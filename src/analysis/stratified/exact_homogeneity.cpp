#include "analysis/stratified/exact_homogeneity.hpp"

#include "analysis/math_policy.hpp"
#include "analysis/stratified/count_sums.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace analysis {
namespace {

// Statistics that agree to this relative difference count as equal: outcomes with the same
// statistic in exact arithmetic may differ in their last bits by the order of the sums.
constexpr double relative_tie = 1e-7;

class Enumeration {
public:
  Enumeration(std::span<const Stratum> strata, double observed_chi_square)
      : threshold_(observed_chi_square * (1.0 - relative_tie)) {
    CountSums sums;
    for (const Stratum &stratum : strata) {
      sums.add(stratum.observed, stratum.expected);
    }
    total_ = sums.observed();
    for (const Stratum &stratum : strata) {
      fitted_.push_back(total_ * stratum.expected / sums.expected());
    }
    // fitted_left_[j]: the fitted counts of strata j and after.
    fitted_left_.assign(fitted_.size() + 1, 0.0);
    for (std::size_t j = fitted_.size(); j-- > 0;) {
      fitted_left_[j] = fitted_left_[j + 1] + fitted_[j];
    }
  }

  std::optional<double> p_value() {
    const double p = probability_reaching(0, total_, 0.0);
    if (steps_ > exact_homogeneity_max_steps) {
      return std::nullopt;
    }
    return std::clamp(p, 0.0, 1.0);
  }

private:
  double term(std::size_t j, double count) const {
    const double difference = count - fitted_[j];
    return difference * difference / fitted_[j];
  }

  // The least statistic strata j... can give with r deaths among them: by Cauchy and Schwarz,
  // sum (x - m)^2 / m >= (sum x - sum m)^2 / sum m, whatever the split.
  double least_left(std::size_t j, double r) const {
    const double difference = r - fitted_left_[j];
    return difference * difference / fitted_left_[j];
  }

  // The most: the statistic is convex in the split, so its largest value over the splits of r
  // lies at a corner, all r deaths in one stratum l: (r - m_l)^2 / m_l plus the other m's.
  double most_left(std::size_t j, double r) const {
    double most = 0.0;
    for (std::size_t l = j; l < fitted_.size(); ++l) {
      most = std::max(most, term(l, r) - fitted_[l]);
    }
    return most + fitted_left_[j];
  }

  // The probability, given r deaths in strata j..., that the whole statistic reaches the
  // threshold when strata before j gave `so_far`. Stratum j holds x of the r deaths with the
  // binomial probability of x in r at m_j / (m_j + m_j+1 + ...).
  double probability_reaching(std::size_t j, double r, double so_far) {
    if (j + 1 == fitted_.size()) {
      return so_far + term(j, r) >= threshold_ ? 1.0 : 0.0;
    }
    if (so_far + least_left(j, r) >= threshold_) {
      return 1.0;
    }
    if (so_far + most_left(j, r) < threshold_) {
      return 0.0;
    }
    const Binomial share(r, std::min(1.0, fitted_[j] / fitted_left_[j]));
    double probability = 0.0;
    for (double x = 0.0; x <= r; x += 1.0) {
      if (++steps_ > exact_homogeneity_max_steps) {
        return 0.0; // the answer is dropped
      }
      const double weight = pdf(share, x);
      if (weight > 0.0) {
        probability += weight * probability_reaching(j + 1, r - x, so_far + term(j, x));
      }
    }
    return probability;
  }

  double threshold_;
  double total_ = 0.0;
  std::vector<double> fitted_;
  std::vector<double> fitted_left_;
  std::size_t steps_ = 0;
};

// The splits of n deaths among k strata number C(n + k - 1, k - 1). The bounds settle most
// branches whole, but beyond this many splits the step limit is met anyway, and trying costs a
// pool some hundredths of a second for nothing.
constexpr double most_splits_tried = 1e15;

bool too_many_splits(double n, double k) {
  const double log_splits = std::lgamma(n + k) - std::lgamma(n + 1.0) - std::lgamma(k);
  return log_splits > std::log(most_splits_tried);
}

} // namespace

std::optional<double> exact_homogeneity_p(std::span<const Stratum> strata,
                                          double observed_chi_square) {
  double deaths = 0.0;
  for (const Stratum &stratum : strata) {
    deaths += stratum.observed;
  }
  if (strata.size() > exact_homogeneity_max_strata ||
      too_many_splits(deaths, static_cast<double>(strata.size()))) {
    return std::nullopt;
  }
  return Enumeration(strata, observed_chi_square).p_value();
}

} // namespace analysis
