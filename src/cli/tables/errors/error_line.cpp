#include "cli/tables/errors/error_line.hpp"

#include "system/transfers.hpp"

namespace cli {
namespace {

bool is_control_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// ^@ for NUL through ^_ for 0x1F, and ^? for DEL: the byte with its 0x40 bit flipped.
char caret_character(char c) { return static_cast<char>(static_cast<unsigned char>(c) ^ 0x40U); }

} // namespace

std::string with_control_bytes_shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (is_control_byte(c)) {
      shown.push_back('^');
      shown.push_back(caret_character(c));
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

std::string error_line(std::string_view message) {
  return "smrpower: " + with_control_bytes_shown(message) + "\n";
}

// The line goes to the stream's handle through the table of calls, after whatever the stream
// holds; a failure to write it changes nothing.
void write_error_line(std::FILE *stream, std::string_view message) {
  const std::string line = error_line(message);
  std::fflush(stream);
  (void)sys::write_all(fileno(stream), line);
}

} // namespace cli
