// The reference rates: one rate (deaths per person-year) for each sex, age band, calendar
// period and cause, the bands given by the distinct lower bounds of the rates (the last band of
// each open). Sexes and causes are numbered by the caller. Built by the command line's rate
// reader, read by the person-years table.
#pragma once

#include "analysis/person_years/bands.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace analysis::person_years {

// A cell of the rate table, by its numbers.
struct RateCell {
  std::size_t sex = 0;
  std::size_t age_band = 0;
  std::size_t year_band = 0;
  std::size_t cause = 0;
};

class RateTable {
public:
  // A table with every rate still to be set.
  RateTable(std::size_t sexes, Bands ages, Bands years, std::size_t causes);

  // Sets a rate; false when that cell already has one (which is kept).
  bool set(const RateCell &cell, double rate);

  // The first cell without a rate, in the order sex, age, year, cause; none when all are set.
  std::optional<RateCell> first_missing() const;

  std::size_t sexes() const { return sexes_; }
  std::size_t causes() const { return causes_; }
  const Bands &ages() const { return ages_; }
  const Bands &years() const { return years_; }

  // The rates of every cause in the cell of sex, age band and period, by cause number.
  std::span<const double> rates(std::size_t sex, std::size_t age_band, std::size_t year_band) const;

private:
  std::size_t index(const RateCell &cell) const;
  std::size_t sexes_;
  Bands ages_;
  Bands years_;
  std::size_t causes_;
  std::vector<double> rates_; // by sex, age band, period, cause; NaN: not set
};

} // namespace analysis::person_years
