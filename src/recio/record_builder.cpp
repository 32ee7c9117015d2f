#include "recio/record_builder.hpp"

#include <algorithm>
#include <cstddef>

namespace recio {

RecordBuilder::RecordBuilder(Presentation &presentation)
    : presentation_(presentation),
      piece_size_(static_cast<std::int64_t>(std::min(presentation.piece_size(), held_.size()))) {
  std::fill_n(held_.begin(), piece_size_, ' ');
  start_record();
}

void RecordBuilder::blank_held_columns() {
  std::fill_n(held_.begin(), held_used_, ' ');
  held_used_ = 0;
}

void RecordBuilder::start_record() {
  blank_held_columns();
  first_held_column_ = 1;
  current_column_ = 1;
  record_length_ = 0;
  pending_blanks_ = 0;
  first_piece_ = true;
}

void RecordBuilder::write_character(char c) {
  const std::int64_t offset = current_column_ - first_held_column_;
  if (pending_blanks_ == 0 && offset >= 0 && offset < piece_size_) {
    // The common case: the next column of the piece held now.
    held_[static_cast<std::size_t>(offset)] = c;
    held_used_ = std::max(held_used_, static_cast<std::size_t>(offset) + 1);
    record_length_ = std::max(record_length_, current_column_++);
    return;
  }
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
  held_[offset] = c;
  held_used_ = std::max(held_used_, offset + 1);
  record_length_ = std::max(record_length_, column);
}

void RecordBuilder::hand_over_held_piece() {
  presentation_.present_piece({held_.data(), static_cast<std::size_t>(piece_size_)}, first_piece_);
  first_piece_ = false;
  blank_held_columns();
  first_held_column_ += piece_size_;
}

void RecordBuilder::finish_record() {
  const std::int64_t held_length =
      std::clamp<std::int64_t>(record_length_ - first_held_column_ + 1, 0, piece_size_);
  presentation_.present_piece({held_.data(), static_cast<std::size_t>(held_length)}, first_piece_);
  presentation_.end_record();
  start_record();
}

} // namespace recio
