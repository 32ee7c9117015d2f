// The characters of input lines, as the reads take them from a unit's buffer.
//
// A line of the console is the bytes up to its line feed; a carriage return ends the line's data
// (what stands between it and the line feed is passed over unread). In a file a carriage return
// ends the line itself, together with a line feed right after it. Bytes come from requests to
// the unit's handle with no translation: at most 132 bytes a request on the console, 1024 for a
// file.
//
// The three arrangements differ in where a line ends and in the console's end-of-input line:
// - a terminal: each request is one typed line; a request that comes back without a line feed
//   (the end key pressed inside a line) gets one; a line of more than 130 characters ends the
//   run; a line whose last character is Ctrl-Z ends the input.
// - the console from a pipe or a file: a line ends only at its line feed or at the end of the
//   input; each line is gathered whole before its first character is taken, so that a line
//   whose last character is Ctrl-Z ends the input without being read. A line longer than the
//   buffer is read ahead to its end first, the bytes past the buffer set aside in a spill file
//   in memory, so the rule holds whatever the line's length.
// - a file unit: a line ends at its line feed, at a carriage return (with the line feed that
//   follows it, if any) or at the end of the input; Ctrl-Z is an ordinary character.
// In each, a last line without its line feed gets one at the end of the input.
//
// A line source may also take a file's bytes from requests of its own (ByteRequests) in place
// of the unit's handle: the look-ahead scan reads a data file that way, with the very line
// discipline of the unit's own reads.
//
// Owns the line discipline of every read and the choice of the record a read uses
// (input_record). Called by read_edited, read_free, console_answer and the look-ahead scan.
#pragma once

#include "recio/input/line_rest.hpp"
#include "recio/units/unit_record.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace recio {

// What LineSource::peek finds besides a byte of the line's data.
inline constexpr int line_end_mark = -1;
inline constexpr int end_of_input_mark = -2;

// Ends the run with the report of a failed read of the named unit.
[[noreturn]] void fail_read(int number, std::string_view unit_name);

// The record a read of this unit takes its lines from: console_unit for console_unit_number
// and for units connected to the console device. A unit that is not connected ends the run
// with a READ report.
UnitRecord &input_record(int unit);

// Where a line source of a file takes its bytes from, when not from its unit's handle.
class ByteRequests {
public:
  // Up to `size` bytes into `into`; 0 at the end of the input. A request that fails ends the
  // input there.
  virtual std::size_t request(char *into, std::size_t size) = 0;

protected:
  ~ByteRequests() = default;
};

class LineSource {
public:
  // announce_finished_lines: tell the console output when a line of the console is finished
  // (record reads do; the file-name answer does not).
  LineSource(UnitRecord &unit, bool announce_finished_lines);
  // The lines of a file whose bytes come from `requests`, kept in `lines` (a record of the
  // caller's own, not a connected unit's); nothing is written to the console meanwhile.
  LineSource(UnitRecord &lines, ByteRequests &requests);

  // The next byte of the line's data (0 to 255), line_end_mark at the line's carriage return
  // or line feed, or end_of_input_mark. Makes a request when the buffer is used up.
  int peek() {
    if (byte_at_hand()) {
      return byte_class(unit_.buffer[position()]);
    }
    return peek_after_request();
  }
  // Passes the byte that peek returned; not for a line end.
  void take() { ++unit_.read_position; }
  // Passes the rest of the line and its line feed. False if the input ends first.
  bool finish_line();
  // Copies the characters up to the line end (left unread) into `into`, as many as it holds,
  // and tells in `rest` how many, and whether one that did not fit is not a blank. False if the
  // input ends first.
  bool copy_line_data(std::span<char> into, LineRest &rest);

  // Before a record read takes its first character: the console output writes the line end
  // it owes, if the console is a terminal.
  void settle_console_output();

  bool is_console() const { return console_; }
  std::string_view unit_name() const { return unit_.name(); }

private:
  // A byte of the buffer that can be taken as it stands: in a file or on a terminal, until the
  // buffer is used up; the console from a pipe looks at the start of each line first.
  bool byte_at_hand() const {
    return !(console_ && !terminal_) && !unit_.at_end && position() < fill();
  }
  static int byte_class(char c) {
    return c == '\r' || c == '\n' ? line_end_mark : static_cast<unsigned char>(c);
  }
  int peek_after_request();
  bool ensure_byte();
  bool request_file_block();
  bool request_terminal_line();
  bool ensure_piped_console_byte();
  bool gather_piped_line();
  bool continue_long_piped_line();
  bool at_piped_line_start() const;
  void move_line_to_front();
  std::size_t find_line_feed(std::size_t from) const;
  bool line_ends_in_ctrl_z(std::size_t start, std::size_t line_feed) const;
  bool long_line_ends_in_ctrl_z();
  void pass_line_feed_after_carriage_return();
  bool end_input();
  std::size_t request_size() const;
  std::size_t request(std::size_t at, std::size_t size);
  std::size_t request_input(char *into, std::size_t size);
  std::size_t read_spill(char *into, std::size_t size, std::int64_t offset);
  void set_aside(const char *bytes, std::size_t size);
  static int spill_file();

  std::size_t fill() const { return static_cast<std::size_t>(unit_.buffer_fill); }
  std::size_t position() const { return static_cast<std::size_t>(unit_.read_position); }
  void set_fill(std::size_t value) { unit_.buffer_fill = static_cast<std::int32_t>(value); }
  void set_position(std::size_t value) { unit_.read_position = static_cast<std::int32_t>(value); }

  UnitRecord &unit_;
  ByteRequests *requests_ = nullptr; // nullptr: the unit's own handle
  bool console_;
  bool terminal_;
  bool announce_;
};

} // namespace recio
