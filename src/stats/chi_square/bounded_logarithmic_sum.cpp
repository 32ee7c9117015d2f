#include "stats/chi_square/bounded_logarithmic_sum.hpp"

#include "stats/checked_math.hpp"
#include "stats/chi_square/logarithmic_sum.hpp"
#include "stats/chi_square/running_log_table.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace stats {
namespace {

constexpr double largest_enclosed_mean = 1048576.0; // 2^20

// Terms below the peak term by more than a factor e^40 are left out of the quick sum and
// counted in its bound instead: a table's worth of them is below 2e-14 of the sum.
constexpr double window_depth = 40.0;

// Each block of terms starts from an exp of its own logarithm; the others are stepped. Blocks
// are summed in groups of four, stepped side by side.
constexpr std::size_t block_length = 64;
constexpr std::size_t blocks_side_by_side = 4;

constexpr double unit_roundoff = 0x1p-53;
// Assumed bound on the relative error of the library's exp: two units in the last place (the
// library documents less).
constexpr double exp_relative_error = 0x1p-51;
// Relative error added by one step T(k + 1) = T(k) (g f(k)): g = exp(c) and the table's factor
// f(k) each within an exp's error and a rounding, and two roundings of the products.
constexpr double step_relative_error = 2.0 * exp_relative_error + 4.0 * unit_roundoff;

struct Terms {
  const RunningLogColumn &column;
  double a;
  double c; // ln a, as the term-by-term sum takes it
  std::size_t count;

