// Writes a deterministic cohort roster and its reference rates for the cohort benchmark.
//
// Usage: generate_roster PERSONS ROSTER.csv RATES.csv
//
// Persons are born 1900-1970, enter follow-up 1950-1990 (never before birth) and are followed
// 1 to 50 years; three in ten die, of one of 20 causes. The rates have 5-year bands of age
// (0 to 95+) and calendar period (1950 to 2035+), for two sexes and the 20 causes, per 100000
// person-years. Dates are ISO; a fixed-seed splitmix64 generator and integer arithmetic make
// the same bytes on every machine.
#include "cohort_strata.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int causes = 20;

// The civil date of a day counted from 1970-01-01 (H. Hinnant's civil_from_days).
void append_date(std::string &line, long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long day_of_era = days - era * 146097;
  const long year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long month_from_march = (5 * day_of_year + 2) / 153;
  const long day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const long month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
  line += text;
}

// Days from 1970-01-01 to 1 January of the year (years 1900 to 2100).
long first_day_of(long year) {
  const long before = year - 1;
  return 365 * (year - 1970) + (before / 4 - 1969 / 4) - (before / 100 - 1969 / 100) +
         (before / 400 - 1969 / 400);
}

void write_roster(std::FILE *file, long persons, bench::SplitMix64 &random) {
  std::fputs("id,sex,birth,entry,exit,cause\n", file);
  std::string line;
  for (long id = 1; id <= persons; ++id) {
    const long entry = static_cast<long>(random.between(0, 40 * 365)) + first_day_of(1950);
    const long latest_birth = entry < first_day_of(1970) ? entry : first_day_of(1970);
    const long birth =
        first_day_of(1900) + static_cast<long>(random.between(
                                 0, static_cast<std::uint64_t>(latest_birth - first_day_of(1900))));
    const long exit = entry + static_cast<long>(random.between(365, 50 * 365));
    line.clear();
    line += std::to_string(id);
    line += random.between(0, 1) == 0 ? ",M," : ",F,";
    append_date(line, birth);
    line += ',';
    append_date(line, entry);
    line += ',';
    append_date(line, exit);
    line += ',';
    if (random.between(0, 9) < 3) {
      line += "cause" + std::to_string(random.between(1, causes));
    }
    line += '\n';
    std::fputs(line.c_str(), file);
  }
}

void write_rates(std::FILE *file, bench::SplitMix64 &random) {
  std::fputs("sex,age,year,cause,rate\n", file);
  for (const char *sex : {"M", "F"}) {
    for (int age = 0; age <= 95; age += 5) {
      for (int year = 1950; year <= 2035; year += 5) {
        for (int cause = 1; cause <= causes; ++cause) {
          // Rising with age, as mortality does: 1 to about 2000 per 100000.
          const std::uint64_t rate =
              1 + random.between(0, 20) * static_cast<std::uint64_t>(age * age / 50 + 5);
          std::fprintf(file, "%s,%d,%d,cause%d,%llu\n", sex, age, year, cause,
                       static_cast<unsigned long long>(rate));
        }
      }
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: generate_roster PERSONS ROSTER.csv RATES.csv\n", stderr);
    return 2;
  }
  const long persons = std::strtol(argv[1], nullptr, 10);
  std::FILE *roster = std::fopen(argv[2], "w");
  std::FILE *rates = std::fopen(argv[3], "w");
  if (persons <= 0 || roster == nullptr || rates == nullptr) {
    std::fputs("generate_roster: cannot write the files\n", stderr);
    return 2;
  }
  bench::SplitMix64 random{bench::seed};
  write_roster(roster, persons, random);
  write_rates(rates, random);
  return std::fclose(roster) == 0 && std::fclose(rates) == 0 ? 0 : 2;
}
