/*
 * Keeps distinct sorted lower bounds and finds the band of a time by binary search.
 */
#include "analysis/person_years/bands.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace analysis::person_years {

Bands::Bands() : lower_{0.0} {}

Bands::Bands(std::vector<double> lower_bounds) : lower_(std::move(lower_bounds)) {
  std::sort(lower_.begin(), lower_.end());
  lower_.erase(std::unique(lower_.begin(), lower_.end()), lower_.end());
}

double Bands::upper(std::size_t band) const {
  return band + 1 < lower_.size() ? lower_[band + 1] : std::numeric_limits<double>::infinity();
}

int Bands::band_of(double time) const {
  const auto after = std::upper_bound(lower_.begin(), lower_.end(), time);
  // upper_bound skips bounds equal to the time: with bounds {0, 10}, a time of 10 gives band 1 and
  // a time of -1 gives no_band.
  return static_cast<int>(after - lower_.begin()) - 1;
}

} // namespace analysis::person_years
