// The record under construction, and the frame of one write.
//
// Owns the columns of the record a write is building: characters, tab and skip positioning,
// blanks owed until a character follows them, and handing the record over piece by piece as
// it grows. Used by write_edited and write_free.
#pragma once

#include "recio/output/presentation.hpp"
#include "recio/units/unit_record.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace recio {

// Columns count from 1. The characters of the columns not yet handed over are held here; a
// record longer than a piece is handed over piece by piece as it grows, and a later move back
// onto a column already handed over cannot change it.
class RecordBuilder {
public:
  explicit RecordBuilder(Presentation &presentation);

  // Writes characters from the current column on, after the blanks owed before them.
  void write_text(std::string_view text);
  void write_character(char c) { write_text({&c, 1}); }
  // Writes the character count times, as write_text would.
  void write_repeated(char c, std::int64_t count);
  // The next count columns, after the blanks owed before them, for the caller to fill in place
  // at once. Empty when they do not all lie in the piece held now (or count is 0); the
  // characters then go through write_text.
  std::span<char> take_columns(std::int64_t count);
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
  void write_one_by_one(char c);
  void move_to(std::int64_t target);
  void put(std::int64_t column, char c);
  void hand_over_held_piece();
  // Blanks the held columns from the first never written up to (not including) offset.
  void blank_held_columns_to(std::size_t offset);

  Presentation &presentation_;
  // Only the first held_used_ columns hold characters; the rest are blanks not yet written.
  std::array<char, file_buffer_size> held_;
  std::size_t held_used_ = 0;
  std::int64_t piece_size_;
  std::int64_t first_held_column_ = 1;
  std::int64_t current_column_ = 1;
  std::int64_t record_length_ = 0;
  std::int64_t pending_blanks_ = 0;
  bool first_piece_ = true;
};

// One write: finds the unit's target and lets build(target, record) build records that are
// presented as each one is finished. A file's buffer holds whole records for the interrupt
// handler (units.cpp); a console write never holds interrupts back.
template <typename Build> void write_records(int unit, Build build) {
  const OutputTarget target = output_target(unit);
  Presentation presentation(target);
  RecordBuilder record(presentation);
  build(target, record);
}

} // namespace recio
