// The benchmark's cohort strata: a fixed-seed splitmix64 generator and the O/E pairs drawn
// from it, in integer arithmetic only, so that every machine draws the same pairs.
// Used by the data generator and the micro-benchmarks.
#pragma once

#include <cstdint>

namespace bench {

inline constexpr std::uint64_t seed = 0x5eed'2026'0009'0001ULL;
inline constexpr std::uint64_t max_observed = 3000;
inline constexpr std::uint64_t max_expected_hundredths = 200000; // 2000.00

struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [low, high]; the modulo bias is irrelevant here and the result is exact.
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return low + next() % (high - low + 1);
  }
};

inline std::uint64_t integer_sqrt(std::uint64_t n) {
  std::uint64_t root = 0;
  std::uint64_t bit = std::uint64_t{1} << 62;
  while (bit > n) {
    bit >>= 2;
  }
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// Expected count in hundredths: a decade 0.01..0.1, ..., 1000..2000, uniform within it.
inline std::uint64_t expected_hundredths(SplitMix64 &random) {
  std::uint64_t low = 1;
  for (std::uint64_t decade = random.between(0, 5); decade > 0; --decade) {
    low *= 10;
  }
  const std::uint64_t high = low == 100000 ? max_expected_hundredths : low * 10;
  return random.between(low, high);
}

// Observed count: round(SMR x E) plus a scatter of up to two standard deviations, in 0..3000.
inline std::uint64_t observed_count(SplitMix64 &random, std::uint64_t expected) {
  const std::uint64_t smr_percent = random.between(50, 250);
  const std::uint64_t mean = (expected * smr_percent + 5000) / 10000;
  const std::uint64_t spread = 2 * integer_sqrt(mean) + 1;
  const std::uint64_t offset = random.between(0, 2 * spread);
  const std::uint64_t observed = mean + offset > spread ? mean + offset - spread : 0;
  return observed < max_observed ? observed : max_observed;
}

// One stratum: O, and E in hundredths.
struct Stratum {
  std::uint64_t observed;
  std::uint64_t expected_hundredths;
};

inline Stratum next_stratum(SplitMix64 &random) {
  const std::uint64_t expected = expected_hundredths(random);
  return {observed_count(random, expected), expected};
}

} // namespace bench
