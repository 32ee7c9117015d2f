// On a thread that evaluates records ahead of need, faults throw instead of reaching the
// handlers; every other thread keeps the handlers.
#include "stats/checked_math.hpp"
#include "stats/evaluate_record.hpp"

#include "stats/fault_trap.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace stats {
namespace {

using fault_trap::fault_raised_by;
using fault_trap::FaultTrapTest;

class FaultsOffTheMainThread : public FaultTrapTest {};

TEST_F(FaultsOffTheMainThread, ThrowOnlyOnTheThreadThatAskedForIt) {
  int thrown = 0;
  std::thread ahead([&thrown] {
    throw_faults_on_this_thread();
    StudyRecord zero_expected{1.64F, 2.0F, 5.0F, 0.0F, 0, 0, 0, 0, 0, 0};
    const auto counts_throw = [&thrown](auto fault) {
      try {
        fault();
      } catch (const FaultOffTheMainThread &) {
        ++thrown;
      }
    };
    counts_throw([&] { evaluate_record(zero_expected); });
    counts_throw([] { checked_log(-1.0); });
    counts_throw([] { store_float(1e300); });
  });
  ahead.join();
  EXPECT_EQ(thrown, 3);
  // This thread still reports through the handlers.
  EXPECT_EQ(fault_raised_by([] { checked_divide(1.0, 0.0); }), "divide_by_zero");
}

} // namespace
} // namespace stats
