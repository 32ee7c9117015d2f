// Reads the reference rates of a cohort: a table with a header naming the columns sex, age
// (the lower bound of the age band, in years), year (the lower bound of the calendar period),
// cause and rate (deaths per person-year, or per rate_per), in any case and order. The age
// bands and periods come from the distinct lower bounds, the last of each open; every cell of
// sex, age band and period must have a rate for every cause. Invalid lines are reported to
// InputErrors; a table that cannot be used ends the run. Called by the cohort mode.
#pragma once

#include "analysis/person_years/rate_table.hpp"
#include "cli/tables/errors/input_errors.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The name of the cause that every death counts for besides its own, in any case.
inline constexpr std::string_view all_causes_name = "all causes";

struct ReferenceRates {
  std::vector<std::string> sexes;        // as the rates spell them, in the order they appear
  std::vector<std::string> causes;       // the same
  std::optional<std::size_t> all_causes; // the cause named "all causes", if any
  analysis::person_years::RateTable table;
};

// The rates of the table at path; nothing when invalid lines were reported (the run ends with
// status 2). Throws CommandLineError when the table cannot be read or used.
std::optional<ReferenceRates> read_rates(const std::string &path, double rate_per,
                                         InputErrors &errors);

} // namespace cli
