// The one shape of the command line's error lines: "smrpower: " and the message, on one line of
// printable bytes. Each control byte (below 0x20, and 0x7F) is shown as "^" and a character,
// ^J for a line feed, ^M for a carriage return, ^[ for escape, ^@ for NUL, ^? for delete, so
// that no byte of a table or of a file name can break the line, cut it or command the terminal.
// Called by InputErrors, by the command line's entry and by the progress display.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

// The text with its control bytes shown, as above.
std::string with_control_bytes_shown(std::string_view text);

// "smrpower: MESSAGE\n" with the message's control bytes shown.
std::string error_line(std::string_view message);

// Writes error_line(message) to the stream.
void write_error_line(std::FILE *stream, std::string_view message);

} // namespace cli
