// The record under construction, and the frame of one write.
//
// Owns the columns of the record a write is building: characters, tab and skip positioning,
// blanks owed until a character follows them, and handing the record over piece by piece as
// it grows. Used by write_edited and write_free.
#pragma once

#include "recio/interrupts.hpp"
#include "recio/presentation.hpp"
#include "recio/unit_record.hpp"

#include <array>
#include <cstdint>

namespace recio {

// Columns count from 1. The characters of the columns not yet handed over are held here; a
// record longer than a piece is handed over piece by piece as it grows, and a later move back
// onto a column already handed over cannot change it.
class RecordBuilder {
public:
  explicit RecordBuilder(Presentation &presentation);

  // Writes a character at the current column, after the blanks owed before it.
  void write_character(char c);
  // Tn: the next character goes to column n.
  void move_to_column(std::int64_t column) { move_to(column); }
  // nX: the next character goes n columns to the right of where it would have gone.
  void skip_columns(std::int64_t count) { move_to(current_column_ + pending_blanks_ + count); }
  // Blanks that become real only if a character follows them in this record.
  void owe_blanks(std::int64_t count) { pending_blanks_ += count; }
  // Presents the record (an empty one too) and starts the next; owed blanks are dropped.
  void finish_record();

private:
  void start_record();
  void move_to(std::int64_t target);
  void put(std::int64_t column, char c);
  void hand_over_held_piece();

  Presentation &presentation_;
  std::array<char, file_buffer_size> held_{};
  std::int64_t piece_size_;
  std::int64_t first_held_column_ = 1;
  std::int64_t current_column_ = 1;
  std::int64_t record_length_ = 0;
  std::int64_t pending_blanks_ = 0;
  bool first_piece_ = true;
};

// One write: finds the unit's target, holds interrupts back so that a file never receives half
// a record, and lets build(target, record) build records that are presented as each one is
// finished.
template <typename Build> void write_records(int unit, Build build) {
  const OutputTarget target = output_target(unit);
  const DeferInterrupts defer;
  Presentation presentation(target);
  RecordBuilder record(presentation);
  build(target, record);
}

} // namespace recio
