// Exhaustive check of F editing: every one of the 2^32 bit patterns of a 32-bit real is
// edited with each field of the program's layouts (F6.2, F6.4, F7.4) through the editor's
// 17-digit expansion, and through the expansion the editor used before (the C library's
// "%.16e" conversion), and the two field texts are compared, as are the expansions
// themselves. Run by `make bench-exhaustive`; takes some minutes on two cores.
//
// Usage: exhaustive_f_editing [FIRST_PATTERN COUNT]   (hexadecimal; default: all patterns)
#include "former_expansion.hpp"
#include "recio/real_field.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Field {
  std::int64_t width;
  std::int64_t decimals;
};
constexpr Field program_fields[] = {{6, 2}, {6, 4}, {7, 4}};

// The w characters the field shows.
std::string field_text(float value, const recio::DecimalExpansion &expansion, Field field) {
  const recio::RealText text(value, expansion, field.decimals);
  if (text.length() > field.width) {
    return std::string(static_cast<std::size_t>(field.width), '*');
  }
  std::string shown(static_cast<std::size_t>(field.width - text.length()), ' ');
  text.write([&shown](char c) { shown += c; });
  return shown;
}

struct Tally {
  std::uint64_t values = 0;
  std::uint64_t fields = 0;
  std::uint64_t mismatches = 0;
};

std::atomic<int> reported{0};

void report_mismatch(std::uint32_t bits, const char *what) {
  if (reported.fetch_add(1) < 20) {
    std::printf("MISMATCH: pattern 0x%08x (%.9g): %s\n", static_cast<unsigned>(bits),
                static_cast<double>(std::bit_cast<float>(bits)), what);
  }
}

void check_range(std::uint64_t first, std::uint64_t count, Tally &tally) {
  for (std::uint64_t pattern = first; pattern < first + count; ++pattern) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    const float value = std::bit_cast<float>(bits);
    ++tally.values;
    if (!std::isfinite(value)) {
      continue; // not expanded: the field is all asterisks either way
    }
    const recio::DecimalExpansion before = bench::expand_by_printf(value);
    const recio::DecimalExpansion now = recio::expand_to_17_digits(value);
    if (!(before == now)) {
      ++tally.mismatches;
      report_mismatch(bits, "17-digit expansion");
    }
    for (const Field field : program_fields) {
      ++tally.fields;
      if (field_text(value, before, field) != field_text(value, now, field)) {
        ++tally.mismatches;
        report_mismatch(bits, "field text");
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  std::uint64_t first = 0;
  std::uint64_t count = std::uint64_t{1} << 32;
  if (argc == 3) {
    first = std::strtoull(argv[1], nullptr, 16);
    count = std::strtoull(argv[2], nullptr, 16);
  }
  const unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  const std::uint64_t share = (count + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t) {
    const std::uint64_t begin = first + std::min(count, share * t);
    const std::uint64_t end = first + std::min(count, share * (t + 1));
    workers.emplace_back(check_range, begin, end - begin, std::ref(tallies[t]));
  }
  Tally total;
  for (unsigned t = 0; t < threads; ++t) {
    workers[t].join();
    total.values += tallies[t].values;
    total.fields += tallies[t].fields;
    total.mismatches += tallies[t].mismatches;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("F editing, exhaustive: %llu bit patterns, %llu fields (F6.2 F6.4 F7.4), "
              "%llu mismatches, %.0f s on %u threads\n",
              static_cast<unsigned long long>(total.values),
              static_cast<unsigned long long>(total.fields),
              static_cast<unsigned long long>(total.mismatches), seconds, threads);
  return total.mismatches == 0 ? 0 : 1;
}
