// Arithmetic that the statistics cannot carry out, reported through the run-time's reports
// once the program's entry has connected the two.
#include "app/math_fault_reports.hpp"

#include "recio/arithmetic_reports.hpp"
#include "recio/end_of_run.hpp"
#include "stats/checked_math.hpp"
#include "support/recio_test_support.hpp"

#include <functional>
#include <string>

namespace {

using namespace recio;
using recio_test::ChildResult;
using recio_test::report_of;
using recio_test::run_in_child;

class MathFaultReports : public recio_test::RecioTest {
protected:
  void SetUp() override {
    RecioTest::SetUp();
    app::connect_math_faults_to_reports();
  }
  void TearDown() override {
    stats::set_math_fault_handlers({nullptr, nullptr});
    RecioTest::TearDown();
  }
};

TEST_F(MathFaultReports, FloatingPointAndMathMessages) {
  struct Case {
    std::function<void()> operation;
    std::string expected;
  };
  const Case cases[] = {
      {[] { stats::checked_divide(1.0, 0.0); },
       "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n"},
      {[] { stats::checked_divide(0.0, 0.0); },
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {[] { stats::store_float(1e39); },
       "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n"},
      {[] { stats::truncate_to_count(2147483648.0); },
       "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n"},
      {[] { stats::checked_sqrt(-1.0); },
       "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"},
      {[] { stats::checked_log(0.0); }, "\r\nrun-time error M6202: MATH\r\n- log: SING error\r\n"},
      {[] { stats::checked_exp(1000.0); },
       "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n"},
      {[] { stats::checked_pow(1e300, 2.0); },
       "\r\nrun-time error M6203: MATH\r\n- **: OVERFLOW error\r\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(report_of(c.operation), c.expected);
  }
}

TEST_F(MathFaultReports, UnderflowPassesSilently) {
  EXPECT_EQ(stats::checked_exp(-1000.0), 0.0);
  EXPECT_EQ(stats::store_float(1e-50), 0.0f);
  EXPECT_TRUE(math_error_handler(4, "exp"));
  EXPECT_TRUE(math_error_handler(6, "exp"));
}

TEST_F(MathFaultReports, StoreOverflowsOnlyWhenTheRoundedValueLeavesTheRange) {
  EXPECT_EQ(stats::store_float(3.4028235e38), 3.4028235e38f);
  EXPECT_EQ(stats::store_float(0x1.fffffefp127), 0x1.fffffep127f); // rounds down to the largest
  EXPECT_NE(report_of([] { stats::store_float(0x1.ffffffp127); }), "");
}

TEST(MathFaultReportsInChild, ArithmeticFaultsReportAfterStartup) {
  const ChildResult result = run_in_child([] {
    runtime_startup();
    app::connect_math_faults_to_reports();
    volatile double zero = 0.0;
    stats::checked_divide(5.0, zero);
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n");
}

} // namespace
