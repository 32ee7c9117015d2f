// A fault the statistics return is reported through the run-time's reports, which end the run.
#include "app/math_fault_reports.hpp"

#include "recio/run/arithmetic_reports.hpp"
#include "recio/run/end_of_run.hpp"
#include "stats/evaluate_record.hpp"
#include "support/recio_test_support.hpp"

#include <string>

namespace {

using namespace recio;
using recio_test::ChildResult;
using recio_test::report_of;
using recio_test::run_in_child;

class MathFaultReports : public recio_test::RecioTest {};

// Each fault kind has its own message number and text, and a pow overflow is named by the operator
// ** rather than by the function's name.
TEST_F(MathFaultReports, FloatingPointAndMathMessages) {
  struct Case {
    stats::Fault fault;
    std::string expected;
  };
  const Case cases[] = {
      {stats::FloatFault::divide_by_zero,
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
      {stats::FloatFault::invalid,
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {stats::FloatFault::overflow,
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
      {stats::MathError{stats::MathErrorKind::domain, "sqrt"},
       "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"},
      {stats::MathError{stats::MathErrorKind::singularity, "log"},
       "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n"},
      {stats::MathError{stats::MathErrorKind::overflow, "exp"},
       "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n"},
      {stats::MathError{stats::MathErrorKind::overflow, "pow"},
       "\r\nrun-time error M6203: MATH\r\n- **: OVERFLOW error\r\n"},
  };
  // report_of captures what reporting the fault writes, so each text is compared whole, its CR LF
  // line ends included.
  for (const auto &c : cases) {
    EXPECT_EQ(report_of([&] { app::report_math_fault(c.fault); }), c.expected);
  }
}

TEST_F(MathFaultReports, UnderflowAndPartialLossReturnToTheComputation) {
  // Both calls must return true: for these two kinds the handler lets the computation go on
  // instead of ending the run with a report.
  EXPECT_TRUE(math_error_handler(4, "exp"));
  EXPECT_TRUE(math_error_handler(6, "exp"));
}

TEST(MathFaultReportsInChild, FaultOfARecordEndsTheRunWithItsReport) {
  // The report ends the process, so it runs in a child, and the test reads the child's exit status
  // and error output.
  const ChildResult result = run_in_child([] {
    runtime_startup();
    // Its fourth value is zero, and the expected output shows evaluate_record returning that as a
    // divide-by-zero fault.
    stats::StudyRecord zero_expected{1.64F, 2.0F, 5.0F, 0.0F, 0, 0, 0, 0, 0, 0};
    if (const auto fault = stats::evaluate_record(zero_expected)) {
      app::report_math_fault(*fault);
    }
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n");
}

} // namespace
