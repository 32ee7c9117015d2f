// Exhaustive check of F editing: every one of the 2^32 bit patterns of a 32-bit real is
// edited with each field of the program's layouts (F6.2, F6.4, F7.4) through the editor's
// 17-digit expansion, and through the expansion the editor used before (the C library's
// "%.16e" conversion), and the two field texts are compared, as are the expansions
// themselves; the editor's own route (which takes most fields straight from the binary value,
// without the expansion) must give the same field texts. Run by `make bench-exhaustive`;
// takes some minutes on two cores.
//
// With --editor-route the former expansion is left out: the editor's own route is compared
// with editing from its 17-digit expansion, for the program's fields on every pattern and for
// F12.0 to F12.7 on every seventh pattern. Much quicker; for changes to the editor's route.
//
// Usage: exhaustive_f_editing [--editor-route] [FIRST_PATTERN COUNT]
//        (hexadecimal; default: all patterns)
#include "former_expansion.hpp"
#include "recio/output/real_field.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Field {
  std::int64_t width;
  std::int64_t decimals;
};
constexpr Field program_fields[] = {{6, 2}, {6, 4}, {7, 4}};

// The w characters a field shows (w at most 32).
struct FieldChars {
  std::array<char, 32> chars{};
  std::size_t size = 0;

  void write_text(std::string_view text) {
    for (const char c : text) {
      chars[size++ % chars.size()] = c;
    }
  }
  void write_repeated(char c, std::int64_t count) {
    for (std::int64_t index = 0; index < count; ++index) {
      chars[size++ % chars.size()] = c;
    }
  }
  bool operator==(const FieldChars &) const = default;
};

FieldChars field_chars(const recio::RealText &text, Field field) {
  FieldChars shown;
  if (text.length() > field.width) {
    shown.write_repeated('*', field.width);
    return shown;
  }
  shown.write_repeated(' ', field.width - text.length());
  text.write_to(shown);
  return shown;
}

FieldChars field_text(float value, const recio::DecimalExpansion &expansion, Field field) {
  return field_chars(recio::RealText(value, expansion, field.decimals), field);
}

// The editor's own route: no expansion handed in.
FieldChars editor_field_text(float value, Field field) {
  return field_chars(recio::RealText(value, field.decimals), field);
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

bool editor_route_only = false;

// F12.d for every d the editor takes from the binary value, checked on every seventh pattern.
constexpr Field decimal_fields[] = {{12, 0}, {12, 1}, {12, 2}, {12, 3},
                                    {12, 4}, {12, 5}, {12, 6}, {12, 7}};
constexpr std::uint32_t decimal_field_stride = 7;

void check_editor_route(std::uint32_t bits, float value, const recio::DecimalExpansion &now,
                        Tally &tally) {
  const auto check = [&](Field field) {
    ++tally.fields;
    if (!(editor_field_text(value, field) == field_text(value, now, field))) {
      ++tally.mismatches;
      report_mismatch(bits, "field text by the editor's route");
    }
  };
  for (const Field field : program_fields) {
    check(field);
  }
  if (editor_route_only && bits % decimal_field_stride == 0) {
    for (const Field field : decimal_fields) {
      check(field);
    }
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
    const recio::DecimalExpansion now = recio::expand_to_17_digits(value);
    check_editor_route(bits, value, now, tally);
    if (editor_route_only) {
      continue;
    }
    const recio::DecimalExpansion before = bench::expand_by_printf(value);
    if (!(before == now)) {
      ++tally.mismatches;
      report_mismatch(bits, "17-digit expansion");
    }
    for (const Field field : program_fields) {
      ++tally.fields;
      if (!(field_text(value, before, field) == field_text(value, now, field))) {
        ++tally.mismatches;
        report_mismatch(bits, "field text");
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--editor-route") == 0) {
    editor_route_only = true;
    --argc;
    ++argv;
  }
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
  std::printf("F editing, exhaustive%s: %llu bit patterns, %llu fields, "
              "%llu mismatches, %.0f s on %u threads\n",
              editor_route_only ? " (editor's route against its expansion)" : "",
              static_cast<unsigned long long>(total.values),
              static_cast<unsigned long long>(total.fields),
              static_cast<unsigned long long>(total.mismatches), seconds, threads);
  return total.mismatches == 0 ? 0 : 1;
}
