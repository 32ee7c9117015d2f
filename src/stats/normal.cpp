#include "stats/normal.hpp"

#include "stats/checked_math.hpp"

#include <array>
#include <cstddef>

namespace stats {
namespace {

constexpr float inverse_sqrt2 = 0.70710677F;   // 1 / sqrt(2), nearest 32-bit real
constexpr float two_over_sqrt_pi = 1.1283792F; // 2 / sqrt(pi), nearest 32-bit real
constexpr float series_tolerance = 1e-10F;     // relative size of the last term kept

// From u^2 = 128 (x = 16) on, the sum is known to leave the 32-bit range before it stops. Its
// terms do not shrink while k <= 2 u^2, so until then the last term is at least 1/(u^2 + 1) of
// the sum and the stopping test cannot pass; and the term at k = 2 u^2 + 1 alone exceeds e^119.
constexpr float sum_surely_leaves_range = 128.0F;

// Coefficients of the two polynomials of the normal integral, highest power first.
constexpr std::array<double, 9> small_y_coefficients{
    0.000124818987,  -0.001075204047, 0.005198775019, -0.019198292004, 0.059054035642,
    -0.151968751364, 0.319152932694,  -0.5319230073,  0.797884560493};
constexpr std::array<double, 15> middle_y_coefficients{
    -0.000045255659, 0.00015252929,   -0.000019538132, -0.000676904986, 0.001390604284,
    -0.00079462082,  -0.002034254874, 0.006549791214,  -0.010557625006, 0.011630447319,
    -0.009279453341, 0.005353579108,  -0.002141268741, 0.000535310849,  0.999936657524};

// Horner's scheme, highest power first: (...((c0 v + c1) v + c2) v ...) + cn. Adding a negative
// coefficient rounds exactly as subtracting its magnitude.
template <std::size_t N> double horner(const std::array<double, N> &coefficients, float v) {
  const double vd = v;
  double p = coefficients[0];
  for (std::size_t i = 1; i < N; ++i) {
    p = p * vd + coefficients[i];
  }
  return p;
}

} // namespace

// erf(u) = (2/sqrt(pi)) e^(-u^2) sum_{j>=0} 2^j u^(2j+1) / (1 3 5 ... (2j+1)) at u = x/sqrt(2).
// Every term is positive, so the sum only grows; it is summed until the last term is at most
// 1e-10 of the sum. The sum grows like e^(x^2/2) and leaves the 32-bit range for x above about
// 13.3, where erf is 1 to 32-bit precision: the series value is then 1.
float erf_series(float x) {
  if (!(x > 0.0F)) {
    return 0.0F;
  }
  float t = store_float(static_cast<double>(x) * static_cast<double>(inverse_sqrt2));
  float s = t;
  const float q = store_float(checked_divide(checked_pow(x, 2.0), 2.0)); // u^2
  if (q >= sum_surely_leaves_range) {
    return 1.0F;
  }
  float k = 1.0F;
  do {
    k = store_float(static_cast<double>(k) + 2.0);
    const double next_t = checked_divide(static_cast<double>(q) * 2.0, static_cast<double>(k)) *
                          static_cast<double>(t);
    if (!fits_float(next_t)) {
      return 1.0F;
    }
    t = store_float(next_t);
    const double next_s = static_cast<double>(s) + static_cast<double>(t);
    if (!fits_float(next_s)) {
      return 1.0F;
    }
    s = store_float(next_s);
  } while (checked_divide(t, s) - static_cast<double>(series_tolerance) > 0.0);
  return store_float(checked_exp(-static_cast<double>(q)) * static_cast<double>(s) *
                     static_cast<double>(two_over_sqrt_pi));
}

// After ACM Algorithm 209 (D. Ibbetson, Gauss): polynomial approximations of
// erf(|z| / sqrt(2)) in y = |z|/2, one in y^2 for y < 1 and one in y - 2 for 1 <= y < 3; from
// y = 3 on the integral is taken as 0 or 1.
float normal_integral(float z) {
  double p = 0.0;
  if (z != 0.0F) {
    float y = store_float(static_cast<double>(z) * 0.5);
    if (y < 0.0F) {
      y = -y;
    }
    if (y >= 3.0F) {
      p = 1.0;
    } else if (y < 1.0F) {
      const float w = store_float(checked_pow(y, 2.0));
      p = horner(small_y_coefficients, w) * static_cast<double>(y) * 2.0;
    } else {
      y = store_float(static_cast<double>(y) - 2.0);
      p = horner(middle_y_coefficients, y);
    }
  }
  if (z < 0.0F) {
    return store_float((1.0 - p) * 0.5);
  }
  return store_float((p + 1.0) * 0.5);
}

} // namespace stats
