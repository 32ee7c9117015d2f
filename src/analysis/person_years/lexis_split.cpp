#include "analysis/person_years/lexis_split.hpp"

#include <algorithm>

namespace analysis::person_years {
namespace {

// One time scale as the splitting walks it: its band, and the time since entry at which the
// band ends.
class ScaleWalk {
public:
  // value_at_entry: the scale's value when follow-up starts (the age, the date, or 0).
  ScaleWalk(const Bands &bands, double value_at_entry)
      : bands_(bands), value_at_entry_(value_at_entry), band_(bands.band_of(value_at_entry)) {}

  int band() const { return band_; }

  // The time since entry at which the scale reaches the next bound (infinity in the last band).
  double next_cut() const {
    const double bound =
        band_ == no_band ? bands_.lower(0) : bands_.upper(static_cast<std::size_t>(band_));
    return bound - value_at_entry_;
  }

  // Moves into the next band when the piece ending at `elapsed` reached this scale's bound.
  void pass(double elapsed) {
    if (next_cut() <= elapsed) {
      ++band_;
    }
  }

private:
  const Bands &bands_;
  double value_at_entry_;
  int band_;
};

} // namespace

LexisSplitter::LexisSplitter(const Bands &ages, const Bands &years, const Bands &since_entry)
    : ages_(ages), years_(years), since_entry_(since_entry) {}

// Each step ends at the nearest cut or at exit; every scale whose cut it reaches moves on by one
// band, so the number of pieces is bounded by the number of bounds, whatever the rounding.
void LexisSplitter::split(const FollowUp &person, std::vector<Piece> &pieces) const {
  pieces.clear();
  ScaleWalk age(ages_, person.entry - person.birth);
  ScaleWalk year(years_, person.entry);
  ScaleWalk since_entry(since_entry_, 0.0);
  const double length = person.exit - person.entry;
  double elapsed = 0.0;
  do {
    const double end = std::min({length, age.next_cut(), year.next_cut(), since_entry.next_cut()});
    pieces.push_back({age.band(), year.band(), since_entry.band(), end - elapsed});
    age.pass(end);
    year.pass(end);
    since_entry.pass(end);
    elapsed = end;
  } while (elapsed < length);
}

} // namespace analysis::person_years
