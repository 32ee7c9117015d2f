// The logarithmic sum's running logarithm of the product of the indices, kept in a table.
//
// For the chi-square tail's logarithmic sum (ACM Algorithm 299) the running logarithm
//   e(z) = ln z + e(z - 1), from e = 0 (even df: z = 1, 2, ...) or ln sqrt(pi) (odd df:
//   z = 0.5, 1.5, ...),
// is the same sequence of doubles on every call. Its first values are built once, by the very
// same additions, so that a sum reads them instead of taking a logarithm per index.
// Beside each value the table keeps the step factor exp(-(e(z + 1) - e(z))), about 1/(z + 1),
// from which the bounded sum steps from one term to the next.
// Owns the table; read by logarithmic_sum and bounded_logarithmic_sum.
#pragma once

#include <array>
#include <cstddef>

namespace stats {

inline constexpr std::size_t running_log_table_size = 4096;

inline constexpr double log_sqrt_pi = 0.572364942925; // ln sqrt(pi)

struct RunningLogColumn {
  double first_index;                                     // 1 (even df) or 0.5 (odd df)
  double start;                                           // e before the first index
  std::array<double, running_log_table_size> sum;         // sum[k]: e after index first + k
  std::array<double, running_log_table_size> step_factor; // exp(-(sum[k + 1] - sum[k]))
};

// The column for even or for odd degrees of freedom, built on first use.
const RunningLogColumn &running_log_column(bool df_is_even);

} // namespace stats
