#include "stats/chi_square/logarithmic_sum.hpp"

#include "stats/checked_math.hpp"
#include "stats/chi_square/running_log_table.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace stats {
namespace {

// A term below the running sum times e^-40 (about 4.2e-18, a thirteenth of half the spacing of
// doubles next to the sum, 2^-54 of it) leaves the sum unchanged when added: fl(s + t) = s.
// This holds with the rounding of exp and of ln s, which are well inside 1e-12 here.
constexpr double negligible_below_sum_log = 40.0;

} // namespace

// Past the peak of the terms (z > a) they shrink with every index. From the peak on, a term
// too small to change the running sum is skipped, and so is every later one once a term lies
// below that limit by more than the rounding margin (all later terms are then smaller than the
// limit too, their logarithms being computed within the margin); the sum is the same double as
// with every term added.
double logarithmic_sum(double a, float u, bool df_is_even, double s) {
  const RunningLogColumn &column = running_log_column(df_is_even);
  double z = column.first_index;
  double e = column.start;
  const double c = checked_log(a);
  // The indices all have table rows: the last one, u, is below first_index + the table size.
  const bool all_in_table =
      static_cast<double>(u) < column.first_index + static_cast<double>(running_log_table_size);
  bool past_peak = false;
  double negligible_log_term = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; z <= static_cast<double>(u); ++k) {
    e = k < running_log_table_size ? column.sum[k] : checked_log(z) + e;
    const double log_term = c * z - a - e;
    if (!past_peak && z > a) {
      past_peak = true;
      if (s > 0.0) {
        negligible_log_term = std::log(s) - negligible_below_sum_log;
      }
    }
    if (log_term <= negligible_log_term) {
      if (all_in_table && log_term <= negligible_log_term - table_rounding_margin) {
        break;
      }
    } else if (log_term > smallest_log_term) {
      s = checked_exp(log_term) + s;
    }
    z = z + 1.0;
  }
  return s;
}

} // namespace stats
