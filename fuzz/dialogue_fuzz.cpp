// Fuzz target: the whole dialogue on a standard input of fuzzed bytes, in this process.
//
// The run ends through stop_run or a run-time report, both caught through the termination
// step. Files that the answers name are created in a scratch folder; names that lead out of it
// (absolute, or through "..") are refused by the open below, except the null device, so a
// fuzzed name can never touch a file of the machine. The dialogue's state carries over from
// one input to the next, as the values of one run carry over from record to record.
#include "fuzz_support.hpp"

#include "app/math_fault_reports.hpp"
#include "dialogue/dialogue.hpp"
#include "recio/units/console.hpp"
#include "recio/units/named_files.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

using namespace fuzz_support;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// The positive decimal exponent after a number's digits ("e6", "D+7", "+8"), or 0.
int positive_exponent(std::string_view text, std::size_t at) {
  if (at < text.size() && is_exponent_letter(text[at])) {
    ++at;
  }
  if (at < text.size() && text[at] == '-') {
    return 0;
  }
  if (at < text.size() && text[at] == '+') {
    ++at;
  }
  int exponent = 0;
  for (; at < text.size() && is_digit(text[at]) && exponent < 100; ++at) {
    exponent = exponent * 10 + (text[at] - '0');
  }
  return exponent;
}

// The exact p-value takes time in proportion to the observed count, up to about 10^9: a run
// with such counts is correct but takes seconds, and the values of one input stay for the
// next. Inputs that may hold a number of a million or more (its digits and points, plus its
// positive exponent, seven or more) are passed over, so that the fuzzing covers many more
// runs; the free-format target covers those numbers.
bool holds_only_small_numbers(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    while (at < text.size() && (is_digit(text[at]) || text[at] == '.')) {
      ++at;
    }
    if (at == start) {
      ++at;
      continue;
    }
    if (static_cast<int>(at - start) + positive_exponent(text, at) >= 7) {
      return false;
    }
  }
  return true;
}

bool stays_in_scratch_folder(const char *path) {
  return std::strcmp(path, "/dev/null") == 0 ||
         (path[0] != '/' && std::strstr(path, "..") == nullptr);
}

} // namespace

// Every open of this process goes through here.
extern "C" int open(const char *path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (!stays_in_scratch_folder(path)) {
    errno = EACCES;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  start_fuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const char *const arguments[] = {"smrpower", nullptr};
  if (!holds_only_small_numbers(as_text(data, size))) {
    return -1; // not kept in the corpus
  }
  const int input = descriptor_reading(as_text(data, size));
  recio::connect_console(input, null_descriptor());
  recio::set_command_line(1, arguments);
  try {
    app::report_math_fault(dialogue::run_dialogue());
  } catch (const RunEnded &) {
  }
  end_run_in_process();
  ::close(input);
  return 0;
}
