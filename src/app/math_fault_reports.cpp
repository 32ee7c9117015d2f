#include "app/math_fault_reports.hpp"

#include "recio/arithmetic_reports.hpp"
#include "stats/checked_math.hpp"

namespace app {
namespace {

void report_float_fault(stats::FloatFault fault) {
  recio::float_fault_handler(static_cast<int>(fault));
}

// The statistics raise only the kinds that end the run; a kind whose result would be used
// returns, and the fault vector then ends the process itself.
void report_math_error(stats::MathErrorKind kind, const char *function_name) {
  (void)recio::math_error_handler(static_cast<int>(kind), function_name);
}

} // namespace

void connect_math_faults_to_reports() {
  stats::set_math_fault_handlers({&report_float_fault, &report_math_error});
}

} // namespace app
