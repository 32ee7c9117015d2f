#include "stats/chi_square/running_log_table.hpp"

#include "stats/checked_math.hpp"

#include <cmath>

namespace stats {
namespace {

// The exact difference of two doubles as an unevaluated sum hi + lo (Knuth's TwoSum).
struct ExactDifference {
  double hi;
  double lo;
};

ExactDifference exact_difference(double x, double y) {
  const double minus_y = -y;
  const double hi = x + minus_y;
  const double x_part = hi - minus_y;
  const double y_part = hi - x_part;
  const double lo = (x - x_part) + (minus_y - y_part);
  return {hi, lo};
}

void build_column(RunningLogColumn &column, double first_index, double start) {
  column.first_index = first_index;
  column.start = start;
  double sum = start;
  double index = first_index;
  for (std::size_t k = 0; k < running_log_table_size; ++k) {
    sum = checked_log(index) + sum;
    column.sum[k] = sum;
    index = index + 1.0;
  }
  // exp(-(d_hi + d_lo)) = exp(-d_hi) exp(-d_lo), and |d_lo| is below 1e-11, where
  // exp(-d_lo) = 1 - d_lo to far better than a rounding.
  for (std::size_t k = 0; k + 1 < running_log_table_size; ++k) {
    const ExactDifference step = exact_difference(column.sum[k + 1], column.sum[k]);
    column.step_factor[k] = std::exp(-step.hi) * (1.0 - step.lo);
  }
  column.step_factor[running_log_table_size - 1] = 0.0; // no index follows the last
}

struct RunningLogTable {
  RunningLogColumn even{};
  RunningLogColumn odd{};
  RunningLogTable() {
    build_column(even, 1.0, 0.0);
    build_column(odd, 0.5, log_sqrt_pi);
  }
};

} // namespace

const RunningLogColumn &running_log_column(bool df_is_even) {
  static const RunningLogTable table;
  return df_is_even ? table.even : table.odd;
}

} // namespace stats
