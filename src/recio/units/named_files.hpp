// Connecting a unit number to a named file or device.
//
// Owns open_unit, the blank-name recovery (command-line arguments, then the console prompt) and
// the open failure reports. Called by the dialogue and the program's entry (set_command_line).
#pragma once

#include "recio/units/unit_record.hpp"

#include <cstddef>
#include <string_view>

namespace recio {

// Whether the file must already exist (a file that is read), or is created when missing.
enum class OpenStatus { unknown, old };

// The program's command-line arguments, taken in order as file names for blank names.
void set_command_line(int argc, const char *const *argv);

// The field a name was given in: a character other than a blank beyond its length would be cut
// off, so such a name is refused. non_blank_beyond: one stood even past the text passed.
struct NameField {
  std::size_t length = max_name_length;
  bool non_blank_beyond = false;
};

// Connects the unit to the named file or device. Leading and trailing blanks of the name are
// dropped; a blank name is replaced by the next command-line argument, or asked for on the
// console. A file that does not exist is created empty (unless it must exist); an existing one
// is opened unchanged at its start. A file that must exist and is not a regular file (a pipe,
// a device) is opened for reading only; any other FIFO for writing only, waiting for a reader.
// Every failure ends the run with an OPEN report: among them a name that would be cut to its field,
// or that holds a NUL byte (F6412), and a file already connected to another unit or behind the
// console's input or output (F6413).
void open_unit(int unit, std::string_view name, OpenStatus status = OpenStatus::unknown,
               NameField field = {});

} // namespace recio
