/*
 * Adds each stratum to the running sums and keeps a copy in order.
 */
#include "analysis/stratified/pooled_strata.hpp"

namespace analysis {

void PooledStrata::add(const Stratum &stratum) {
  sums_.add(stratum.observed, stratum.expected);
  strata_.push_back(stratum);
}

} // namespace analysis
