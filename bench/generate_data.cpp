// Writes a deterministic data file of O E pairs, one per line, for the batch benchmark.
//
// Usage: generate_data RECORDS > file
//
// The strata look like a cohort study's: expected counts spread over five decades from 0.01
// to 2000 (written with two decimals), observed counts near SMR x E for an SMR between 0.5
// and 2.5 with Poisson-like scatter, clamped to 0..3000. Only integer arithmetic and a
// fixed-seed splitmix64 generator are used, so the bytes are the same on every machine.
#include "cohort_strata.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void append_number(std::string &line, std::uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  line.append(digits, result.ptr);
}

void append_hundredths(std::string &line, std::uint64_t hundredths) {
  append_number(line, hundredths / 100);
  line += '.';
  line += static_cast<char>('0' + hundredths / 10 % 10);
  line += static_cast<char>('0' + hundredths % 10);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: generate_data RECORDS\n", stderr);
    return 2;
  }
  const std::uint64_t records = std::strtoull(argv[1], nullptr, 10);
  bench::SplitMix64 random{bench::seed};
  std::string line;
  for (std::uint64_t record = 0; record < records; ++record) {
    line.clear();
    const bench::Stratum stratum = bench::next_stratum(random);
    append_number(line, stratum.observed);
    line += ' ';
    append_hundredths(line, stratum.expected_hundredths);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
