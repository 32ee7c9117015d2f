// The standard normal integral, in the two forms the statistics use.
//
// Owns erf_series (the power of a study) and normal_integral (the odd-df branch of the
// chi-square tail). There are two because each caller's printed digits were fixed by its own
// method: a running series to 1e-10 for the power, ACM Algorithm 209's polynomials for the tail.
// Pure arithmetic through checked_math; called only from within the statistics.
#pragma once

namespace stats {

// erf(x / sqrt(2)) for x > 0, the probability that a standard normal variable lies between
// -x and x; 0 for x <= 0. Arguments large enough that the series leaves the 32-bit range
// (x above about 13.3) give 1, which is erf of such arguments to 32-bit precision.
float erf_series(float x);

// Phi(z), the probability that a standard normal variable is below z. |z| >= 6 gives exactly
// 0 or 1.
float normal_integral(float z);

} // namespace stats
