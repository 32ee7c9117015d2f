/*
 * Stores one reference rate per sex, age band, period and cause in a flat vector, filled with NaN
 * to mark the cells not yet set.
 */
#include "analysis/person_years/rate_table.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace analysis::person_years {

RateTable::RateTable(std::size_t sexes, Bands ages, Bands years, std::size_t causes)
    : sexes_(sexes), ages_(std::move(ages)), years_(std::move(years)), causes_(causes),
      rates_(sexes_ * ages_.size() * years_.size() * causes_,
             std::numeric_limits<double>::quiet_NaN()) {}

std::size_t RateTable::index(const RateCell &cell) const {
  return ((cell.sex * ages_.size() + cell.age_band) * years_.size() + cell.year_band) * causes_ +
         cell.cause;
}

bool RateTable::set(const RateCell &cell, double rate) {
  double &slot = rates_[index(cell)];
  // Each cell is set once: a second rate for it returns false and leaves the first in place.
  if (!std::isnan(slot)) {
    return false;
  }
  slot = rate;
  return true;
}

std::optional<RateCell> RateTable::first_missing() const {
  for (std::size_t i = 0; i < rates_.size(); ++i) {
    if (std::isnan(rates_[i])) {
      // Reverses index, with the cause innermost: with 2 causes, 3 periods and 4 age bands, i = 7
      // gives cause 1, period 0, age band 1, sex 0.
      std::size_t rest = i;
      RateCell cell;
      cell.cause = rest % causes_;
      rest /= causes_;
      cell.year_band = rest % years_.size();
      rest /= years_.size();
      cell.age_band = rest % ages_.size();
      cell.sex = rest / ages_.size();
      return cell;
    }
  }
  return std::nullopt;
}

std::span<const double> RateTable::rates(std::size_t sex, std::size_t age_band,
                                         std::size_t year_band) const {
  return std::span<const double>(rates_).subspan(index({sex, age_band, year_band, 0}), causes_);
}

} // namespace analysis::person_years
