// Presentation of finished records: where a write's records go and how they are shown.
//
// Owns the choice between the console's presentation (records shown at once, with line
// advances and an owed line end) and a file's (records stored whole, each ended by CR LF, in
// the unit's 1024-byte buffer, handed to the file at record boundaries by units.cpp). Used by the
// record builder of write_edited and write_free.
#pragma once

#include "recio/units/unit_record.hpp"

#include <cstddef>
#include <string_view>

namespace recio {

// Where a write's records go, and how they are shown.
struct OutputTarget {
  UnitRecord *unit = nullptr; // the record whose handle, buffer and line_open are used
  bool console_style = false; // first character chooses the advance; line end owed
  std::string_view name;      // shown in reports
};

// The target of a write to the unit (console_unit_number or a connected unit number). A unit
// that is not connected ends the run with a WRITE report.
OutputTarget output_target(int unit_number);

// Hands finished records, piece by piece, to the console or to a file's buffer.
class Presentation {
public:
  explicit Presentation(const OutputTarget &target) : target_(target) {}

  // The longest piece of a record held before it is handed over: a console buffer's width;
  // a file buffer's size (a longer record continues in the next buffer).
  std::size_t piece_size() const {
    return target_.console_style ? console_buffer_size : file_buffer_size;
  }

  void present_piece(std::string_view characters, bool first_of_record);
  void end_record();

private:
  OutputTarget target_;
};

} // namespace recio
