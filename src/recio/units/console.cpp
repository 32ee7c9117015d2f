#include "recio/units/console.hpp"

#include "recio/run/runtime_error.hpp"
#include "recio/run/write_failure.hpp"
#include "recio/units/unit_table.hpp"
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace recio {

UnitRecord console_unit{};
UnitRecord console_output_unit{};

namespace {

bool output_is_separate = false;

// The longest line advance a console record can need ("1" after an open line).
constexpr std::size_t max_advance_length = 6;

// Console output held while standard output is not a terminal. The interrupt handler reads
// held_fill and handing_over, so they change only after the bytes they describe.
constexpr std::size_t held_capacity = 64 * 1024;
std::array<char, held_capacity> held{};
volatile std::sig_atomic_t held_fill = 0;
volatile std::sig_atomic_t handing_over = 0;
bool holding = false;
int held_handle = -1;
// A console write has failed, or its reader has gone: later console output is dropped.
bool output_lost = false;

UnitRecord make_console_record(int input_handle, int output_handle, bool interactive) {
  UnitRecord record{};
  record.set_name("CON");
  record.handle = input_handle;
  record.output_handle = output_handle;
  record.kind = UnitKind::console;
  record.buffer_capacity = console_buffer_size;
  record.interactive = interactive;
  return record;
}

// What is written before a console record, by its advance character and whether the line of
// the previous record is still open.
std::string_view line_advance(char advance, bool line_open) {
  switch (advance) {
  case '0':
    return line_open ? "\r\n\r\n" : "\r\n";
  case '1':
    return "\r\n\f\r \r";
  case '+':
    return "\r";
  default:
    return line_open ? line_end : "";
  }
}

std::size_t held_size() { return static_cast<std::size_t>(held_fill); }

// Writes the held bytes; returns 0 or the errno of the failure. They leave the buffer either
// way, so that a failure is not met again.
int write_held_output() {
  handing_over = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const int error = sys::write_all(held_handle, held.data(), held_size());
  held_fill = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  handing_over = 0;
  return error;
}

// Records a failed console write. Returns the report number, or 0 when nothing is reported:
// no failure, or a reader that has gone away.
int console_failure_number(int error) {
  if (error == 0) {
    return 0;
  }
  output_lost = true;
  held_fill = 0;
  return error == EPIPE ? 0 : write_failure_number(error);
}

void end_run_on_failure(int error) {
  if (const int number = console_failure_number(error); number != 0) {
    report_io_error(number, StatementKind::write, console_output_record().name());
  }
}

// The held output is about to begin: each file notes how far its rows have come.
void mark_file_rows() {
  for_each_connected_unit([](int, UnitRecord &unit) {
    unit.record_end_at_console_mark = unit.record_end;
    unit.position_at_console_mark = unit.position;
    return true;
  });
}

void hold(std::string_view bytes) {
  if (held_size() == 0) {
    mark_file_rows();
  }
  while (!bytes.empty() && !output_lost) {
    if (held_size() == held.size()) {
      hand_over_console_output();
      continue;
    }
    const std::size_t stored = bytes.copy(held.data() + held_size(), held.size() - held_size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    held_fill = static_cast<std::sig_atomic_t>(held_size() + stored);
    bytes.remove_prefix(stored);
  }
}

// Every write to a console record's output handle. The console output's own failures end the
// run; a device's (ERR, NUL) are ignored, after the held console output so that the two
// streams keep their order.
void put(int handle, std::string_view bytes) {
  if (handle == console_output_record().output_handle) {
    if (output_lost) {
      return;
    }
    if (holding && handle == held_handle) {
      hold(bytes);
      return;
    }
    end_run_on_failure(sys::write_all(handle, bytes));
    return;
  }
  hand_over_console_output();
  (void)sys::write_all(handle, bytes);
}

} // namespace

void connect_console(int input_handle, int output_handle) {
  const bool interactive =
      sys::calls().is_terminal(input_handle) == 1 && sys::calls().is_terminal(output_handle) == 1;
  output_is_separate = !interactive;
  console_unit = make_console_record(input_handle, output_handle, interactive);
  console_output_unit = UnitRecord{};
  if (output_is_separate) {
    console_output_unit = make_console_record(-1, output_handle, false);
  }
  holding = false;
  held_fill = 0;
  output_lost = false;
}

bool console_output_is_separate() { return output_is_separate; }

UnitRecord &console_output_record() {
  return output_is_separate ? console_output_unit : console_unit;
}

void hold_console_output() {
  held_handle = console_output_record().output_handle;
  holding = true;
}

void hand_over_console_output() {
  if (holding && held_size() > 0 && !output_lost) {
    end_run_on_failure(write_held_output());
  }
}

void hand_over_console_output_before_report() {
  if (holding && held_size() > 0 && !output_lost) {
    if (const int number = console_failure_number(write_held_output()); number != 0) {
      write_io_error_report(number, StatementKind::write, console_output_record().name());
    }
  }
}

bool console_hand_over_in_progress() { return handing_over != 0; }

void hand_over_console_output_in_interrupt() {
  if (!holding || handing_over != 0 || output_lost) {
    return;
  }
  std::size_t done = 0;
  const std::size_t size = held_size();
  while (done < size) {
    if (sys::calls().wait_ready(held_handle, sys::Readiness::writable, 0) != 1) {
      return; // nobody takes it now: the run ends without it
    }
    // A pipe that is ready takes at least PIPE_BUF bytes without waiting.
    const std::size_t piece = std::min<std::size_t>(size - done, PIPE_BUF);
    const ssize_t written = sys::calls().write(held_handle, held.data() + done, piece);
    if (written <= 0) {
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

void show_on_console(UnitRecord &record, std::string_view characters, bool first_of_record) {
  std::array<char, max_advance_length + console_buffer_size> shown; // the first length count
  std::size_t length = 0;
  if (first_of_record) {
    const char advance = characters.empty() ? ' ' : characters.front();
    const std::string_view before = line_advance(advance, record.line_open);
    length = before.copy(shown.data(), before.size());
    characters.remove_prefix(characters.empty() ? 0 : 1);
    record.line_open = true;
  }
  length += characters.copy(shown.data() + length, shown.size() - length);
  put(record.output_handle, {shown.data(), length});
}

void end_owed_line(UnitRecord &record) {
  if (record.line_open) {
    put(record.output_handle, line_end);
    record.line_open = false;
  }
}

void write_owed_line_end() {
  const UnitRecord &output = console_output_record();
  if (output.line_open) {
    put(output.output_handle, line_end);
  }
}

void write_console_text(std::string_view text) { put(console_output_record().output_handle, text); }

void settle_console_line_before_read() {
  hand_over_console_output();
  if (console_unit.interactive) {
    write_owed_line_end();
  }
}

void console_line_finished_by_read() {
  if (console_unit.interactive) {
    console_output_record().line_open = false;
  }
}

} // namespace recio
