// The bands of one time scale (age, calendar period, or time since entry), given by their
// distinct lower bounds in increasing order: band i runs from bound i up to bound i + 1, and
// the last band is open. Time before the first bound lies in no band. Built by the rate table
// and the command line; read by the Lexis splitting.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace analysis::person_years {

// The band of a time before the first bound.
inline constexpr int no_band = -1;

class Bands {
public:
  // One open band from 0: the scale is not split.
  Bands();
  // The bounds in any order, repeats allowed: the distinct values, sorted.
  explicit Bands(std::vector<double> lower_bounds);

  std::size_t size() const { return lower_.size(); }
  double lower(std::size_t band) const { return lower_[band]; }
  // The upper bound of the band: the next band's lower bound, infinity for the last.
  double upper(std::size_t band) const;
  std::span<const double> lower_bounds() const { return lower_; }

  // The band that holds the time (a bound belongs to the band it opens), or no_band.
  int band_of(double time) const;

private:
  std::vector<double> lower_;
};

} // namespace analysis::person_years
