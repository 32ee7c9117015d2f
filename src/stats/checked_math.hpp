// Checked floating-point operations for the statistics.
//
// The program's reals are 32 bits wide and its arithmetic runs in double precision. The
// operations that can fail (a division, a store into a 32-bit real, a conversion to a count,
// and the calls of sqrt, log, exp and pow) go through these functions, which test for the
// failure where it happens and throw FaultRaised, which evaluate_record turns into its returned
// Fault. Owns FaultRaised and count_limit; called only from within the statistics (and their
// tests).
#pragma once

#include "stats/fault.hpp"

#include <cmath>
#include <cstdint>

namespace stats {

// Counts are 32-bit integers that get doubled into degrees of freedom: a magnitude of 2^30 or
// more cannot be.
inline constexpr std::int32_t count_limit = std::int32_t{1} << 30;

// Thrown by the checked operations where a fault happens and caught by evaluate_record, which
// returns its fault: it never leaves the statistics. Unwinding costs nothing until it is thrown.
struct FaultRaised {
  Fault fault;
};

[[noreturn]] void raise_float_fault(FloatFault fault);
[[noreturn]] void raise_math_error(MathErrorKind kind, const char *function_name);

// The smallest magnitude that rounds to infinity as a 32-bit real: halfway between the
// largest 32-bit real and 2^128 (a tie rounds to the even neighbour, which is 2^128).
inline constexpr double float_overflow_threshold = 0x1.ffffffp127;

// True when the value rounds to a finite 32-bit real.
inline bool fits_float(double value) { return std::fabs(value) < float_overflow_threshold; }

// Rounds a double to the nearest 32-bit real, as a store into a 32-bit variable does.
// A value whose rounding leaves the 32-bit range is an overflow; underflow passes silently.
inline float store_float(double value) {
  if (std::isnan(value)) {
    raise_float_fault(FloatFault::invalid);
  }
  if (!fits_float(value)) {
    raise_float_fault(FloatFault::overflow);
  }
  return static_cast<float>(value);
}

// a / b; b = 0 is a division by zero, or an invalid operation when a is 0 as well.
inline double checked_divide(double a, double b) {
  if (b == 0.0) {
    raise_float_fault(a == 0.0 || std::isnan(a) ? FloatFault::invalid : FloatFault::divide_by_zero);
  }
  return a / b;
}

// x < 0: sqrt DOMAIN error.
inline double checked_sqrt(double x) {
  if (x < 0.0) {
    raise_math_error(MathErrorKind::domain, "sqrt");
  }
  return std::sqrt(x);
}

// x = 0: log SING error; x < 0: log DOMAIN error.
inline double checked_log(double x) {
  if (x == 0.0) {
    raise_math_error(MathErrorKind::singularity, "log");
  }
  if (x < 0.0) {
    raise_math_error(MathErrorKind::domain, "log");
  }
  return std::log(x);
}

// A result beyond the double range: exp OVERFLOW error.
inline double checked_exp(double x) {
  const double result = std::exp(x);
  if (std::isinf(result)) {
    raise_math_error(MathErrorKind::overflow, "exp");
  }
  return result;
}

double checked_pow(double x, double y);

// Truncates toward zero to a 32-bit count. A magnitude of count_limit or more is an invalid
// operation, as any conversion out of range is.
std::int32_t truncate_to_count(double value);

} // namespace stats
