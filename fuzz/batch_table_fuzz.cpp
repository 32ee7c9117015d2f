// Fuzz target: a batch table read and evaluated as the command line does it. The input is the
// table's bytes. Every line must end as a record or as one reported error; the run may stop
// after the limit of errors, never otherwise; every record's figures are probabilities and
// limits around its SMR.
#include "analysis/exact_statistics.hpp"
#include "cli/command_line_error.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/table_reader.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool is_probability(double p) { return p >= 0.0 && p <= 1.0; }

void check_figures(const cli::TableRecord &record) {
  check(record.observed >= 0.0 && record.observed == std::floor(record.observed));
  check(record.expected >= analysis::smallest_expected &&
        record.expected <= analysis::largest_count);
  const analysis::RecordResults results =
      analysis::exact_results(record.observed, record.expected, analysis::StudyDesign{});
  check(std::isfinite(results.lower) && std::isfinite(results.upper));
  check(results.lower <= results.smr && results.smr <= results.upper);
  check(is_probability(results.p_one_sided) && is_probability(*results.p_two_sided) &&
        is_probability(*results.p_mid_two_sided) && is_probability(results.power) &&
        is_probability(*results.power_of(analysis::OneSidedTest::exact)));
}

void check_classic_inputs(const cli::TableRecord &record) {
  check(record.observed >= 0.0 && record.observed <= analysis::largest_count);
  check(record.expected >= analysis::smallest_expected &&
        record.expected <= analysis::largest_count);
}

void read_every_record(const std::string &path, bool classic,
                       void (*check_record)(const cli::TableRecord &)) {
  std::FILE *reports = std::fopen("/dev/null", "w");
  cli::InputErrors errors(reports);
  try {
    cli::TableReader reader(path, errors, classic);
    cli::TableRecord record;
    while (reader.next(record)) {
      check_record(record);
    }
  } catch (const cli::CommandLineError &) {
    // The header names no count column, or the error limit was reached.
  }
  std::fclose(reports);
}

std::string table_path() {
  static const std::string path = "/tmp/smrpower-batch-table-fuzz-" + std::to_string(::getpid());
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string path = table_path();
  std::FILE *file = std::fopen(path.c_str(), "wb");
  check(file != nullptr);
  check(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);

  // The table read for the exact method, every record's figures checked; then for the classic
  // method, which takes O and E as the dialogue reads them (a fraction of O among them).
  read_every_record(path, false, check_figures);
  read_every_record(path, true, check_classic_inputs);
  ::unlink(path.c_str());
  return 0;
}
