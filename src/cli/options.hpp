// The command line's options (GNU style, parsed by CLI11) and the settings they give. Called by
// the command line's entry only.
#pragma once

#include "cli/reading_options.hpp"
#include "cli/record_results.hpp"
#include "cli/table_writer.hpp"

#include <string>
#include <vector>

namespace cli {

enum class Mode { help, version, table, plan };
enum class Method { exact, classic };

// What a plan asks for, from the two of --smr, --expected and --power it is given.
enum class PlanAnswer {
  expected_needed, // --smr and --power: the expected deaths E needed
  detectable_smr,  // --expected and --power: the smallest detectable SMR
  power_table,     // --expected and --smr: the power of each pair
};

struct PlanSettings {
  PlanAnswer answer = PlanAnswer::power_table;
  std::vector<double> smr;
  std::vector<double> expected;
  std::vector<double> power;
  std::string plot; // an SVG file for the power curves; empty: none
};

struct Settings {
  Mode mode = Mode::help;
  std::vector<std::string> data; // tables to read, "-" for standard input
  ReadingOptions reading;        // how to read them
  StudyDesign design;
  std::string output; // empty: standard output
  TableFormat format = TableFormat::csv;
  int digits = 6;
  Method method = Method::exact;
  PlanSettings plan;
};

// The settings the arguments ask for. Throws CommandLineError for anything invalid.
Settings parse_options(int argc, const char *const *argv);

// The texts of --help and --version.
const char *help_text();
std::string version_text();

} // namespace cli
