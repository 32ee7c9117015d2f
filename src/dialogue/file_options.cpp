#include "dialogue/file_options.hpp"

#include "dialogue/layouts.hpp"
#include "recio/console.hpp"
#include "recio/named_files.hpp"
#include "recio/read_edited.hpp"
#include "recio/read_free.hpp"
#include "recio/units.hpp"
#include "recio/write_edited.hpp"
#include "recio/write_free.hpp"

#include <array>
#include <span>
#include <string_view>

namespace dialogue {
namespace {

using recio::console_unit_number;

std::string_view as_text(const std::array<char, 40> &field) { return {field.data(), field.size()}; }

void read_file_name(std::string_view question, std::array<char, 40> &name) {
  recio::write_free(console_unit_number, question);
  recio::read_edited(console_unit_number, name_layout, name);
}

} // namespace

void open_results_file(DialogueState &state) {
  read_file_name("Enter output file name (file to be overwritten)", state.results_file_name);
  recio::open_unit(results_unit, as_text(state.results_file_name));
  recio::write_edited(results_unit, results_header_layout, {});
}

void open_data_file(DialogueState &state) {
  read_file_name("Enter input file name", state.data_file_name);
  // The data file must exist: a mistyped name ends the run instead of creating an empty file.
  recio::open_unit(data_unit, as_text(state.data_file_name), recio::OpenStatus::old);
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
