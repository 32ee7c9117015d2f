/*
 * Turns the cohort mode's options into CohortSettings: the roster and rates files, the rate unit,
 * the grouping columns, the time-since-entry bands and the roster's column names. settle_cohort
 * first refuses options of other modes and positional arguments, then settles the files, then the
 * numbers and column lists. Last, it hands the test and pooling options to settle_design and
 * settle_pooling, which --table uses too. Any invalid value throws CommandLineError through
 * require. cohort_help_section gives the matching part of --help.
 */
#include "cli/options/cohort_options.hpp"

#include "cli/command_line_error.hpp"
#include "cli/files/output_file.hpp"

#include <algorithm>

namespace cli {
namespace {

// A column name an option gives: not empty.
std::string column_option(const GivenOptions &given, std::string_view option,
                          const std::string &default_name) {
  // When the option is absent, the name passed in is returned unchanged, so the field's own
  // default stays. A given but empty value is refused rather than silently falling back.
  const OptionText &text = given[option];
  if (!text.given) {
    return default_name;
  }
  require(!text.text.empty(), std::string(option) + " needs a column name, found an empty value");
  return text.text;
}

// Splits on commas, keeping order: "sex,region" gives {"sex", "region"}. Each piece must be
// non-empty, so "sex,,region", a trailing comma and an empty value all throw.
std::vector<std::string> by_columns(const std::string &text) {
  std::vector<std::string> columns;
  for (std::size_t start = 0;;) {
    const auto comma = text.find(',', start);
    // On the last piece comma is npos, and substr clamps the length to the rest of the text.
    columns.push_back(text.substr(start, comma - start));
    require(!columns.back().empty(),
            "--by needs column names separated by commas, found \"" + text + "\"");
    if (comma == std::string::npos) {
      return columns;
    }
    start = comma + 1;
  }
}

// The bands of time since entry: from 0, increasing.
std::vector<double> since_entry_cuts(const std::string &text) {
  // number_list always returns at least one number, so front() is never called on an empty list.
  const auto numbers = number_list("--since-entry", text);
  // Only an exact 0 passes, so "5,10" throws here and the first band always begins at entry.
  require(numbers.front().value == 0.0,
          "--since-entry must start at 0, found " + numbers.front().text);
  std::vector<double> cuts{0.0};
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    // The bands must strictly increase: "0,10,10" and "0,10,5" both throw at the third number.
    if (numbers[i].value <= numbers[i - 1].value) {
      throw CommandLineError("--since-entry must increase, found " + numbers[i].text + " after " +
                             numbers[i - 1].text);
    }
    cuts.push_back(numbers[i].value);
  }
  return cuts;
}

void settle_files(CohortSettings &cohort, const GivenOptions &given, const std::string &output) {
  // The roster comes from --cohort's value, so an empty value means no file was named.
  require(!cohort.roster.empty(), "--cohort needs a ROSTER file, or - for standard input");
  require(given.has("--rates") && !given["--rates"].text.empty(),
          "--cohort needs --rates RATES: the reference rates");
  cohort.rates = given["--rates"].text;
  // Both files are read in full and there is only one standard input, so at most one of them may
  // be "-".
  require(cohort.roster != "-" || cohort.rates != "-",
          "the roster and the rates cannot both be standard input");
  cohort.strata = given["--strata"].text;
  // Only a given but empty --strata is refused; an absent one leaves strata empty, meaning no
  // stratified table is written.
  require(!given.has("--strata") || !cohort.strata.empty(),
          "--strata needs a file name, found an empty value");
  // Standard output carries the main table whenever --output is empty, so the stratified table
  // needs a real file.
  require(cohort.strata != "-", "--strata needs a file name: standard output takes the table");
  // same_output_file is asked only when strata names a file; two names for one file would make the
  // two tables overwrite each other.
  require(cohort.strata.empty() || !same_output_file(cohort.strata, output),
          "--strata and --output name the same file");
}

} // namespace

void settle_cohort(Settings &settings, const GivenOptions &given) {
  require(!given.has("--table"), "--table and --cohort are separate modes");
  require(!given.has("--plan"), "--plan and --cohort are separate modes");
  // Arguments after the options are refused because the only roster is the one given with
  // --cohort.
  require(given.after_options.empty(), "--cohort reads one roster, given with --cohort");
  refuse_options_of_other_modes(given, cohort_mode);
  CohortSettings &cohort = settings.cohort;
  cohort.roster = given["--cohort"].text;
  settle_files(cohort, given, settings.output);
  if (given.has("--rate-per")) {
    // given_number already refuses text that is not a finite number, so only the sign is checked
    // here.
    cohort.rate_per = given_number("--rate-per", given["--rate-per"].text).value;
    require(cohort.rate_per > 0.0,
            "--rate-per must be a positive number, found " + given["--rate-per"].text);
  }
  if (given.has("--by")) {
    cohort.by = by_columns(given["--by"].text);
  }
  if (given.has("--since-entry")) {
    cohort.since_entry = since_entry_cuts(given["--since-entry"].text);
  }
  cohort.sex_column = column_option(given, "--sex", cohort.sex_column);
  cohort.birth_column = column_option(given, "--birth", cohort.birth_column);
  cohort.entry_column = column_option(given, "--entry", cohort.entry_column);
  cohort.exit_column = column_option(given, "--exit", cohort.exit_column);
  cohort.cause_column = column_option(given, "--cause", cohort.cause_column);
  // Passing "--cohort" makes settle_design's message read "--cohort takes a single --smr".
  settle_design(settings, given, "--cohort");
  // settle_pooling reads settings.method, so the method must already be settled before this call.
  settle_pooling(settings, given);
}

// The raw string literal has static storage, so the returned view stays valid for the whole run.
std::string_view cohort_help_section() {
  return R"(From a cohort roster (--cohort ROSTER --rates RATES):
  --cohort ROSTER       the persons' follow-up and causes of death, one line a
                        person ("-" for standard input), a header naming sex,
                        birth, entry, exit and cause (empty: alive at exit);
                        dates ISO (1961-03-15) or decimal years (1961.2)
  --rates RATES         reference rates by sex, age, year and cause: columns
                        sex, age and year (lower bounds of the bands), cause,
                        rate
  --rate-per N          the rates are deaths per N person-years (default 1)
  --by COL,...          group by these columns of the roster
  --since-entry CUTS    also split by time since entry: 0,10,20
  --strata FILE         also write the stratified table: sex, age, year, the
                        groups, cause, person_years, O, E
  --sex COL             column of sex (default sex)
  --birth COL           column of the date of birth (default birth)
  --entry COL           column of the start of follow-up (default entry)
  --exit COL            column of the end of follow-up (default exit)
  --cause COL           column of the cause of death (default cause)
  --zalpha, --alpha, --smr, --level as for --table.
  --pool-by, --total, --trend, --scores, --compare as for --table, over the
                        output's label columns (the groups, since_entry,
                        cause); a pooled row's person_years counts each group
                        once
Output columns: the groups, cause, person_years, O, E and the figures of
--table, one row per cause and group; "all causes" last, where the rates have
it.

)";
}

} // namespace cli
