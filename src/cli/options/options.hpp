// The command line's options (GNU style, parsed by CLI11) and the settings they give. Called by
// the command line's entry only.
#pragma once

#include "analysis/record_results.hpp"
#include "cli/options/reading_options.hpp"
#include "cli/tables/table_writer.hpp"

#include <string>
#include <vector>

namespace cli {

enum class Mode { help, version, table, plan, cohort };
enum class Method { exact, classic };
// The name of the ratio: SMR for deaths, SIR for the incidence of cancer (the same arithmetic).
enum class Measure { smr, sir };

// What a plan asks for, from the two of --smr, --expected and --power it is given.
enum class PlanAnswer {
  expected_needed, // --smr and --power: the expected deaths E needed
  detectable_smr,  // --expected and --power: the smallest detectable SMR
  power_table,     // --expected and --smr: the power of each pair
};

// A number as an option gives it: its value, and its text to show it unrounded.
struct GivenNumber {
  double value = 0.0;
  std::string text;
};

struct PlanSettings {
  PlanAnswer answer = PlanAnswer::power_table;
  std::vector<GivenNumber> smr;
  std::vector<GivenNumber> expected;
  std::vector<GivenNumber> power;
  std::string plot;        // an SVG or PNG file for the power curves; empty: none
  bool log_e = false;      // the plot's E on a logarithmic scale
  bool exact_safe = false; // E_exact_safe beside E_exact
};

// How the rows are pooled, tested and compared (a table's records, or a cohort's rows): the
// columns named by their names in the output.
enum class ScoreOrigin {
  numbers, // the --trend column's numbers
  order,   // 1, 2, ... in order of appearance of its values
};
struct PoolSettings {
  std::vector<std::string> by; // --pool-by: rows that share these columns are pooled
  bool total = false;          // --total: one row pooled over all
  std::string trend;           // --trend: the column of the ordered categories; empty: none
  ScoreOrigin scores = ScoreOrigin::numbers;
  std::string compare; // --compare: the column whose two levels are compared; empty: none

  bool pools() const { return !by.empty() || total || !trend.empty() || !compare.empty(); }
};

// What --cohort reads: the roster and its columns, the rates, and how the person-years are split
// and written.
struct CohortSettings {
  std::string roster;              // "-" for standard input
  std::string rates;               // the reference rates
  double rate_per = 1.0;           // --rate-per: the rates are deaths per this many person-years
  std::vector<std::string> by;     // --by: the roster's columns of fixed covariates
  std::vector<double> since_entry; // --since-entry: the bands' lower bounds; empty: not split
  std::string strata;              // --strata FILE: the stratified table; empty: none
  std::string sex_column = "sex";  // the roster's columns, as --sex, --birth, ... name them
  std::string birth_column = "birth";
  std::string entry_column = "entry";
  std::string exit_column = "exit";
  std::string cause_column = "cause";
};

struct Settings {
  Mode mode = Mode::help;
  std::vector<std::string> data; // tables to read, "-" for standard input
  ReadingOptions reading;        // how to read them
  analysis::StudyDesign design;
  std::string output; // empty: standard output
  TableFormat format = TableFormat::csv;
  NumberStyle numbers; // --digits or --decimals
  Method method = Method::exact;
  Measure measure = Measure::smr;
  PoolSettings pool; // --pool-by, --total, --trend, --compare
  PlanSettings plan;
  CohortSettings cohort;
  std::vector<std::string> warnings; // for standard error, each after "smrpower: warning: "
};

// The settings the arguments ask for. Throws CommandLineError for anything invalid.
Settings parse_options(int argc, const char *const *argv);

// The texts of --help and --version.
const char *help_text();
std::string version_text();

} // namespace cli
