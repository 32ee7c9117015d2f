/*
 * Throws FaultRaised with the fault at each failure, and tests pow's and the count conversion's
 * failing inputs before or after the library call.
 */
#include "stats/checked_math.hpp"

#include <cmath>

namespace stats {

void raise_float_fault(FloatFault fault) { throw FaultRaised{fault}; }

void raise_math_error(MathErrorKind kind, const char *function_name) {
  throw FaultRaised{MathError{kind, function_name}};
}

double checked_pow(double x, double y) {
  // pow(0, -1) is a singularity, tested first; pow(-2, 0.5) is a domain error.
  if (x == 0.0 && y < 0.0) {
    raise_math_error(MathErrorKind::singularity, "pow");
  }
  if (x < 0.0 && y != std::trunc(y)) {
    raise_math_error(MathErrorKind::domain, "pow");
  }
  const double result = std::pow(x, y);
  if (std::isinf(result)) {
    raise_math_error(MathErrorKind::overflow, "pow");
  }
  return result;
}

std::int32_t truncate_to_count(double value) {
  // The negated comparison also rejects NaN.
  if (!(std::fabs(value) < static_cast<double>(count_limit))) {
    raise_float_fault(FloatFault::invalid);
  }
  return static_cast<std::int32_t>(value);
}

} // namespace stats
