// Fuzz target: free-format reading of numbers and records, and the A editing of answers, from
// the three line sources: a data file on a unit, the console from a pipe or file, and the
// console as a terminal (a pseudo-terminal in canonical mode, each request one typed line).
//
// Input: one selector byte, then the bytes the source holds. Every read must end either with
// its values, with the end of its input, or with a run-time report; a number converted without
// a report is finite and within the 32-bit range.
#include "fuzz_support.hpp"

#include "numbers/free_format_number.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"
#include "recio/units/console.hpp"
#include "recio/units/named_files.hpp"
#include "recio/units/units.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <termios.h>
#include <unistd.h>

using namespace fuzz_support;

namespace {

constexpr int data_unit = 15;
constexpr int most_reads = 2000;
// A terminal holds at most one 4095-byte line in its queue; keep well inside it.
constexpr std::size_t longest_terminal_input = 2048;

enum class Source { data_file, piped_console, terminal };

struct Terminal {
  int controller = -1;
  int device = -1;
};

Terminal terminal;

// Canonical input with no echo, no signals and no translation: each read of the device is one
// line up to its line feed, and Ctrl-D alone is the end key; erase and kill characters are off.
void open_terminal() {
  terminal.controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(terminal.controller >= 0 && ::grantpt(terminal.controller) == 0 &&
            ::unlockpt(terminal.controller) == 0,
        "pseudo-terminal");
  terminal.device = ::open(::ptsname(terminal.controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
  check(terminal.device >= 0, "terminal device");
  termios settings{};
  ::tcgetattr(terminal.device, &settings);
  settings.c_iflag = 0;
  settings.c_oflag = 0;
  settings.c_lflag = ICANON;
  for (cc_t &c : settings.c_cc) {
    c = 0;
  }
  settings.c_cc[VEOF] = 4;
  settings.c_cc[VMIN] = 1;
  ::tcsetattr(terminal.device, TCSANOW, &settings);
  ::fcntl(terminal.controller, F_SETFL, O_NONBLOCK);
}

void drain_terminal_output() {
  std::array<char, 4096> chunk{};
  while (::read(terminal.controller, chunk.data(), chunk.size()) > 0) {
  }
}

// The bytes typed, then the end key twice: the first ends a last line without its line feed,
// the second is the end of the input.
bool type_on_terminal(std::string_view bytes) {
  if (bytes.size() > longest_terminal_input) {
    return false;
  }
  ::tcflush(terminal.device, TCIOFLUSH);
  drain_terminal_output();
  const std::string typed = std::string(bytes) + "\x04\x04";
  return ::write(terminal.controller, typed.data(), typed.size()) ==
         static_cast<ssize_t>(typed.size());
}

void check_number(std::string_view text) {
  const numbers::ConvertedNumber number = numbers::convert_free_format_real(text.substr(0, 600));
  if (number.status == numbers::NumberStatus::ok) {
    check(std::isfinite(number.value) &&
              std::fabs(number.value) <= std::numeric_limits<float>::max(),
          "converted number out of range");
  }
}

// Reads records until the input ends or a report ends the run: pairs or four values, and on the
// console every third read an answer by "(a40)".
void read_records(int unit, bool four_items, bool with_answers) {
  std::array<float, 4> values{};
  const std::array<float *, 4> items{&values[0], &values[1], &values[2], &values[3]};
  const std::span<float *const> wanted(items.data(), four_items ? 4 : 2);
  const auto at_end =
      unit == data_unit ? recio::AtEndOfFile::return_status : recio::AtEndOfFile::end_the_run;
  std::array<char, 40> answer{};
  for (int read = 0; read < most_reads; ++read) {
    if (with_answers && unit != data_unit && read % 3 == 2) {
      recio::read_edited(unit, "(a40)", answer);
      continue;
    }
    if (recio::read_free(unit, wanted, at_end) == recio::end_of_file_status) {
      return;
    }
    for (const float value : values) {
      check(!std::isnan(value), "a read gave NaN");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  start_fuzzing();
  open_terminal();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const std::string_view bytes = as_text(data + 1, size - 1);
  check_number(bytes);
  const auto source = static_cast<Source>(selector % 3);
  int input = -1;
  int unit = recio::console_unit_number;
  switch (source) {
  case Source::data_file:
    write_scratch_file("data.txt", bytes);
    break;
  case Source::piped_console:
    input = descriptor_reading(bytes);
    recio::connect_console(input, null_descriptor());
    break;
  case Source::terminal:
    if (!type_on_terminal(bytes)) {
      return 0;
    }
    recio::connect_console(terminal.device, terminal.device);
    break;
  }
  try {
    if (source == Source::data_file) {
      recio::open_unit(data_unit, "data.txt", recio::OpenStatus::old);
      unit = data_unit;
    }
    read_records(unit, (selector & 4) != 0, (selector & 8) != 0);
  } catch (const RunEnded &) {
  }
  end_run_in_process();
  if (input >= 0) {
    ::close(input);
  }
  return 0;
}
