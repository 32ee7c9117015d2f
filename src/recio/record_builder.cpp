#include "recio/record_builder.hpp"

#include <algorithm>
#include <cstddef>

namespace recio {

RecordBuilder::RecordBuilder(Presentation &presentation)
    : presentation_(presentation),
      piece_size_(static_cast<std::int64_t>(std::min(presentation.piece_size(), held_.size()))) {
  start_record();
}

void RecordBuilder::start_record() {
  held_.fill(' ');
  first_held_column_ = 1;
  current_column_ = 1;
  record_length_ = 0;
  pending_blanks_ = 0;
  first_piece_ = true;
}

void RecordBuilder::write_character(char c) {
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
  held_[static_cast<std::size_t>(column - first_held_column_)] = c;
  record_length_ = std::max(record_length_, column);
}

void RecordBuilder::hand_over_held_piece() {
  presentation_.present_piece({held_.data(), static_cast<std::size_t>(piece_size_)}, first_piece_);
  first_piece_ = false;
  held_.fill(' ');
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
