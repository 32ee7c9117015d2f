/*
 * Prints each invalid input line as file:line: message, counting them, and throws CommandLineError
 * once the count reaches the limit.
 */
#include "cli/input_errors.hpp"

#include "cli/command_line_error.hpp"

namespace cli {

void InputErrors::report(const std::string &file, std::size_t line, const std::string &message) {
  std::fprintf(stream_, "smrpower: %s:%zu: %s\n", file.c_str(), line, message.c_str());
  ++count_;
  if (count_ == limit) {
    throw CommandLineError("stopped after " + std::to_string(limit) + " invalid lines");
  }
}

} // namespace cli
