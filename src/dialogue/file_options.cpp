#include "dialogue/file_options.hpp"

#include "dialogue/layouts.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"
#include "recio/output/write_edited.hpp"
#include "recio/output/write_free.hpp"
#include "recio/units/console.hpp"
#include "recio/units/named_files.hpp"
#include "recio/units/units.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>

namespace dialogue {
namespace {

using recio::console_unit_number;

using NameItem = std::array<char, 40>;

// A name as the user typed it: the 40-character field, then what stood on the line after it.
// A name with more than blanks after its field would be cut to a different name, and open_unit
// refuses it.
class TypedName {
public:
  void read(std::string_view question, NameItem &field) {
    recio::write_free(console_unit_number, question);
    const auto after_field = std::span(line_).subspan(field.size());
    const recio::LineRest rest =
        recio::read_edited(console_unit_number, name_layout, field, after_field);
    std::copy(field.begin(), field.end(), line_.begin());
    length_ = field.size() + rest.length;
    beyond_ = rest.non_blank_dropped;
  }

  void open(int unit, recio::OpenStatus status = recio::OpenStatus::unknown) const {
    recio::open_unit(unit, {line_.data(), length_}, status, {std::tuple_size_v<NameItem>, beyond_});
  }

private:
  std::array<char, std::tuple_size_v<NameItem> + recio::max_name_length> line_{};
  std::size_t length_ = 0;
  bool beyond_ = false;
};

} // namespace

void open_results_file(DialogueState &state) {
  TypedName name;
  name.read("Enter output file name (file to be overwritten)", state.results_file_name);
  name.open(results_unit);
  recio::write_edited(results_unit, results_header_layout, {});
}

void open_data_file(DialogueState &state) {
  TypedName name;
  name.read("Enter input file name", state.data_file_name);
  // The data file must exist: a mistyped name ends the run instead of creating an empty file.
  name.open(data_unit, recio::OpenStatus::old);
  state.reading_data_file = 1;
  recio::write_edited(console_unit_number, data_prompt_layout, {});
  const std::array<float *, 2> inputs{&state.record.zalpha, &state.record.smr_theor};
  recio::read_free(console_unit_number, inputs, recio::AtEndOfFile::end_the_run);
}

bool read_data_pair(DialogueState &state) {
  const std::array<float *, 2> inputs{&state.record.observed, &state.record.expected};
  return recio::read_free(data_unit, inputs, recio::AtEndOfFile::return_status) !=
         recio::end_of_file_status;
}

void write_results_row(const DialogueState &state) {
  recio::write_edited(results_unit, results_row_layout, results_row_values(state.record));
}

void close_files(const DialogueState &state) {
  if (answered_yes(state.results_answer)) {
    recio::close_unit(results_unit, recio::CloseStatus::keep);
  }
  if (answered_yes(state.data_answer)) {
    recio::close_unit(data_unit, recio::CloseStatus::keep);
  }
}

} // namespace dialogue
