// The chi-square tail's logarithmic sum (ACM Algorithm 299), term by term.
//
// Owns logarithmic_sum, the sum that decides the tail's digits; called by
// chi_square_upper_tail, and by the tests as the reference of the bounded sum.
#pragma once

namespace stats {

// Terms whose logarithm is this or less are too small to count and are not added.
inline constexpr double smallest_log_term = -180.0;

// Bound on how far a computed logarithm of a term, c z - a - e, may lie from its exact value
// z ln a - a - ln(product of the indices) while z stays inside the running-log table and a is
// at most 2^20: c z is within 1e-11 of z ln a, the products and differences are below 2^21
// (half an ulp of that is 2.3e-10), and each of the at most 4096 additions of e adds at most
// 2e-12 more; in all less than 2e-8. The margin leaves room to spare.
inline constexpr double table_rounding_margin = 1e-6;

// Sum of a^z e^(-a) / (product of the indices up to z) over z = first index .. u (1, 2, ...
// for even df; 0.5, 1.5, ... for odd df), added to s in that order. Each term is formed from
// its logarithm c z - a - e (c = ln a, e the running logarithm of the product of the indices)
// and added as exp of it unless that logarithm is -180 or less.
double logarithmic_sum(double a, float u, bool df_is_even, double s);

} // namespace stats
