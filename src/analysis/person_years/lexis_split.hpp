// Lexis splitting of one person's follow-up: the stretch from entry to exit is cut at every
// boundary of the age bands, the calendar periods and the bands of time since entry, so that
// each piece lies in one band of each scale (Clayton and Hills, Statistical Models in
// Epidemiology, 1993, ch. 6). The cuts are taken, as Epi's splitLexis takes them, as the time
// elapsed since entry at which each scale reaches its bound: bound - age at entry for age,
// bound - entry for the period, the bound itself for time since entry. A piece before the first
// bound of age or period lies in no band of it (no_band). Called by the person-years table and
// the tests.
#pragma once

#include "analysis/person_years/bands.hpp"

#include <vector>

namespace analysis::person_years {

// One person's follow-up in decimal years: entry <= exit, birth <= entry.
struct FollowUp {
  double birth = 0.0;
  double entry = 0.0;
  double exit = 0.0;
};

struct Piece {
  int age_band = no_band;
  int year_band = no_band;
  int since_entry_band = no_band;
  double years = 0.0;

  bool operator==(const Piece &) const = default;
};

class LexisSplitter {
public:
  // The splitter keeps references to the bands.
  LexisSplitter(const Bands &ages, const Bands &years, const Bands &since_entry);

  // The pieces of the follow-up, in time order, into the vector (cleared first; its storage is
  // kept, so that splitting allocates nothing once it has grown). A follow-up of no length gives
  // one piece of 0 years where it starts, so that a death at entry has a place.
  void split(const FollowUp &person, std::vector<Piece> &pieces) const;

private:
  const Bands &ages_;
  const Bands &years_;
  const Bands &since_entry_;
};

} // namespace analysis::person_years
