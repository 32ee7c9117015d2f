/*
 * The command line's entry installs interrupt handlers that remove temporary files, parses the
 * options, prints their warnings and runs the chosen mode. Every exception that escapes becomes
 * one error line and status 2.
 */
#include "cli/command_line.hpp"

#include "cli/command_line_error.hpp"
#include "cli/files/temporary_files.hpp"
#include "cli/modes/batch_table.hpp"
#include "cli/modes/cohort_mode.hpp"
#include "cli/modes/plan_mode.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/errors/error_line.hpp"
#include "signals/interrupts.hpp"
#include "system/transfers.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <unistd.h>

namespace cli {
namespace {

constexpr int error_status = 2;

// A failed write, e.g. into a closed pipe, gives status 2 rather than a silent success.
int print_to_stdout(const std::string &text) {
  if (sys::write_all(STDOUT_FILENO, text) != 0) {
    write_error_line(stderr, "cannot write to standard output");
    return error_status;
  }
  return 0;
}

int run_mode(const Settings &settings) {
  switch (settings.mode) {
  case Mode::help:
    return print_to_stdout(help_text());
  case Mode::version:
    return print_to_stdout(version_text());
  case Mode::table:
    return run_batch_table(settings);
  case Mode::plan:
    return run_plan(settings);
  case Mode::cohort:
    return run_cohort(settings);
  }
  // Reached only for a mode value outside the enumerators.
  return error_status;
}

int report_error(const char *message) {
  // Output already buffered comes out before the error line.
  std::fflush(stdout);
  write_error_line(stderr, message);
  return error_status;
}

} // namespace

bool wants_command_line(int argc, const char *const *argv) {
  if (argc < 2) {
    return false;
  }
  const std::string_view first = argv[1];
  // "-h" is the only single-dash form; "-v" or a plain word goes to the dialogue.
  return first.starts_with("--") || first == "-h";
}

// Any failure ends the run with one line and status 2; unwinding the stack removes the
// temporary files, as a terminating signal's action does.
int run_command_line(int argc, const char *const *argv) {
  signals::install_interrupt_handlers(&remove_temporary_files);
  try {
    const Settings settings = parse_options(argc, argv);
    for (const auto &warning : settings.warnings) {
      std::fprintf(stderr, "smrpower: warning: %s\n", warning.c_str());
    }
    return run_mode(settings);
  } catch (const CommandLineError &error) {
    return report_error(error.what());
  } catch (const std::bad_alloc &) {
    return report_error("out of memory");
  } catch (const std::exception &error) {
    return report_error(error.what());
  }
}

} // namespace cli
