#include "stats/chi_square_upper_tail.hpp"

#include "stats/checked_math.hpp"
#include "stats/normal.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace stats {
namespace {

// Degrees of freedom above 50, or x of 358 or more, take the logarithmic sum; within both limits
// the terms of the product sum stay well inside the double range.
constexpr std::int32_t product_sum_max_df = 50;
constexpr float large_x = 358.0F;

// Terms whose logarithm is this or less are too small to count and are skipped.
constexpr double smallest_log_term = -180.0;

constexpr double log_sqrt_pi = 0.572364942925;     // ln sqrt(pi)
constexpr double inverse_sqrt_pi = 0.564189583548; // 1 / sqrt(pi)

// The logarithmic sum's running logarithm of the product of the indices,
//   e(z) = ln z + e(z - 1), from e = 0 (even df, z = 1, 2, ...) or ln sqrt(pi) (odd df,
//   z = 0.5, 1.5, ...),
// is the same sequence of doubles on every call. Its first values are kept in a table built
// once, by the very same additions, so that a sum reads them instead of taking a logarithm
// per term; past the table the sum goes on adding logarithms itself.
constexpr std::size_t running_log_table_size = 4096;

struct RunningLogTable {
  std::array<double, running_log_table_size> even{}; // even[k]: e after the index k + 1
  std::array<double, running_log_table_size> odd{};  // odd[k]: e after the index k + 0.5

  RunningLogTable() {
    double even_sum = 0.0;
    double odd_sum = log_sqrt_pi;
    double even_index = 1.0;
    double odd_index = 0.5;
    for (std::size_t k = 0; k < running_log_table_size; ++k) {
      even_sum = checked_log(even_index) + even_sum;
      odd_sum = checked_log(odd_index) + odd_sum;
      even[k] = even_sum;
      odd[k] = odd_sum;
      even_index = even_index + 1.0;
      odd_index = odd_index + 1.0;
    }
  }
};

const RunningLogTable &running_log_table() {
  static const RunningLogTable table;
  return table;
}

// A term below the running sum times e^-40 (about 4.2e-18, a thirteenth of half the spacing of
// doubles next to the sum, 2^-54 of it) leaves the sum unchanged when added: fl(s + t) = s.
// This holds with the rounding of exp and of ln s, which are well inside 1e-12 here.
constexpr double negligible_below_sum_log = 40.0;

// Bound on how far a computed logarithm of a term, c z - a - e, lies from its exact value while
// z stays inside the table and a below z: c z is within 1e-10 of z ln a, the products and
// differences are below 35000 (half an ulp of that is 4e-12), and each of the at most 4096
// additions of e adds at most 4e-12 more; in all less than 2e-8.
constexpr double table_rounding_margin = 1e-6;

// Sum of a^z e^(-a) / (product of the indices up to z) over z = first index .. u, added to s;
// each term is formed from its logarithm and added as exp(it) unless it is too small to count.
//
// Past the peak of the terms (z > a) they shrink with every index. From the peak on, a term
// too small to change the running sum is skipped, and so is every later one once a term lies
// below that limit by more than the rounding margin (all later terms are then smaller than the
// limit too, their logarithms being computed within the margin); the sum is the same double as
// with every term added.
double logarithmic_sum(double a, float u, bool df_is_even, double s) {
  const std::array<double, running_log_table_size> &table =
      df_is_even ? running_log_table().even : running_log_table().odd;
  const double first_index = df_is_even ? 1.0 : 0.5;
  double z = first_index;
  double e = df_is_even ? 0.0 : log_sqrt_pi;
  const double c = checked_log(a);
  // The indices all have table rows: the last one, u, is below first_index + the table size.
  const bool all_in_table =
      static_cast<double>(u) < first_index + static_cast<double>(running_log_table_size);
  bool past_peak = false;
  double negligible_log_term = -std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; z <= static_cast<double>(u); ++k) {
    e = k < running_log_table_size ? table[k] : checked_log(z) + e;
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

} // namespace

// After ACM Algorithm 299 (I. D. Hill and M. C. Pike, chi-squared integral). For even df the
// tail is the Poisson sum e^(-a) (1 + a + a^2/2! + ...) with a = x/2; for odd df it is
// 2 Phi(-sqrt(x)) plus a similar sum over half-integer indices. Up to 50 degrees of freedom the
// terms are built as a running product; beyond, or for large x, each term is formed from its
// logarithm so that no intermediate value overflows.
float chi_square_upper_tail(float x, std::int32_t df) {
  const bool x_is_large = !(x < large_x);
  if (x < 0.0F) {
    return chi_square_out_of_range;
  }
  if (df < 1) {
    return chi_square_out_of_range;
  }
  // Every df gives 1 at x = 0; taken here, the logarithmic sum never sees ln 0 and the odd-df
  // product sum never divides by sqrt(0).
  if (x == 0.0F) {
    return 1.0F;
  }

  const double a = static_cast<double>(x) * 0.5;
  const bool df_is_even = df == 2 * (df / 2);

  float y = 0.0F; // e^(-a); left 0 when x is large, where it is below the 32-bit range anyway
  if (df != 1 && !x_is_large) {
    y = store_float(checked_exp(-a));
  }

  double s = y;
  if (!df_is_even) {
    const float minus_root_x = store_float(-checked_sqrt(x));
    s = 2.0 * static_cast<double>(normal_integral(minus_root_x));
  }
  if (df <= 2) {
    return store_float(s);
  }

  const float u = store_float(static_cast<double>(df - 1) * 0.5); // the last index
  double z = df_is_even ? 1.0 : 0.5;                              // the running index

  if (x_is_large || df > product_sum_max_df) {
    // Logarithmic sum: the logarithm of the running product of the indices (times sqrt(pi) for
    // odd df) is subtracted from each term's, and the term added as exp(its logarithm).
    return store_float(logarithmic_sum(a, u, df_is_even, s));
  }

  // Product sum: e is the running term a^z / product of the indices (divided by sqrt(pi a) for
  // odd df), c the sum of the terms; the sum is scaled by e^(-a) at the end.
  double e = df_is_even ? 1.0 : checked_divide(inverse_sqrt_pi, checked_sqrt(a));
  double c = 0.0;
  while (z <= static_cast<double>(u)) {
    e = checked_divide(a * e, z);
    c = e + c;
    z = z + 1.0;
  }
  return store_float(c * static_cast<double>(y) + s);
}

} // namespace stats
