/*
 * Reads the console's next answer line, keeping at most 260 characters and no more than out holds.
 */
#include "recio/console_answer.hpp"

#include "recio/console.hpp"
#include "recio/line_source.hpp"

#include <algorithm>

namespace recio {
namespace {

constexpr std::size_t max_answer_line = 260;

} // namespace

bool read_console_answer_line(std::span<char> out, std::size_t &length) {
  LineSource source(console_unit, false);
  const std::size_t room = std::min(out.size(), max_answer_line);
  length = 0;
  for (;;) {
    const int c = source.peek();
    if (c == end_of_input_mark) {
      return false;
    }
    if (c == line_end_mark) {
      return source.finish_line();
    }
    // Characters past room are taken but dropped, so the whole line is consumed.
    if (length < room) {
      out[length++] = static_cast<char>(c);
    }
    source.take();
  }
}

} // namespace recio
