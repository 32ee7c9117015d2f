// One stratum of a pool: its observed and expected counts and, for the test of trend, the score
// of its category. Read by the heterogeneity and trend tests; filled by pooled_strata.
#pragma once

namespace analysis {

struct Stratum {
  double observed = 0.0; // O, a whole number
  double expected = 0.0; // E > 0
  double score = 0.0;    // the category's score for the trend test; 0 when there is none
};

} // namespace analysis
