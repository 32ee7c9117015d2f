/*
 * Maps each spelling of a --delimiter value to a separator; an unknown name gives nothing.
 */
#include "cli/options/reading_options.hpp"

namespace cli {

std::optional<Separator> separator_named(std::string_view name) {
  if (name == ",") {
    return Separator::comma;
  }
  if (name == ";") {
    return Separator::semicolon;
  }
  // "\\t" is backslash and t as typed; "\t" is the tab character itself.
  if (name == "tab" || name == "\\t" || name == "\t") {
    return Separator::tab;
  }
  if (name == "space" || name == " ") {
    return Separator::blanks;
  }
  return std::nullopt;
}

} // namespace cli
