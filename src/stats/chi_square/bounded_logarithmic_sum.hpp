// A quick enclosure of the logarithmic sum, and the 32-bit value it proves.
//
// The logarithmic sum takes an exp per term; a count of a few thousand takes hundreds of them.
// Only the sum's 32-bit rounding is ever used, and that is nearly always settled by a much
// cheaper sum with a proven bound on its distance from the term-by-term one: the terms near the
// peak only, each stepped from the one before by a tabled factor. Where the bound leaves the
// 32-bit value open, the term-by-term sum decides, so the value is always the same.
// Owns the enclosure; called by chi_square_upper_tail, and by the tests.
#pragma once

#include <optional>

namespace stats {

// logarithmic_sum(a, u, df_is_even, s) lies within bound of value.
struct SumEnclosure {
  double value;
  double bound;
};

// An enclosure of logarithmic_sum(a, u, df_is_even, s), for 0 < a <= 2^20, s >= 0, and an
// index range inside the running-log table; std::nullopt outside that range.
std::optional<SumEnclosure> enclose_logarithmic_sum(double a, float u, bool df_is_even, double s);

// The logarithmic sum stored as a 32-bit real: from its enclosure where that proves the
// value, from logarithmic_sum otherwise.
float rounded_logarithmic_sum(double a, float u, bool df_is_even, double s);

} // namespace stats
