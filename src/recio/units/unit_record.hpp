// The state of one unit: a console record, or a unit number's connected file or device.
//
// Owns UnitRecord, a plain record of the record I/O layer. The console module makes the two console
// records, named files fill a record when they connect a unit, the output editor and the reads move
// its buffer and flags, and units.cpp hands its output over and closes it. Only recio uses it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace recio {

// Every line the program writes, on the console, in files and in reports, ends with CR LF.
inline constexpr std::string_view line_end = "\r\n";

inline constexpr std::size_t file_buffer_size = 1024;
inline constexpr std::size_t console_buffer_size = 132;
inline constexpr std::size_t max_name_length = 259;

// console: the console and devices, shown with line advances; text_file: a file of records.
enum class UnitKind { console, text_file };
enum class UnitAccess { read_write, read_only, write_only };

struct UnitRecord {
  std::array<char, max_name_length> name_text{};
  std::size_t name_length = 0;
  int handle = -1;        // read from this handle (and write to it, for a file)
  int output_handle = -1; // a console record writes here
  UnitKind kind = UnitKind::text_file;
  UnitAccess access = UnitAccess::read_write;
  // A device named CON or USER: its writes and reads go through the console records.
  bool is_console_device = false;
  std::array<char, file_buffer_size> buffer{};
  std::size_t buffer_capacity = file_buffer_size;
  std::int32_t buffer_fill = 0;
  // Files in writing mode: the buffer's bytes up to the end of its last whole record; the
  // interrupt handler hands over no more than these.
  std::int32_t record_end = 0;
  std::int32_t read_position = 0;
  std::int64_t position = 0; // byte offset in the file of the buffer's start
  // Files in writing mode: where the last whole record handed over ends, the point a failed
  // write cuts the file back to.
  std::int64_t whole_records_end = 0;
  // Files in writing mode: record_end and position when the console output now held began,
  // so that a console reader gone away does not leave the file rows its console never showed.
  std::int32_t record_end_at_console_mark = 0;
  std::int64_t position_at_console_mark = -1;
  bool line_open = false;   // console records: a shown record's line end is still owed
  bool writing = false;     // files: cut at the current position; the buffer may hold output
  bool at_end = false;      // the end of the input has been met
  bool interactive = false; // console records: standard input and output are both terminals
  // The console from a pipe: bytes read ahead past the buffer to find the end of a long line,
  // held in order in the spill file (line_source) from offset spill_from to spill_to.
  std::int64_t spill_from = 0;
  std::int64_t spill_to = 0;

  std::string_view name() const { return {name_text.data(), name_length}; }
  void set_name(std::string_view text) {
    name_length = std::min(text.size(), name_text.size());
    std::copy_n(text.begin(), name_length, name_text.begin());
  }
};

} // namespace recio
