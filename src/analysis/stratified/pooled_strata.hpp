// A pool of strata: the sums of O and E over its rows, for the pooled SMR, and the rows
// themselves, for the tests of heterogeneity and trend across them. The rows are kept (24
// bytes each): the memory of a pool grows with its rows. Pure arithmetic; filled by the command
// line from any stream of (O, E) rows.
#pragma once

#include "analysis/stratified/count_sums.hpp"
#include "analysis/stratified/stratum.hpp"

#include <span>
#include <vector>

namespace analysis {

class PooledStrata {
public:
  void add(const Stratum &stratum);

  const CountSums &sums() const { return sums_; }
  std::span<const Stratum> strata() const { return strata_; }

private:
  CountSums sums_;
  std::vector<Stratum> strata_;
};

} // namespace analysis
