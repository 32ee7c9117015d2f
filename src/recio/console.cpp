/*
 * Keeps the console's unit records and writes console records with carriage control: the first
 * character of each record picks the line advance written before it. connect_console decides
 * whether input and output share one record or output gets its own, and console_output_record
 * picks the one output goes through. That record's line_open flag marks a line left without its
 * end. The next record, a read or the end of the run then writes the owed end.
 */
#include "recio/console.hpp"

#include "recio/platform.hpp"

#include <array>
#include <cstddef>

namespace recio {

UnitRecord console_unit{};
UnitRecord console_output_unit{};

namespace {

bool output_is_separate = false;

// The longest line advance a console record can need ("1" after an open line).
constexpr std::size_t max_advance_length = 6;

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
    // With the line still open, '0' ends it and leaves one blank line; on a fresh line one line
    // end gives the blank line.
    return line_open ? "\r\n\r\n" : "\r\n";
  case '1':
    return "\r\n\f\r \r";
  case '+':
    return "\r";
  default:
    // Any other advance, a blank included, ends an open line and writes nothing on a fresh one.
    return line_open ? line_end : "";
  }
}

} // namespace

void connect_console(int input_handle, int output_handle) {
  const bool interactive = is_terminal(input_handle) && is_terminal(output_handle);
  // Output gets its own record when either handle is not a terminal, as with redirected input or
  // output.
  output_is_separate = !interactive;
  console_unit = make_console_record(input_handle, output_handle, interactive);
  console_output_unit = UnitRecord{};
  if (output_is_separate) {
    console_output_unit = make_console_record(-1, output_handle, false);
  }
}

bool console_output_is_separate() { return output_is_separate; }

UnitRecord &console_output_record() {
  return output_is_separate ? console_output_unit : console_unit;
}

void show_on_console(UnitRecord &record, std::string_view characters, bool first_of_record) {
  // Room for the longest advance plus a full buffer; copy cuts anything longer.
  std::array<char, max_advance_length + console_buffer_size> shown{};
  std::size_t length = 0;
  if (first_of_record) {
    // An empty record advances like one that begins with a blank.
    const char advance = characters.empty() ? ' ' : characters.front();
    const std::string_view before = line_advance(advance, record.line_open);
    length = before.copy(shown.data(), before.size());
    // The advance character itself is not shown.
    characters.remove_prefix(characters.empty() ? 0 : 1);
    record.line_open = true;
  }
  length += characters.copy(shown.data() + length, shown.size() - length);
  (void)write_all(record.output_handle, shown.data(), length);
}

void end_owed_line(UnitRecord &record) {
  if (record.line_open) {
    (void)write_all(record.output_handle, line_end);
    record.line_open = false;
  }
}

void write_owed_line_end() {
  const UnitRecord &output = console_output_record();
  if (output.line_open) {
    (void)write_all(output.output_handle, line_end);
  }
}

void write_console_text(std::string_view text) {
  (void)write_all(console_output_record().output_handle, text);
}

void settle_console_line_before_read() {
  // Only for a terminal: the user's Enter finishes the line, so the owed end is written before the
  // read and forgotten after it.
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
