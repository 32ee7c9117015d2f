#include "analysis/stratified/count_sums.hpp"

#include <cmath>

namespace analysis {

void CountSums::add(double observed, double expected) {
  observed_ += observed;
  const double sum = expected_ + expected;
  // What the rounded sum lost, taken from the smaller of the two addends.
  compensation_ += std::fabs(expected_) >= std::fabs(expected) ? (expected_ - sum) + expected
                                                               : (expected - sum) + expected_;
  expected_ = sum;
  ++rows_;
}

} // namespace analysis
