#include "recio/output/record_builder.hpp"

#include <algorithm>
#include <cstddef>

namespace recio {

RecordBuilder::RecordBuilder(Presentation &presentation)
    : presentation_(presentation),
      piece_size_(static_cast<std::int64_t>(std::min(presentation.piece_size(), held_.size()))) {
  start_record();
}

void RecordBuilder::blank_held_columns_to(std::size_t offset) {
  if (offset > held_used_) {
    std::fill(held_.begin() + static_cast<std::ptrdiff_t>(held_used_),
              held_.begin() + static_cast<std::ptrdiff_t>(offset), ' ');
    held_used_ = offset;
  }
}

void RecordBuilder::start_record() {
  held_used_ = 0;
  first_held_column_ = 1;
  current_column_ = 1;
  record_length_ = 0;
  pending_blanks_ = 0;
  first_piece_ = true;
}

std::span<char> RecordBuilder::take_columns(std::int64_t count) {
  const std::int64_t offset = current_column_ - first_held_column_;
  if (count <= 0 || offset < 0 || count > piece_size_ - offset - pending_blanks_) {
    return {};
  }
  // The owed blanks replace what their columns held (after a move back), as characters do.
  const auto first = static_cast<std::size_t>(offset);
  const auto end = static_cast<std::size_t>(offset + pending_blanks_ + count);
  blank_held_columns_to(first);
  std::fill_n(held_.begin() + static_cast<std::ptrdiff_t>(first), pending_blanks_, ' ');
  held_used_ = std::max(held_used_, end);
  current_column_ += pending_blanks_ + count;
  pending_blanks_ = 0;
  record_length_ = std::max(record_length_, current_column_ - 1);
  return {held_.data() + (end - static_cast<std::size_t>(count)), static_cast<std::size_t>(count)};
}

void RecordBuilder::write_text(std::string_view text) {
  if (text.empty()) {
    return; // nothing follows the owed blanks yet
  }
  if (const std::span<char> columns = take_columns(static_cast<std::int64_t>(text.size()));
      !columns.empty()) {
    std::copy(text.begin(), text.end(), columns.begin());
    return;
  }
  for (const char c : text) {
    write_one_by_one(c);
  }
}

void RecordBuilder::write_repeated(char c, std::int64_t count) {
  if (count <= 0) {
    return;
  }
  if (const std::span<char> columns = take_columns(count); !columns.empty()) {
    std::fill(columns.begin(), columns.end(), c);
    return;
  }
  for (std::int64_t written = 0; written < count; ++written) {
    write_one_by_one(c);
  }
}

// The general case: a record growing past the piece held now, or a move back onto columns
// already handed over.
void RecordBuilder::write_one_by_one(char c) {
  for (; pending_blanks_ > 0; --pending_blanks_) {
    put(current_column_++, ' ');
  }
  put(current_column_++, c);
}

void RecordBuilder::move_to(std::int64_t target) {
  if (target > record_length_) {
    // Past the end: the gap is owed, and filled only if a character follows.
    current_column_ = record_length_ + 1;
    pending_blanks_ = target - current_column_;
  } else {
    // Back onto written columns: later characters replace them in place.
    current_column_ = target;
    pending_blanks_ = 0;
  }
}

void RecordBuilder::put(std::int64_t column, char c) {
  if (column < first_held_column_) {
    return; // that part of the record has been handed over already
  }
  while (column - first_held_column_ >= piece_size_) {
    hand_over_held_piece();
  }
  const auto offset = static_cast<std::size_t>(column - first_held_column_);
  blank_held_columns_to(offset);
  held_[offset] = c;
  held_used_ = std::max(held_used_, offset + 1);
  record_length_ = std::max(record_length_, column);
}

void RecordBuilder::hand_over_held_piece() {
  const auto size = static_cast<std::size_t>(piece_size_);
  blank_held_columns_to(size);
  presentation_.present_piece({held_.data(), size}, first_piece_);
  first_piece_ = false;
  held_used_ = 0;
  first_held_column_ += piece_size_;
}

void RecordBuilder::finish_record() {
  const auto held_length = static_cast<std::size_t>(
      std::clamp<std::int64_t>(record_length_ - first_held_column_ + 1, 0, piece_size_));
  blank_held_columns_to(held_length);
  presentation_.present_piece({held_.data(), held_length}, first_piece_);
  presentation_.end_record();
  start_record();
}

} // namespace recio
