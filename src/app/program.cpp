/*
 * Chooses the front end by the first argument. The command line returns its status, while the
 * dialogue starts the record runtime and ends inside report_math_fault, which never returns.
 */
#include "app/program.hpp"

#include "app/math_fault_reports.hpp"
#include "cli/command_line.hpp"
#include "dialogue/dialogue.hpp"
#include "recio/run/end_of_run.hpp"
#include "recio/units/named_files.hpp"

namespace app {

int run_program(int argc, char **argv) {
  if (cli::wants_command_line(argc, argv)) {
    return cli::run_command_line(argc, argv);
  }
  recio::set_command_line(argc, argv);
  recio::runtime_startup();
  report_math_fault(dialogue::run_dialogue());
}

} // namespace app
