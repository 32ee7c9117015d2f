#include "recio/output/write_free.hpp"

#include "recio/output/record_builder.hpp"

#include <cstddef>

namespace recio {
namespace {

// A record holds its blank and at most 79 characters of the text.
constexpr std::size_t free_format_width = 79;

void write_free_record(RecordBuilder &record, std::string_view piece) {
  record.write_character(' ');
  for (const char c : piece) {
    record.write_character(c);
  }
  record.finish_record();
}

} // namespace

void write_free(int unit, std::string_view text) {
  write_records(unit, [&](const OutputTarget &, RecordBuilder &record) {
    if (text.size() < free_format_width) {
      write_free_record(record, text);
      return;
    }
    for (; text.size() >= free_format_width; text.remove_prefix(free_format_width)) {
      write_free_record(record, text.substr(0, free_format_width));
    }
    if (text.empty()) {
      record.finish_record(); // the rest of the text is empty: an empty record
    } else {
      write_free_record(record, text);
    }
  });
}

} // namespace recio
