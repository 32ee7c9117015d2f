/*
 * Builds run-time error reports on standard error and owns the exit path they leave through. A
 * report is written piece by piece: the step set by set_before_report_step runs first, then a line
 * end, the F or M number, the statement word with the shown unit name, and the message line.
 * report_runtime_error then calls exit_run. exit_run first calls any termination step, then
 * std::exit, or std::_Exit when the exit path is already running.
 */
#include "recio/run/runtime_error.hpp"

#include "recio/units/unit_record.hpp"
#include "system/transfers.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace recio {

// A step run before std::exit, for test and fuzz programs that must stay in their process:
// set through tests/support/termination_step.hpp, never by the program itself.
using TerminationStep = void (*)(int status);
TerminationStep set_termination_step(TerminationStep step);

namespace {

TerminationStep termination_step = nullptr;
BeforeReportStep before_report_step = nullptr;
// Set on the first exit_run; any later call, such as one from end_of_run, skips the exit handlers.
bool exit_path_entered = false;

struct NumberedText {
  int number;
  std::string_view text;
};

// Looked up by number in io_error_message; a number absent here gives an empty message.
constexpr std::array io_messages{
    NumberedText{error_number::invalid_layout, "invalid layout"},
    NumberedText{error_number::repeat_count_too_large, "repeat count too large"},
    NumberedText{error_number::repeat_count_not_integer, "repeat count not an integer"},
    NumberedText{error_number::value_beyond_double, "real value too large"},
    NumberedText{error_number::not_a_number, "invalid real"},
    NumberedText{error_number::value_beyond_float, "real value out of range"},
    NumberedText{error_number::line_too_long, "input line too long"},
    NumberedText{error_number::invalid_file_name, "invalid file name"},
    NumberedText{error_number::file_connected_elsewhere, "file already connected to another unit"},
    NumberedText{error_number::access_denied, "access denied"},
    NumberedText{error_number::file_exists, "file already exists"},
    NumberedText{error_number::file_not_found, "file not found"},
    NumberedText{error_number::too_many_open_files, "too many open files"},
    NumberedText{error_number::unit_table_full, "too many units connected"},
    NumberedText{error_number::open_failed, "cannot open file"},
    NumberedText{error_number::write_access_denied, "access denied or file locked"},
    NumberedText{error_number::disk_full, "disk full"},
    NumberedText{error_number::write_failed, "write to file failed"},
    NumberedText{error_number::request_failed, "read from file failed"},
    NumberedText{error_number::end_of_file, "end of file encountered"},
    NumberedText{error_number::repeat_count_zero, "zero repeat count"},
    NumberedText{error_number::repeat_count_twice, "more than one repeat count in a value"},
    NumberedText{error_number::text_where_real_expected,
                 "character or complex value where a real is expected"},
    NumberedText{error_number::no_memory, "out of memory"},
};

std::string_view kind_text(StatementKind kind) {
  switch (kind) {
  case StatementKind::close:
    return ": CLOSE(";
  case StatementKind::write:
    return ": WRITE(";
  case StatementKind::open:
    return ": OPEN(";
  case StatementKind::read:
    return ": READ(";
  case StatementKind::math:
    // A math report names no unit, so its message follows on the next line directly.
    return ": MATH\r\n- ";
  case StatementKind::none:
    break;
  }
  // Used for none: the message starts on its own line with no statement word.
  return "\r\n- ";
}

bool names_a_unit(StatementKind kind) {
  return kind != StatementKind::math && kind != StatementKind::none;
}

// The report goes out in pieces; a failure to write standard error changes nothing.
void put_error_text(std::string_view text) { (void)sys::write_all(STDERR_FILENO, text); }

bool is_control_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Below 32 or delete; bytes of 128 and above are shown as they are.
  return byte < 32 || byte == 127;
}

// The name as the report shows it: at most max_name_length characters, each control character
// as "^" and a letter (^J for a line feed, ^[ for escape, ^? for delete), so that a name can
// neither break the report's lines nor send the terminal a command.
void put_shown_name(std::string_view name) {
  name = name.substr(0, max_name_length);
  // Each character takes at most two places, so twice the cut length always fits.
  std::array<char, 2 * max_name_length> shown{};
  std::size_t length = 0;
  for (const char c : name) {
    if (is_control_character(c)) {
      shown[length++] = '^';
      // Flipping bit 0x40 maps a control byte to its letter: 10 becomes J, 27 becomes [, 127
      // becomes ?.
      shown[length++] = static_cast<char>(static_cast<unsigned char>(c) ^ 0x40);
    } else {
      shown[length++] = c;
    }
  }
  put_error_text({shown.data(), length});
}

} // namespace

void write_runtime_error_report(int number, StatementKind kind, std::string_view unit_name,
                                std::string_view message) {
  std::array<char, 8> prefix{};
  const char letter = kind == StatementKind::math ? 'M' : 'F';
  // The remainder keeps the number to four digits for the eight-byte buffer: 16416 becomes 6416,
  // shown as F6416 for a read.
  std::snprintf(prefix.data(), prefix.size(), "%c%04d", letter, number % 10000);
  // Runs before anything is written, so held console output goes out ahead of the report.
  if (before_report_step != nullptr) {
    before_report_step();
  }
  put_error_text(line_end);
  put_error_text("run-time error ");
  put_error_text(prefix.data());
  put_error_text(kind_text(kind));
  if (names_a_unit(kind)) {
    put_shown_name(unit_name);
    // With an empty message the closing parenthesis ends the line, and no "- " line is opened.
    put_error_text(message.empty() ? ")\r\n" : ")\r\n- ");
  }
  put_error_text(message);
  put_error_text(line_end);
}

void report_runtime_error(int number, StatementKind kind, std::string_view unit_name,
                          std::string_view message) {
  write_runtime_error_report(number, kind, unit_name, message);
  // Status 1 through exit_run, so end_of_run still runs unless the exit path is already under way.
  exit_run(1);
}

std::string_view io_error_message(int number) {
  for (const auto &entry : io_messages) {
    if (entry.number == number) {
      return entry.text;
    }
  }
  // Callers then get a report without a message line.
  return "";
}

void write_io_error_report(int number, StatementKind kind, std::string_view unit_name) {
  write_runtime_error_report(number, kind, unit_name, io_error_message(number));
}

void report_io_error(int number, StatementKind kind, std::string_view unit_name) {
  report_runtime_error(number, kind, unit_name, io_error_message(number));
}

TerminationStep set_termination_step(TerminationStep step) {
  const TerminationStep previous = termination_step;
  termination_step = step;
  // Returning the previous step lets a caller put it back afterwards.
  return previous;
}

void set_before_report_step(BeforeReportStep step) { before_report_step = step; }

void exit_run(int status) {
  if (termination_step != nullptr) {
    // If the step returns, the run still leaves through std::exit or std::_Exit.
    termination_step(status);
  }
  if (exit_path_entered) {
    // std::_Exit runs no atexit handlers, so end_of_run is not entered twice.
    std::_Exit(status);
  }
  exit_path_entered = true;
  std::exit(status);
}

} // namespace recio
