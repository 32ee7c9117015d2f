// The invalid lines of a run: each is reported on standard error as it is found, as
// "smrpower: FILE:LINE: message", up to a limit, after which the run stops. Owned by the batch
// table; the table reader and the record evaluation report into it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace cli {

class InputErrors {
public:
  static constexpr std::size_t limit = 20;

  explicit InputErrors(std::FILE *stream) : stream_(stream) {}

  // Prints the report. The limit-th report is followed by a last line and a CommandLineError
  // that stops the run.
  void report(const std::string &file, std::size_t line, const std::string &message);

  std::size_t count() const { return count_; }

private:
  std::FILE *stream_;
  std::size_t count_ = 0;
};

} // namespace cli
