// Reads a cohort roster one person at a time: a table with a header naming the columns of sex,
// the date of birth, the start (entry) and end (exit) of follow-up and the cause of death
// (empty for a person alive or lost at exit), and any columns of fixed covariates to group by;
// the other columns are not read. Dates are ISO (1961-03-15) or decimal years (1961.2), on the
// time scale of analysis/person_years/time_scale. A person's sex and cause must be in the
// rates. Invalid lines are reported to InputErrors and skipped. Called by the cohort mode.
#pragma once

#include "analysis/person_years/lexis_split.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/cohort/rate_reader.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/field_rows.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cli {

struct RosterPerson {
  std::size_t sex = 0; // by the rates' numbering
  analysis::person_years::FollowUp follow_up;
  std::optional<std::size_t> cause; // by the rates' numbering; none: alive at exit
  std::string group;                // the --by fields, each after its length: one key a group
};

class RosterReader {
public:
  // Opens the roster and reads its header. Throws CommandLineError when it cannot be opened or
  // lacks a column.
  RosterReader(const CohortSettings &settings, const ReferenceRates &rates, InputErrors &errors);

  // The next valid person; false at the end of the roster.
  bool next(RosterPerson &person);

  // The --by fields of the person last read, one by one.
  std::vector<std::string> group_values() const;

  const LineReader &lines() const { return rows_.lines(); }

private:
  // A hash that finds a cause by its text without making a string of it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  std::size_t header_column(const std::string &name, const char *option) const;
  bool fill(RosterPerson &person);
  bool read_date(std::size_t column, const std::string &name, double &years);
  bool read_sex(std::size_t &sex);
  bool read_cause(std::optional<std::size_t> &cause);
  bool check_order(const RosterPerson &person);
  void take_group(std::string &group) const;

  FieldRows rows_;
  const CohortSettings &settings_;
  const ReferenceRates &rates_;
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> cause_numbers_;
  std::size_t header_fields_ = 0;
  std::size_t sex_ = 0;
  std::size_t birth_ = 0;
  std::size_t entry_ = 0;
  std::size_t exit_ = 0;
  std::size_t cause_ = 0;
  std::vector<std::size_t> by_;
};

} // namespace cli
