// smrpower: power of cohort studies by the square-root transformation, with exact Poisson
// confidence limits and p-values for the observed SMR. An option as the first argument starts
// the command line; anything else, the dialogue.
#include "app/math_fault_reports.hpp"
#include "cli/command_line.hpp"
#include "dialogue/dialogue.hpp"
#include "recio/end_of_run.hpp"
#include "recio/named_files.hpp"

int main(int argc, char **argv) {
  if (cli::wants_command_line(argc, argv)) {
    return cli::run_command_line(argc, argv);
  }
  recio::set_command_line(argc, argv);
  recio::runtime_startup();
  app::report_math_fault(dialogue::run_dialogue());
}
