// The one kind of failure the command line reports: a message for standard error, after the
// program's name and, for input, the file and line. Thrown anywhere in the command line and
// caught by its entry, which prints it and ends with status 2.
#pragma once

#include <stdexcept>

namespace cli {

class CommandLineError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace cli
