#include "cli/command_line.hpp"

#include "cli/batch_table.hpp"
#include "cli/command_line_error.hpp"
#include "cli/error_line.hpp"
#include "cli/options.hpp"
#include "cli/plan_mode.hpp"

#include <cstdio>
#include <string_view>

namespace cli {
namespace {

constexpr int error_status = 2;

int print_to_stdout(const std::string &text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fputs("smrpower: cannot write to standard output\n", stderr);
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
  }
  return error_status;
}

} // namespace

bool wants_command_line(int argc, const char *const *argv) {
  if (argc < 2) {
    return false;
  }
  const std::string_view first = argv[1];
  return first.starts_with("--") || first == "-h";
}

int run_command_line(int argc, const char *const *argv) {
  try {
    return run_mode(parse_options(argc, argv));
  } catch (const CommandLineError &error) {
    std::fflush(stdout);
    write_error_line(stderr, error.what());
    return error_status;
  }
}

} // namespace cli
