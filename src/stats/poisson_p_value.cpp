#include "stats/poisson_p_value.hpp"

#include "stats/checked_math.hpp"
#include "stats/chi_square/chi_square_upper_tail.hpp"

namespace stats {

float poisson_p_value(std::int32_t n, float mu) {
  // P(X >= n) = 1 - Q(2 mu | 2 n) for X Poisson with mean mu and n >= 1.
  const float x = store_float(static_cast<double>(mu) * 2.0);
  if (n >= count_limit || n <= -count_limit) {
    raise_float_fault(FloatFault::invalid);
  }
  const std::int32_t df = 2 * n;
  if (n == 0) {
    return 1.0F;
  }
  return store_float(1.0 - static_cast<double>(chi_square_upper_tail(x, df)));
}

} // namespace stats
