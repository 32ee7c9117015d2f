// The person-years, observed deaths O and expected deaths E of a cohort, per stratum (group of
// fixed covariates, band of time since entry, sex, age band, calendar period) and cause, summed
// one person at a time: memory grows with the strata and causes, never with the persons. A
// death counts in the piece of follow-up where it ends; E is the person-years of a stratum
// times its reference rate. Follow-up before the rates' first age or period is left out and
// counted apart. Called by the command line's cohort mode and the tests.
#pragma once

#include "analysis/person_years/bands.hpp"
#include "analysis/person_years/lexis_split.hpp"
#include "analysis/person_years/rate_table.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace analysis::person_years {

struct Stratum {
  std::size_t group = 0;
  std::size_t since_entry_band = 0;
  std::size_t sex = 0;
  std::size_t age_band = 0;
  std::size_t year_band = 0;
};

struct CauseTotals {
  double person_years = 0.0;
  std::uint64_t observed = 0;
  double expected = 0.0;
};

// What lay outside the rates' ages and periods.
struct LeftOut {
  double person_years = 0.0;
  std::uint64_t deaths = 0;
};

class PersonYearsTable {
public:
  // all_causes: the number of a cause that every death counts for besides its own, if any.
  // The table keeps references to the rates and the bands of time since entry.
  PersonYearsTable(const RateTable &rates, const Bands &since_entry,
                   std::optional<std::size_t> all_causes);

  // A new group of fixed covariates; its number. There is one group, 0, to begin with.
  std::size_t add_group();
  std::size_t groups() const { return groups_; }

  // Adds one person's follow-up; cause: the cause of death, none when alive at exit.
  void add(std::size_t group, std::size_t sex, const FollowUp &person,
           std::optional<std::size_t> cause);

  double person_years(const Stratum &stratum) const;
  std::uint64_t observed(const Stratum &stratum, std::size_t cause) const;
  double expected(const Stratum &stratum, std::size_t cause) const;

  // The sums over sex, age and period of a group, band of time since entry and cause.
  CauseTotals totals(std::size_t group, std::size_t since_entry_band, std::size_t cause) const;

  const LeftOut &left_out() const { return left_out_; }
  const RateTable &rates() const { return rates_; }
  const Bands &since_entry() const { return since_entry_; }

private:
  std::size_t cell_index(const Stratum &stratum) const;
  std::size_t cells_per_group() const;
  void count_death(std::size_t cell, std::size_t cause);

  const RateTable &rates_;
  const Bands &since_entry_;
  std::optional<std::size_t> all_causes_;
  LexisSplitter splitter_;
  std::size_t groups_ = 1;
  std::vector<double> person_years_;    // by cell
  std::vector<std::uint64_t> observed_; // by cell and cause
  std::vector<Piece> pieces_;           // one person's, kept from person to person
  LeftOut left_out_;
};

} // namespace analysis::person_years
