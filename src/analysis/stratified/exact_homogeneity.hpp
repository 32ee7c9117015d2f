// The exact conditional test of a common SMR across strata. Given the total n = sum O, the
// counts of the strata are multinomial with probabilities E_i / sum E when the SMR is the same
// in every stratum; the p-value is the probability of the outcomes whose chi-square statistic
// (about their fitted counts n E_i / sum E) is at least the observed one. The outcomes are
// enumerated stratum by stratum, a branch settled whole where bounds on the statistic of the
// strata left show that all or none of its outcomes reach the observed value (after the network
// algorithm of Mehta and Patel, JASA 78:427-434, 1983). Pure arithmetic; called by the
// heterogeneity test where fitted counts are small.
#pragma once

#include "analysis/stratified/stratum.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace analysis {

// The most strata, and the most steps, the enumeration takes; beyond them it gives no answer
// (large counts and many strata, where the chi-square approximation holds anyway).
inline constexpr std::size_t exact_homogeneity_max_strata = 200;
inline constexpr std::size_t exact_homogeneity_max_steps = 100'000;

// The exact p-value for the observed statistic, with E_i > 0 and at least two strata; none
// when the enumeration would go beyond the bounds above.
std::optional<double> exact_homogeneity_p(std::span<const Stratum> strata,
                                          double observed_chi_square);

} // namespace analysis