  // The logarithm of term k, computed exactly as the term-by-term sum computes it.
  double log_term(std::size_t k) const {
    const double z = column.first_index + static_cast<double>(k);
    return c * z - a - column.sum[k];
  }
};

// The index of the largest term: the terms grow while their index is at most a.
std::size_t peak_index(const Terms &terms) {
  if (terms.a < terms.column.first_index) {
    return 0;
  }
  const auto below_peak = static_cast<std::size_t>(terms.a - terms.column.first_index);
  return std::min(below_peak, terms.count - 1);
}

// Between an index whose term's logarithm is above the limit and one whose is not, the last
// such boundary found by halving.
std::size_t boundary(const Terms &terms, std::size_t above, std::size_t not_above, double limit) {
  while (above + 1 != not_above && not_above + 1 != above) {
    const std::size_t middle =
        above < not_above ? above + (not_above - above) / 2 : not_above + (above - not_above) / 2;
    (terms.log_term(middle) > limit ? above : not_above) = middle;
  }
  return not_above;
}

// The indices [first, end) whose terms are summed, and a bound on the terms left out.
struct Window {
  std::size_t first;
  std::size_t end;
  double omitted_bound;
  bool may_hold_uncounted_terms; // some logarithm in it may be -180 or less
};

// Up to the peak the exact terms grow, and past it they shrink; computed logarithms are within
// 2e-8 of the exact ones. So once a computed logarithm lies below limit - margin, every term
// further from the peak has a computed logarithm below the limit too, and is left out.
Window window_around(const Terms &terms, std::size_t peak, double log_limit) {
  const double cut = log_limit - table_rounding_margin;
  Window window{0, terms.count, 0.0, !(cut - table_rounding_margin > smallest_log_term)};
  std::size_t omitted = 0;
  if (peak > 0 && !(terms.log_term(0) > cut)) {
    const std::size_t last_left_out = boundary(terms, peak, 0, cut);
    window.first = last_left_out + 1;
    omitted += window.first;
  }
  if (peak + 1 < terms.count && !(terms.log_term(terms.count - 1) > cut)) {
    window.end = boundary(terms, peak, terms.count - 1, cut);
    omitted += terms.count - window.end;
  }
  window.omitted_bound = static_cast<double>(omitted) * std::exp(log_limit) * 1.001;
  return window;
}

// The terms of blocks side by side, from index k on: each block's first from its logarithm, the
// rest stepped by T(i + 1) = T(i) (g f(i)), g = exp(c) ~ a and f(i) ~ 1 / (z + 1) from the
// table; terms whose logarithm is -180 or less are not added, as in the term-by-term sum.
template <std::size_t Blocks>
void add_blocks(const Terms &terms, const Window &window, double g, std::size_t k,
                std::size_t length, std::array<double, blocks_side_by_side> &sums) {
  const std::array<double, running_log_table_size> &factor = terms.column.step_factor;
  std::array<double, Blocks> term{};
  for (std::size_t b = 0; b < Blocks; ++b) {
    term[b] = std::exp(terms.log_term(k + b * length));
  }
  for (std::size_t m = 0; m < length; ++m) {
    for (std::size_t b = 0; b < Blocks; ++b) {
      const std::size_t i = k + b * length + m;
      if (!window.may_hold_uncounted_terms || terms.log_term(i) > smallest_log_term) {
        sums[b] += term[b];
      }
      term[b] = term[b] * (g * factor[i]);
    }
  }
}

double window_sum(const Terms &terms, const Window &window) {
  const double g = std::exp(terms.c);
  std::array<double, blocks_side_by_side> sums{};
  std::size_t k = window.first;
  constexpr std::size_t group_length = blocks_side_by_side * block_length;
  for (; k + group_length <= window.end; k += group_length) {
    add_blocks<blocks_side_by_side>(terms, window, g, k, block_length, sums);
  }
  for (; k < window.end; k += block_length) {
    add_blocks<1>(terms, window, g, k, std::min(block_length, window.end - k), sums);
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Relative bound on |T(k) - t(k)| for the window's terms, t(k) the term-by-term sum's: both
// are exp of the same exact logarithm c z - a - e within the roundings of the computed
// logarithms (three, each at most half an ulp of a magnitude below 2 |c| z + a + 1024), the
// exp errors, and the steps of the block.
double term_relative_bound(const Terms &terms) {
  const double largest_index = terms.column.first_index + static_cast<double>(terms.count);
  const double log_rounding =
      (2.0 * std::fabs(terms.c) * largest_index + terms.a + 1024.0) * 2.0 * unit_roundoff;
  return 2.0 * log_rounding + 2.0 * exp_relative_error +
         static_cast<double>(block_length) * step_relative_error;
}

} // namespace

std::optional<SumEnclosure> enclose_logarithmic_sum(double a, float u, bool df_is_even, double s) {
  const RunningLogColumn &column = running_log_column(df_is_even);
  const double last_index = static_cast<double>(u);
  if (!(a > 0.0 && a <= largest_enclosed_mean && s >= 0.0) ||
      !(last_index < column.first_index + static_cast<double>(running_log_table_size))) {
    return std::nullopt;
  }
  if (last_index < column.first_index) {
    return SumEnclosure{s, 0.0}; // no terms
  }
  const auto count = static_cast<std::size_t>(last_index - column.first_index) + 1;
  const Terms terms{column, a, checked_log(a), count};

  const std::size_t peak = peak_index(terms);
  const double peak_log_term = terms.log_term(peak);
  if (!(peak_log_term > smallest_log_term - table_rounding_margin)) {
    // Every computed logarithm is -180 or less: the term-by-term sum adds nothing to s.
    return SumEnclosure{s, 0.0};
  }

  const Window window = window_around(terms, peak, peak_log_term - window_depth);
  const double value = s + window_sum(terms, window);
  // Summation in any order: each of the count + 1 numbers is in at most count additions.
  const double n = static_cast<double>(count + 1);
  const double summation = n * unit_roundoff / (1.0 - n * unit_roundoff);
  const double relative =
      2.0 * (term_relative_bound(terms) + 2.0 * summation + 4.0 * unit_roundoff);
  return SumEnclosure{value, relative * value + 2.0 * window.omitted_bound};
}

float rounded_logarithmic_sum(double a, float u, bool df_is_even, double s) {
  const std::optional<SumEnclosure> enclosure = enclose_logarithmic_sum(a, u, df_is_even, s);
  if (enclosure) {
    const double low = enclosure->value - enclosure->bound;
    const double high = enclosure->value + enclosure->bound;
    if (fits_float(low) && fits_float(high) &&
        std::bit_cast<std::uint32_t>(static_cast<float>(low)) ==
            std::bit_cast<std::uint32_t>(static_cast<float>(high))) {
      return static_cast<float>(high);
    }
  }
  return store_float(logarithmic_sum(a, u, df_is_even, s));
}

} // namespace stats
