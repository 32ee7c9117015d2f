// Fuzz target: a cohort roster and its reference rates read and split as --cohort does it. The
// input is the rates' bytes, a NUL byte, then the roster's; without a NUL byte it is a roster,
// read with fixed rates. Every person read must have a follow-up in order, and the person-years
// and deaths split into strata and left out must add up to the persons' own.
#include "analysis/person_years/person_years_table.hpp"
#include "cli/command_line_error.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/cohort/rate_reader.hpp"
#include "cli/tables/cohort/roster_reader.hpp"
#include "cli/tables/errors/input_errors.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace person_years = analysis::person_years;

const std::string fixed_rates = "sex,age,year,cause,rate\n"
                                "M,40,1980,lung,1\nM,40,1980,All causes,2\n"
                                "M,60,1980,lung,3\nM,60,1980,All causes,4\n"
                                "M,40,2000,lung,5\nM,40,2000,All causes,6\n"
                                "M,60,2000,lung,7\nM,60,2000,All causes,8\n";

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void write_file(const std::string &path, std::string_view bytes) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  check(file != nullptr);
  check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  std::fclose(file);
}

std::string path_of(const char *what) {
  return "/tmp/smrpower-cohort-fuzz-" + std::to_string(::getpid()) + "-" + what;
}

// The sums over every stratum of the table.
void check_sums(const person_years::PersonYearsTable &table, double follow_up,
                std::uint64_t deaths) {
  const auto &rates = table.rates();
  double years = table.left_out().person_years;
  std::uint64_t counted = table.left_out().deaths;
  for (std::size_t band = 0; band < table.since_entry().size(); ++band) {
    for (std::size_t cause = 0; cause < rates.causes(); ++cause) {
      const person_years::CauseTotals totals = table.totals(0, band, cause);
      check(std::isfinite(totals.expected) && totals.expected >= 0.0);
      counted += totals.observed;
    }
    years += table.totals(0, band, 0).person_years;
  }
  check(std::fabs(years - follow_up) <= 1e-9 * follow_up + 1e-9);
  // With a cause "all causes", a death of another cause counts twice.
  check(counted >= deaths && counted <= 2 * deaths);
}

void read_cohort(const cli::CohortSettings &settings) {
  std::FILE *reports = std::fopen("/dev/null", "w");
  cli::InputErrors errors(reports);
  try {
    const auto rates = cli::read_rates(settings.rates, 1.0, errors);
    if (rates) {
      const person_years::Bands since_entry({0.0, 5.0});
      person_years::PersonYearsTable table(rates->table, since_entry, rates->all_causes);
      cli::RosterReader roster(settings, *rates, errors);
      cli::RosterPerson person;
      double follow_up = 0.0;
      std::uint64_t deaths = 0;
      while (roster.next(person)) {
        const person_years::FollowUp &f = person.follow_up;
        check(f.birth <= f.entry && f.entry <= f.exit && f.birth >= 1.0 && f.exit < 10000.0);
        table.add(0, person.sex, f, person.cause);
        follow_up += f.exit - f.entry;
        deaths += person.cause ? 1 : 0;
      }
      check_sums(table, follow_up, deaths);
    }
  } catch (const cli::CommandLineError &) {
    // A header without a needed column, missing rates, or the error limit.
  }
  std::fclose(reports);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  const auto nul = input.find('\0');
  cli::CohortSettings settings;
  settings.rates = path_of("rates");
  settings.roster = path_of("roster");
  write_file(settings.rates, nul == std::string_view::npos ? fixed_rates : input.substr(0, nul));
  write_file(settings.roster, nul == std::string_view::npos ? input : input.substr(nul + 1));
  read_cohort(settings);
  ::unlink(settings.rates.c_str());
  ::unlink(settings.roster.c_str());
  return 0;
}
