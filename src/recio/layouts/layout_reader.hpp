// Reading a descriptor string (a record layout) one descriptor at a time, as a write reaches
// it. The notation: a parenthesised list of literals ('text' or "text", a doubled delimiter
// standing for one), "/", Tn, nX (X alone is 1X), Fw.d and A[w], separated by one comma or
// by nothing; letters in either case; blanks and tabs ignored outside literals; anything
// after the closing parenthesis ignored.
//
// Owns the notation. Constant-evaluable, so that layouts are checked when the program is built
// (layout_check); used by write_edited and read_edited.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recio/characters.hpp"

namespace recio {

// Numbers in descriptors above this are not accepted: no record comes near it, and it keeps
// every column computation far from overflow.
inline constexpr std::int64_t max_descriptor_number = 32767;

enum class DescriptorKind {
  literal,         // text, delimiter
  new_record,      // "/"
  column,          // Tn: number is the column
  skip,            // nX: number is the count
  real_field,      // Fw.d: number is w, decimals is d
  character_field, // A[w]: number is w, 0 when absent
  end,             // the closing parenthesis
  malformed        // outside the notation, at this place
};

struct Descriptor {
  DescriptorKind kind = DescriptorKind::malformed;
  std::int64_t number = 0;
  std::int64_t decimals = 0;
  std::string_view text; // a literal's characters between its delimiters, doubles still doubled
  char delimiter = '\'';
  bool number_given = false;       // A fields: a width was written
  bool doubled_delimiters = false; // literals: the text holds a doubled delimiter
};

class LayoutReader {
public:
  constexpr explicit LayoutReader(std::string_view layout) : layout_(layout) {}

  // The next descriptor. After `end` or `malformed` the layout is not read any further.
  constexpr Descriptor next();

private:
  constexpr Descriptor next_after_opening();
  constexpr Descriptor read_descriptor(char letter);
  constexpr Descriptor read_literal();
  constexpr Descriptor read_column();
  constexpr Descriptor read_skip_count();
  constexpr Descriptor read_real_field();
  constexpr Descriptor read_character_field();
  // An unsigned decimal number, blanks between its digits ignored; -1 if there is none or it
  // exceeds max_descriptor_number.
  constexpr std::int64_t read_number();
  constexpr void skip_blanks();
  constexpr bool at_end() const { return position_ >= layout_.size(); }
  constexpr char upper_current() const;
  constexpr Descriptor stop(DescriptorKind kind);

