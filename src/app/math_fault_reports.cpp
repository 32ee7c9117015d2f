/*
 * Turns a statistics fault into the record I/O layer's run-time report: a floating-point fault
 * goes through its handler, and a math error goes through its report along with the function's
 * name.
 */
#include "app/math_fault_reports.hpp"

#include "recio/run/arithmetic_reports.hpp"

#include <variant>

namespace app {

void report_math_fault(const stats::Fault &fault) {
  if (const auto *float_fault = std::get_if<stats::FloatFault>(&fault)) {
    recio::float_fault_handler(static_cast<int>(*float_fault));
  }
  const auto &math_error = std::get<stats::MathError>(fault);
  recio::report_math_function_error(static_cast<int>(math_error.kind), math_error.function_name);
}

} // namespace app
