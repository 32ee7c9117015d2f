#include "analysis/large_count_tails.hpp"

#include "analysis/math_policy.hpp"

#include <boost/math/special_functions/log1p.hpp>

#include <cmath>

namespace analysis {
namespace {

using Wide = long double;

constexpr double smallest_large_count = 1e6;
constexpr double far_deviations_squared = 64.0;
constexpr Wide pi = 3.141592653589793238462643383279502884L;

// Both regularised incomplete gamma functions of shape a at x.
struct IncompleteGamma {
  Wide lower; // P(a, x)
  Wide upper; // Q(a, x)
};

// a (v - log(1 + v)) with v = x / a - 1: the exponent of the saddle point, never negative.
Wide saddle_exponent(Wide a, Wide v) {
  return -a * boost::math::log1pmx(v, math_policy::Promoted());
}

// Temme: Q(a, x) = erfc(eta sqrt(a / 2)) / 2 + e^(-a eta^2 / 2) / sqrt(2 pi a) (c0 + c1 / a + ...)
// with lambda = x / a, eta^2 / 2 = lambda - 1 - log(lambda), eta of the sign of lambda - 1, and
// c0 = 1 / (lambda - 1) - 1 / eta, c1 = 1 / eta^3 - 1 / (lambda - 1)^3 - 1 / (lambda - 1)^2
// - 1 / (12 (lambda - 1)). Far from the mean (|eta| > 8 / sqrt(a)) the terms' cancellation
// costs at most a / 64 units of long double in c0, itself about eta / 3 of the tail; the next
// term, c2 / a^2, is below 1e-16 of the tail for a >= 1e6.
IncompleteGamma temme_incomplete_gamma(Wide a, Wide x) {
  const Wide v = (x - a) / a;
  const Wide exponent = saddle_exponent(a, v);
  const Wide eta = std::copysign(std::sqrt(2.0L * exponent / a), v);
  const Wide c0 = 1.0L / v - 1.0L / eta;
  const Wide c1 =
      1.0L / (eta * eta * eta) - 1.0L / (v * v * v) - 1.0L / (v * v) - 1.0L / (12.0L * v);
  const Wide correction = std::exp(-exponent) / std::sqrt(2.0L * pi * a) * (c0 + c1 / a);
  const Wide z = eta * std::sqrt(a / 2.0L);
  return {std::erfc(-z) / 2.0L - correction, std::erfc(z) / 2.0L + correction};
}

// 1/(12 n) - 1/(360 n^3): log(n!) less Stirling's form, to long double for n >= 1e6.
Wide stirling_error(Wide n) { return 1.0L / (12.0L * n) - 1.0L / (360.0L * n * n * n); }

} // namespace

bool is_large_count_far_tail(double count, double mu) {
  const double distance = mu - count;
  return count >= smallest_large_count && distance * distance > far_deviations_squared * count;
}

double far_upper_tail_from(double c, double mu) {
  return static_cast<double>(temme_incomplete_gamma(c, mu).lower);
}

double far_lower_tail_to(double O, double mu) {
  return static_cast<double>(temme_incomplete_gamma(static_cast<Wide>(O) + 1.0L, mu).upper);
}

// mu^O e^-mu / O! = e^(-stirling_error(O) - O (v - log(1 + v))) / sqrt(2 pi O), v = mu / O - 1.
double far_point_probability(double O, double mu) {
  const Wide n = O;
  const Wide exponent = stirling_error(n) + saddle_exponent(n, (mu - n) / n);
  return static_cast<double>(std::exp(-exponent) / std::sqrt(2.0L * pi * n));
}

} // namespace analysis
