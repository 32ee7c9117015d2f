// The exact Poisson p-value of an observed count.
//
// Owns poisson_p_value, computed through the chi-square upper tail. Pure arithmetic through
// checked_math; called by evaluate_record and the tests.
#pragma once

#include <cstdint>

namespace stats {

// P(X >= n) for X Poisson with mean mu, computed as 1 - Q(2 mu | 2 n). Returns 1 for n = 0,
// and 2 (1 minus chi_square_out_of_range) for n != 0 with a negative mean or a negative count.
// A count of magnitude count_limit or more, whose doubling leaves the 32-bit range, is an
// invalid operation.
float poisson_p_value(std::int32_t n, float mu);

} // namespace stats
