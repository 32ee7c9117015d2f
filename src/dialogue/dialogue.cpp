/*
 * Runs the interactive session: the banner, the question about a results file, the question about
 * a data file, then a loop that reads a record, evaluates it, shows it on the console and, when
 * chosen, appends it to the results file. The loop stops when input ends or zalpha is negative.
 * The one DialogueState in static storage carries the answers and the record between all these
 * steps. Records are evaluated through EvaluationAhead, which may hand over results the second
 * thread computed ahead from the data file.
 */
#include "dialogue/dialogue.hpp"

#include "dialogue/evaluation_ahead.hpp"
#include "dialogue/file_options.hpp"
#include "dialogue/layouts.hpp"
#include "dialogue/state.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"
#include "recio/output/write_edited.hpp"
#include "recio/output/write_free.hpp"
#include "recio/run/end_of_run.hpp"
#include "recio/units/console.hpp"

#include <array>
#include <optional>
#include <span>

namespace dialogue {
namespace {

using recio::console_unit_number;

// Zero at start, so both answers are zero bytes until read and neither option counts as chosen.
DialogueState state{};

char read_answer() {
  char answer = '\0';
  recio::read_edited(console_unit_number, answer_layout, std::span<char>(&answer, 1));
  return answer;
}

// Gets the next record's inputs: typed at the keyboard, or O and E from the data file.
// False when the data file has ended.
bool get_record() {
  stats::StudyRecord &record = state.record;
  // In keyboard mode all four inputs are read for each record, and end of input ends the run
  // inside read_free instead of returning.
  if (state.reading_data_file == 0) {
    recio::write_edited(console_unit_number, keyboard_prompt_layout, {});
    const std::array<float *, 4> inputs{&record.zalpha, &record.smr_theor, &record.observed,
                                        &record.expected};
    recio::read_free(console_unit_number, inputs, recio::AtEndOfFile::end_the_run);
    return true;
  }
  return read_data_pair(state);
}

void write_result_block() {
  recio::write_edited(console_unit_number, result_block_layout, result_block_values(state.record));
}

} // namespace

stats::Fault run_dialogue() {
  EvaluationAhead ahead;
  recio::write_edited(console_unit_number, banner_layout, {});
  state.results_answer = read_answer();
  if (answered_yes(state.results_answer)) {
    open_results_file(state);
  }
  // Keyboard mode unless open_data_file switches it just below.
  state.reading_data_file = 0;
  recio::write_free(console_unit_number, data_question);
  state.data_answer = read_answer();
  if (answered_yes(state.data_answer)) {
    open_data_file(state);
    // Started after open_data_file, so the pool copies the zalpha and theoretical SMR just read.
    ahead.start(data_unit, state.record);
  }
  // A negative zalpha ends the loop unevaluated; 0 and -0 go on.
  while (get_record() && state.record.zalpha >= 0.0f) {
    if (const std::optional<stats::Fault> fault = ahead.evaluate_record_read(state.record)) {
      return *fault;
    }
    write_result_block();
    if (answered_yes(state.results_answer)) {
      write_results_row(state);
    }
  }
  ahead.stop();
  close_files(state);
  recio::stop_run();
}

} // namespace dialogue
