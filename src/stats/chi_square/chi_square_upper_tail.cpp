#include "stats/chi_square/chi_square_upper_tail.hpp"

#include "stats/checked_math.hpp"
#include "stats/chi_square/bounded_logarithmic_sum.hpp"
#include "stats/normal.hpp"

namespace stats {
namespace {

// Degrees of freedom above 50, or x of 358 or more, take the logarithmic sum; within both limits
// the terms of the product sum stay well inside the double range.
constexpr std::int32_t product_sum_max_df = 50;
constexpr float large_x = 358.0F;

constexpr double inverse_sqrt_pi = 0.564189583548; // 1 / sqrt(pi)

} // namespace

// After ACM Algorithm 299 (I. D. Hill and M. C. Pike, chi-squared integral). For even df the
// tail is the Poisson sum e^(-a) (1 + a + a^2/2! + ...) with a = x/2; for odd df it is
// 2 Phi(-sqrt(x)) plus a similar sum over half-integer indices. Up to 50 degrees of freedom the
// terms are built as a running product; beyond, or for large x, each term is formed from its
// logarithm so that no intermediate value overflows.
float chi_square_upper_tail(float x, std::int32_t df) {
  const bool x_is_large = !(x < large_x);
  if (x < 0.0F) {
    return chi_square_out_of_range;
  }
  if (df < 1) {
    return chi_square_out_of_range;
  }
  // Every df gives 1 at x = 0; taken here, the logarithmic sum never sees ln 0 and the odd-df
  // product sum never divides by sqrt(0).
  if (x == 0.0F) {
    return 1.0F;
  }

  const double a = static_cast<double>(x) * 0.5;
  const bool df_is_even = df == 2 * (df / 2);

  float y = 0.0F; // e^(-a); left 0 when x is large, where it is below the 32-bit range anyway
  if (df != 1 && !x_is_large) {
    y = store_float(checked_exp(-a));
  }

  double s = y;
  if (!df_is_even) {
    const float minus_root_x = store_float(-checked_sqrt(x));
    s = 2.0 * static_cast<double>(normal_integral(minus_root_x));
  }
  if (df <= 2) {
    return store_float(s);
  }

  const float u = store_float(static_cast<double>(df - 1) * 0.5); // the last index
  double z = df_is_even ? 1.0 : 0.5;                              // the running index

  if (x_is_large || df > product_sum_max_df) {
    // Logarithmic sum: the logarithm of the running product of the indices (times sqrt(pi) for
    // odd df) is subtracted from each term's, and the term added as exp(its logarithm).
    return rounded_logarithmic_sum(a, u, df_is_even, s);
  }

  // Product sum: e is the running term a^z / product of the indices (divided by sqrt(pi a) for
  // odd df), c the sum of the terms; the sum is scaled by e^(-a) at the end.
  double e = df_is_even ? 1.0 : checked_divide(inverse_sqrt_pi, checked_sqrt(a));
  double c = 0.0;
  while (z <= static_cast<double>(u)) {
    e = checked_divide(a * e, z);
    c = e + c;
    z = z + 1.0;
  }
  return store_float(c * static_cast<double>(y) + s);
}

} // namespace stats
