// Each checked operation raises its fault where the arithmetic cannot be carried out, and
// passes underflow silently.
#include "stats/checked_math.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace stats {
namespace {

using fault_trap::fault_raised_by;

TEST(CheckedMath, OperationsRaiseTheirFaults) {
  // The fault string is what fault_raised_by gives: a bare name for an arithmetic or storing
  // fault, and "<kind> <function>" for a math-library call.
  struct Case {
    std::function<void()> operation;
    std::string fault;
  };
  // 0 / 0 is invalid while 1 / 0 is divide_by_zero, and 2147483648.0 is 2^31, which
  // truncate_to_count refuses as invalid.
  const Case cases[] = {
      {[] { checked_divide(1.0, 0.0); }, "divide_by_zero"},
      {[] { checked_divide(0.0, 0.0); }, "invalid"},
      {[] { store_float(1e39); }, "overflow"},
      {[] { store_float(std::nan("")); }, "invalid"},
      {[] { truncate_to_count(2147483648.0); }, "invalid"},
      {[] { checked_sqrt(-1.0); }, "domain sqrt"},
      {[] { checked_log(0.0); }, "singularity log"},
      {[] { checked_log(-1.0); }, "domain log"},
      {[] { checked_exp(1000.0); }, "overflow exp"},
      {[] { checked_pow(1e300, 2.0); }, "overflow pow"},
      {[] { checked_pow(0.0, -1.0); }, "singularity pow"},
      {[] { checked_pow(-2.0, 0.5); }, "domain pow"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fault_raised_by(c.operation), c.fault);
  }
}

TEST(CheckedMath, UnderflowPassesSilently) {
  // Results too small to represent come back as 0 with no fault raised.
  EXPECT_EQ(checked_exp(-1000.0), 0.0);
  EXPECT_EQ(store_float(1e-50), 0.0f);
}

TEST(CheckedMath, StoreOverflowsOnlyWhenTheRoundedValueLeavesTheRange) {
  EXPECT_EQ(store_float(3.4028235e38), 3.4028235e38f);
  // The largest 32-bit real is 0x1.fffffep127 and the next step is 2^128, so their midpoint is
  // 0x1.ffffffp127. 0x1.fffffefp127 lies below that midpoint and rounds down. The midpoint itself
  // ties to even, which is 2^128, so it overflows.
  EXPECT_EQ(store_float(0x1.fffffefp127), 0x1.fffffep127f); // rounds down to the largest
  EXPECT_EQ(fault_raised_by([] { store_float(0x1.ffffffp127); }), "overflow");
}

} // namespace
} // namespace stats
