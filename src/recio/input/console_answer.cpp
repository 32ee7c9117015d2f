/*
 * Reads the console's next answer line: copy_line_data keeps at most 260 characters, no more than
 * out holds, and finish_line then passes its end.
 */
#include "recio/input/console_answer.hpp"

#include "recio/input/line_source.hpp"
#include "recio/units/console.hpp"

#include <algorithm>

namespace recio {
namespace {

constexpr std::size_t max_answer_line = 260;

} // namespace

bool read_console_answer_line(std::span<char> out, LineRest &answer) {
  LineSource source(console_unit, false);
  const std::size_t room = std::min(out.size(), max_answer_line);
  return source.copy_line_data(out.first(room), answer) && source.finish_line();
}

} // namespace recio
