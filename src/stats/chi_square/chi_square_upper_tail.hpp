// The chi-square upper tail (ACM Algorithm 299), on which the exact Poisson p-value is built.
//
// Owns chi_square_upper_tail and its out-of-range value. Pure arithmetic through checked_math;
// called by poisson_p_value and the tests.
#pragma once

#include <cstdint>

namespace stats {

// The value returned for arguments outside the tail's range: negative, so not a probability.
inline constexpr float chi_square_out_of_range = -1.0F;

// Q(x | df), the probability that a chi-square variable with df degrees of freedom exceeds x.
// Returns chi_square_out_of_range for x < 0 or df < 1, and 1 for x = 0.
float chi_square_upper_tail(float x, std::int32_t df);

} // namespace stats
