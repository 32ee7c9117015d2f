/*
 * Writes each invalid-line report as FILE:LINE: message, counts it and ends the run at the limit.
 */
#include "cli/tables/errors/input_errors.hpp"

#include "cli/command_line_error.hpp"
#include "cli/tables/errors/error_line.hpp"

namespace cli {

void InputErrors::report(const std::string &file, std::size_t line, const std::string &message) {
  write_error_line(stream_, file + ":" + std::to_string(line) + ": " + message);
  // The count rises after the line is written, so the limit-th report is still printed before the
  // throw.
  ++count_;
  if (count_ == limit) {
    throw CommandLineError("stopped after " + std::to_string(limit) + " invalid lines");
  }
}

} // namespace cli
