#include "stats/checked_math.hpp"

#include <cmath>
#include <cstdlib>

namespace stats {
namespace {

MathFaultHandlers installed_handlers{nullptr, nullptr};

thread_local bool faults_throw = false;

} // namespace

void set_math_fault_handlers(MathFaultHandlers handlers) { installed_handlers = handlers; }

void throw_faults_on_this_thread() { faults_throw = true; }

void raise_float_fault(FloatFault fault) {
  if (faults_throw) {
    throw FaultOffTheMainThread{};
  }
  if (installed_handlers.float_fault != nullptr) {
    installed_handlers.float_fault(fault);
  }
  std::abort();
}

void raise_math_error(MathErrorKind kind, const char *function_name) {
  if (faults_throw) {
    throw FaultOffTheMainThread{};
  }
  if (installed_handlers.math_error != nullptr) {
    installed_handlers.math_error(kind, function_name);
  }
  std::abort();
}

double checked_pow(double x, double y) {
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
  if (!(std::fabs(value) < static_cast<double>(count_limit))) {
    raise_float_fault(FloatFault::invalid);
  }
  return static_cast<std::int32_t>(value);
}

} // namespace stats
