#include "recio/input/read_edited.hpp"

#include "recio/input/line_source.hpp"
#include "recio/layouts/layout_reader.hpp"
#include "recio/run/runtime_error.hpp"

#include <algorithm>
#include <cstddef>

namespace recio {
namespace {

[[noreturn]] void fail_at_end_of_input(const LineSource &source) {
  fail_read(error_number::end_of_file, source.unit_name());
}

// The one A descriptor of an input layout, read by the layout reader: "(a1)", "(A40)", or "(a)"
// for the item's length; nothing else before the closing parenthesis. False when the layout
// is anything else.
bool read_a_descriptor(std::string_view layout, std::size_t item_length, std::size_t &width) {
  LayoutReader reader(layout);
  const Descriptor field = reader.next();
  if (field.kind != DescriptorKind::character_field || reader.next().kind != DescriptorKind::end) {
    return false;
  }
  if (!field.number_given) {
    width = item_length;
    return true;
  }
  width = static_cast<std::size_t>(field.number);
  return width > 0;
}

// Passes over `count` characters of the line; false if its line end comes first.
bool pass_over(LineSource &source, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int c = source.peek();
    if (c == end_of_input_mark) {
      fail_at_end_of_input(source);
    }
    if (c == line_end_mark) {
      return false;
    }
    source.take();
  }
  return true;
}

// Copies characters of the line into the item until it is full or the line end (left unread)
// comes; returns how many.
std::size_t copy_from_line(LineSource &source, std::span<char> item) {
  std::size_t copied = 0;
  while (copied < item.size()) {
    const int c = source.peek();
    if (c == end_of_input_mark) {
      fail_at_end_of_input(source);
    }
    if (c == line_end_mark) {
      break;
    }
    item[copied++] = static_cast<char>(c);
    source.take();
  }
  return copied;
}

} // namespace

LineRest read_edited(int unit, std::string_view layout, std::span<char> item,
                     std::span<char> rest) {
  LineSource source(input_record(unit), true);
  std::size_t width = 0;
  if (!read_a_descriptor(layout, item.size(), width)) {
    fail_read(error_number::invalid_layout, source.unit_name());
  }
  source.settle_console_output();
  std::size_t copied = 0;
  LineRest after_item;
  if (pass_over(source, width > item.size() ? width - item.size() : 0)) {
    copied = copy_from_line(source, item.first(std::min(width, item.size())));
    if (!source.copy_line_data(rest, after_item)) {
      fail_at_end_of_input(source);
    }
  }
  std::fill(item.begin() + static_cast<std::ptrdiff_t>(copied), item.end(), ' ');
  if (!source.finish_line()) {
    fail_at_end_of_input(source);
  }
  return after_item;
}

} // namespace recio