  std::string_view layout_;
  std::size_t position_ = 0;
  bool opened_ = false;
  bool finished_ = false;
  bool after_descriptor_ = false;
};

namespace layout_reader_detail {

constexpr Descriptor with_number(DescriptorKind kind, std::int64_t number) {
  Descriptor descriptor;
  descriptor.kind = kind;
  descriptor.number = number;
  return descriptor;
}

} // namespace layout_reader_detail
constexpr Descriptor LayoutReader::next() {
  if (finished_) {
    return stop(DescriptorKind::malformed);
  }
  if (!opened_) {
    skip_blanks();
    if (at_end() || layout_[position_] != '(') {
      return stop(DescriptorKind::malformed);
    }
    ++position_;
    opened_ = true;
  }
  return next_after_opening();
}

constexpr Descriptor LayoutReader::next_after_opening() {
  skip_blanks();
  bool after_comma = false;
  if (after_descriptor_ && !at_end() && layout_[position_] == ',') {
    ++position_;
    after_comma = true;
    skip_blanks();
  }
  if (at_end()) {
    return stop(DescriptorKind::malformed); // no closing parenthesis
  }
  const char letter = upper_current();
  if (letter == ')') {
    // A comma stands only between two descriptors.
    return stop(after_comma ? DescriptorKind::malformed : DescriptorKind::end);
  }
  after_descriptor_ = true;
  return read_descriptor(letter);
}

constexpr Descriptor LayoutReader::read_descriptor(char letter) {
  if (is_digit(letter)) {
    return read_skip_count();
  }
  switch (letter) {
  case '\'':
  case '"':
    return read_literal();
  case '/':
    ++position_;
    return layout_reader_detail::with_number(DescriptorKind::new_record, 0);
  case 'T':
    ++position_;
    return read_column();
  case 'X':
    ++position_;
    return layout_reader_detail::with_number(DescriptorKind::skip, 1);
  case 'F':
    ++position_;
    return read_real_field();
  case 'A':
    ++position_;
    return read_character_field();
  default:
    return stop(DescriptorKind::malformed);
  }
}

constexpr Descriptor LayoutReader::read_literal() {
  const char delimiter = layout_[position_];
  const std::size_t start = ++position_;
  bool doubled = false;
  while (!at_end()) {
    if (layout_[position_] != delimiter) {
      ++position_;
    } else if (position_ + 1 < layout_.size() && layout_[position_ + 1] == delimiter) {
      position_ += 2;
      doubled = true;
    } else {
      Descriptor literal;
      literal.kind = DescriptorKind::literal;
      literal.text = layout_.substr(start, position_ - start);
      literal.delimiter = delimiter;
      literal.doubled_delimiters = doubled;
      ++position_;
      return literal;
    }
  }
  return stop(DescriptorKind::malformed); // the literal is never closed
}

constexpr Descriptor LayoutReader::read_column() {
  const std::int64_t column = read_number();
  if (column < 1) {
    return stop(DescriptorKind::malformed);
  }
  return layout_reader_detail::with_number(DescriptorKind::column, column);
}

constexpr Descriptor LayoutReader::read_skip_count() {
  const std::int64_t count = read_number();
  skip_blanks();
  if (count < 1 || at_end() || upper_current() != 'X') {
    return stop(DescriptorKind::malformed);
  }
  ++position_;
  return layout_reader_detail::with_number(DescriptorKind::skip, count);
}

constexpr Descriptor LayoutReader::read_real_field() {
  const std::int64_t width = read_number();
  skip_blanks();
  if (width < 1 || at_end() || layout_[position_] != '.') {
    return stop(DescriptorKind::malformed);
  }
  ++position_;
  const std::int64_t decimals = read_number();
  if (decimals < 0) {
    return stop(DescriptorKind::malformed);
  }
  Descriptor field = layout_reader_detail::with_number(DescriptorKind::real_field, width);
  field.decimals = decimals;
  return field;
}

constexpr Descriptor LayoutReader::read_character_field() {
  skip_blanks();
  if (at_end() || !is_digit(layout_[position_])) {
    return layout_reader_detail::with_number(DescriptorKind::character_field, 0);
  }
  const std::int64_t width = read_number();
  if (width < 0) {
    return stop(DescriptorKind::malformed);
  }
  Descriptor field = layout_reader_detail::with_number(DescriptorKind::character_field, width);
  field.number_given = true;
  return field;
}

constexpr std::int64_t LayoutReader::read_number() {
  skip_blanks();
  if (at_end() || !is_digit(layout_[position_])) {
    return -1;
  }
  std::int64_t number = 0;
  while (!at_end() && (is_digit(layout_[position_]) || is_blank(layout_[position_]))) {
    const char c = layout_[position_++];
    if (is_digit(c)) {
      number = number * 10 + (c - '0');
      if (number > max_descriptor_number) {
        return -1;
      }
    }
  }
  return number;
}

constexpr void LayoutReader::skip_blanks() {
  while (!at_end() && is_blank(layout_[position_])) {
    ++position_;
  }
}

constexpr char LayoutReader::upper_current() const { return to_upper(layout_[position_]); }

constexpr Descriptor LayoutReader::stop(DescriptorKind kind) {
  finished_ = true;
  return layout_reader_detail::with_number(kind, 0);
}

// Hands the characters of a literal, each doubled delimiter as one, to put(std::string_view)
// in runs: a run ends after the first delimiter of a pair.
template <typename Put> void for_each_literal_run(const Descriptor &literal, Put put) {
  std::string_view text = literal.text;
  if (!literal.doubled_delimiters) {
    put(text);
    return;
  }
  for (std::size_t pair = text.find(literal.delimiter); pair != std::string_view::npos;
       pair = text.find(literal.delimiter)) {
    put(text.substr(0, pair + 1));
    text.remove_prefix(std::min(pair + 2, text.size()));
  }
  put(text);
}

} // namespace recio
