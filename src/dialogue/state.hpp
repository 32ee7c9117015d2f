// The dialogue's state for the whole run.
//
// Owns DialogueState, a plain record: the dialogue keeps the one instance, in static storage and
// zero at start, and passes it to the file options. Nothing is reset between records.
#pragma once

#include "stats/study_record.hpp"

#include <array>
#include <cstdint>

namespace dialogue {

// The character items hold zero bytes at start, not blanks.
struct DialogueState {
  char results_answer;
  std::array<char, 40> results_file_name;
  std::int32_t reading_data_file;
  char data_answer;
  std::array<char, 40> data_file_name;
  stats::StudyRecord record; // the one record of the run; inputs persist between records
};

// "y" or "Y": the two exact one-character comparisons every question makes afresh.
constexpr bool answered_yes(char answer) { return answer == 'y' || answer == 'Y'; }

} // namespace dialogue
