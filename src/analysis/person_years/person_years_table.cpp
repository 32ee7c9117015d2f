/*
 * Accumulates person-years and death counts in flat vectors, indexed by group, band of time since
 * entry, sex, age band and period, with the cause as the innermost index of the counts. Each add
 * splits one follow-up with the shared splitter, adds the years of each piece to its cell or to
 * left_out_, and counts a death in the cell of the last piece. Expected deaths are computed on
 * demand from the rate table.
 */
#include "analysis/person_years/person_years_table.hpp"

namespace analysis::person_years {
namespace {

// A piece before the rates' first age or period (or before the first band of time since
// entry) has no stratum.
bool is_outside(const Piece &piece) {
  return piece.age_band == no_band || piece.year_band == no_band ||
         piece.since_entry_band == no_band;
}

} // namespace

// splitter_ and cells_per_group read rates_ and since_entry_, which are declared and set before
// them; the two vectors start sized for group 0.
PersonYearsTable::PersonYearsTable(const RateTable &rates, const Bands &since_entry,
                                   std::optional<std::size_t> all_causes)
    : rates_(rates), since_entry_(since_entry), all_causes_(all_causes),
      splitter_(rates.ages(), rates.years(), since_entry), person_years_(cells_per_group(), 0.0),
      observed_(cells_per_group() * rates.causes(), 0) {}

std::size_t PersonYearsTable::cells_per_group() const {
  return since_entry_.size() * rates_.sexes() * rates_.ages().size() * rates_.years().size();
}

std::size_t PersonYearsTable::add_group() {
  ++groups_;
  // Group is the outermost index, so resizing keeps the cells of earlier groups in place, and the
  // new cells start at zero.
  person_years_.resize(groups_ * cells_per_group(), 0.0);
  observed_.resize(person_years_.size() * rates_.causes(), 0);
  return groups_ - 1;
}

std::size_t PersonYearsTable::cell_index(const Stratum &stratum) const {
  // Row-major layout: group outermost, then band of time since entry, sex, age band and period;
  // observed_ scales this index by the number of causes.
  return (((stratum.group * since_entry_.size() + stratum.since_entry_band) * rates_.sexes() +
           stratum.sex) *
              rates_.ages().size() +
          stratum.age_band) *
             rates_.years().size() +
         stratum.year_band;
}

void PersonYearsTable::count_death(std::size_t cell, std::size_t cause) {
  ++observed_[cell * rates_.causes() + cause];
  // A death whose own cause is the all-causes one is counted once, not twice.
  if (all_causes_ && *all_causes_ != cause) {
    ++observed_[cell * rates_.causes() + *all_causes_];
  }
}

void PersonYearsTable::add(std::size_t group, std::size_t sex, const FollowUp &person,
                           std::optional<std::size_t> cause) {
  splitter_.split(person, pieces_);
  for (const Piece &piece : pieces_) {
    if (is_outside(piece)) {
      left_out_.person_years += piece.years;
      continue;
    }
    const Stratum stratum{group, static_cast<std::size_t>(piece.since_entry_band), sex,
                          static_cast<std::size_t>(piece.age_band),
                          static_cast<std::size_t>(piece.year_band)};
    person_years_[cell_index(stratum)] += piece.years;
  }
  if (!cause) {
    return;
  }
  // split always leaves at least one piece because its loop runs once, so back() exists, and the
  // death belongs where follow-up ends.
  const Piece &last = pieces_.back();
  if (is_outside(last)) {
    ++left_out_.deaths;
    return;
  }
  count_death(cell_index({group, static_cast<std::size_t>(last.since_entry_band), sex,
                          static_cast<std::size_t>(last.age_band),
                          static_cast<std::size_t>(last.year_band)}),
              *cause);
}

double PersonYearsTable::person_years(const Stratum &stratum) const {
  return person_years_[cell_index(stratum)];
}

std::uint64_t PersonYearsTable::observed(const Stratum &stratum, std::size_t cause) const {
  return observed_[cell_index(stratum) * rates_.causes() + cause];
}

double PersonYearsTable::expected(const Stratum &stratum, std::size_t cause) const {
  return person_years(stratum) *
         rates_.rates(stratum.sex, stratum.age_band, stratum.year_band)[cause];
}

CauseTotals PersonYearsTable::totals(std::size_t group, std::size_t since_entry_band,
                                     std::size_t cause) const {
  CauseTotals totals;
  Stratum stratum{group, since_entry_band, 0, 0, 0};
  // The loops visit every sex, age and period cell of the given group and band of time since
  // entry.
  for (stratum.sex = 0; stratum.sex < rates_.sexes(); ++stratum.sex) {
    for (stratum.age_band = 0; stratum.age_band < rates_.ages().size(); ++stratum.age_band) {
      for (stratum.year_band = 0; stratum.year_band < rates_.years().size(); ++stratum.year_band) {
        totals.person_years += person_years(stratum);
        totals.observed += observed(stratum, cause);
        totals.expected += expected(stratum, cause);
      }
    }
  }
  return totals;
}

} // namespace analysis::person_years
