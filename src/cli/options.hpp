// The command line's options (GNU style, parsed by CLI11) and the settings they give. Called by
// the command line's entry only.
#pragma once

#include "cli/record_results.hpp"
#include "cli/table_writer.hpp"

#include <string>
#include <vector>

namespace cli {

enum class Mode { help, version, table };
enum class Method { exact, classic };

struct Settings {
  Mode mode = Mode::help;
  std::vector<std::string> data; // tables to read, "-" for standard input
  StudyDesign design;
  std::string output; // empty: standard output
  TableFormat format = TableFormat::csv;
  int digits = 6;
  Method method = Method::exact;
};

// The settings the arguments ask for. Throws CommandLineError for anything invalid.
Settings parse_options(int argc, const char *const *argv);

// The texts of --help and --version.
const char *help_text();
std::string version_text();

} // namespace cli
