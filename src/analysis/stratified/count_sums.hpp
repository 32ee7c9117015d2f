// Observed and expected counts summed over the rows of a pool: O exactly (whole numbers, far
// below 2^53 even for a million rows at the largest count), E by Neumaier's compensated
// summation, so that a sum over many rows keeps the digits of each (Neumaier, "Rundungsfehler-
// analyse einiger Verfahren zur Summation endlicher Summen", ZAMM 54:39-51, 1974). Pure
// arithmetic; used by the pools of the stratified analysis and the two sides of a comparison.
#pragma once

#include <cstdint>

namespace analysis {

class CountSums {
public:
  void add(double observed, double expected);

  double observed() const { return observed_; }
  double expected() const { return expected_ + compensation_; }
  std::uint64_t rows() const { return rows_; }

private:
  double observed_ = 0.0;
  double expected_ = 0.0;
  double compensation_ = 0.0; // the low-order parts lost by the running sum of E
  std::uint64_t rows_ = 0;
};

} // namespace analysis
