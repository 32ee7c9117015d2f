// Micro-benchmarks of the batch job's inner steps: evaluating a record, F editing of the
// results row's values, writing a record's result block and results row, and converting
// free-format number texts. Inputs come from the same cohort strata as the whole-process
// benchmark.
#include "cohort_strata.hpp"
#include "dialogue/layouts.hpp"
#include "former_expansion.hpp"
#include "numbers/free_format_number.hpp"
#include "recio/output/real_field.hpp"
#include "recio/output/write_edited.hpp"
#include "recio/units/console.hpp"
#include "recio/units/named_files.hpp"
#include "stats/evaluate_record.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

constexpr std::size_t sample_size = 4096;

std::vector<stats::StudyRecord> sample_records() {
  bench::SplitMix64 random{bench::seed};
  std::vector<stats::StudyRecord> records(sample_size);
  for (stats::StudyRecord &record : records) {
    const bench::Stratum stratum = bench::next_stratum(random);
    record.zalpha = 1.64F;
    record.smr_theor = 2.0F;
    record.observed = static_cast<float>(stratum.observed);
    record.expected = static_cast<float>(stratum.expected_hundredths) / 100.0F;
  }
  return records;
}

// The values of the results rows of the sample, in row order.
std::vector<float> sample_row_values() {
  std::vector<float> values;
  for (stats::StudyRecord record : sample_records()) {
    (void)stats::evaluate_record(record); // the sample holds no record that faults
    for (const float value :
         {record.zalpha, record.smr_theor, record.power, record.observed, record.expected,
          record.smr, record.ci_lower, record.ci_upper, record.p_value}) {
      values.push_back(value);
    }
  }
  return values;
}

// The O and E texts of the sample as the data file holds them.
std::vector<std::string> sample_number_texts() {
  std::vector<std::string> texts;
  bench::SplitMix64 random{bench::seed};
  for (std::size_t i = 0; i < sample_size; ++i) {
    const bench::Stratum stratum = bench::next_stratum(random);
    texts.push_back(std::to_string(stratum.observed));
    std::string expected = std::to_string(stratum.expected_hundredths / 100) + ".00";
    expected[expected.size() - 2] = static_cast<char>('0' + stratum.expected_hundredths / 10 % 10);
    expected[expected.size() - 1] = static_cast<char>('0' + stratum.expected_hundredths % 10);
    texts.push_back(expected);
  }
  return texts;
}

void BM_EvaluateRecord(benchmark::State &state) {
  const std::vector<stats::StudyRecord> records = sample_records();
  std::size_t next = 0;
  for (auto _ : state) {
    stats::StudyRecord record = records[next];
    (void)stats::evaluate_record(record); // the sample holds no record that faults
    benchmark::DoNotOptimize(record);
    next = (next + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateRecord);

// Decimals of the results row's fields: F6.2 F6.2 F6.4 F6.2 F6.2 F6.2 F6.2 F6.2 F6.4.
constexpr std::array<std::int64_t, 9> row_decimals{2, 2, 4, 2, 2, 2, 2, 2, 4};

template <typename MakeText> void edit_row_values(benchmark::State &state, MakeText make_text) {
  const std::vector<float> values = sample_row_values();
  std::size_t next = 0;
  for (auto _ : state) {
    std::array<char, 16> field{};
    std::size_t length = 0;
    const recio::RealText text = make_text(values[next], row_decimals[next % 9]);
    text.write([&](char c) { field[length++ % field.size()] = c; });
    benchmark::DoNotOptimize(field);
    next = (next + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FEditing(benchmark::State &state) {
  edit_row_values(
      state, [](float value, std::int64_t decimals) { return recio::RealText(value, decimals); });
}
BENCHMARK(BM_FEditing);

// The same editing through the former printf-based expansion, for comparison.
void BM_FEditingFormerExpansion(benchmark::State &state) {
  edit_row_values(state, [](float value, std::int64_t decimals) {
    return recio::RealText(value, bench::expand_by_printf(value), decimals);
  });
}
BENCHMARK(BM_FEditingFormerExpansion);

// The output of one record in the data-file mode: its result block on the console (held, as
// when standard output is not a terminal) and its row in the results file, both on /dev/null.
void BM_WriteRecordOutput(benchmark::State &state) {
  std::vector<stats::StudyRecord> records = sample_records();
  for (stats::StudyRecord &record : records) {
    (void)stats::evaluate_record(record); // the sample holds no record that faults
  }
  const int null_input = ::open("/dev/null", O_RDONLY);
  const int null_output = ::open("/dev/null", O_WRONLY);
  recio::connect_console(null_input, null_output);
  recio::hold_console_output();
  constexpr int results_unit = 7;
  recio::open_unit(results_unit, "/dev/null");
  std::size_t next = 0;
  for (auto _ : state) {
    const stats::StudyRecord &record = records[next];
    recio::write_edited(recio::console_unit_number, dialogue::result_block_layout,
                        dialogue::result_block_values(record));
    recio::write_edited(results_unit, dialogue::results_row_layout,
                        dialogue::results_row_values(record));
    next = (next + 1) % records.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecordOutput);

void BM_FreeFormatNumber(benchmark::State &state) {
  const std::vector<std::string> texts = sample_number_texts();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(numbers::convert_free_format_real(texts[next]));
    next = (next + 1) % texts.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreeFormatNumber);

} // namespace

BENCHMARK_MAIN();
