#include "cli/batch_table.hpp"

#include "cli/classic_statistics.hpp"
#include "cli/command_line_error.hpp"
#include "cli/exact_statistics.hpp"
#include "cli/input_errors.hpp"
#include "cli/output_file.hpp"
#include "cli/progress.hpp"
#include "cli/table_reader.hpp"
#include "cli/table_writer.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

// Records read, evaluated and written together: large enough that starting a thread per block
// costs nothing, small enough to keep memory flat.
constexpr std::size_t block_size = 8192;

const std::vector<std::string> result_names{
    "O",      "E",           "SMR",         "lower",
    "upper",  "p_one_sided", "p_two_sided", "p_mid_two_sided",
    "zpower", "power",       "power_exact"};

struct Outcome {
  RecordResults results;
  std::string fault; // why the record could not be evaluated; empty when it was
};

struct RecordCounts {
  std::uint64_t records = 0;
  std::uint64_t excess = 0;  // O > E
  std::uint64_t deficit = 0; // O < E
};

Outcome evaluate(const TableRecord &record, const Settings &settings) {
  Outcome outcome;
  try {
    outcome.results = settings.method == Method::classic
                          ? classic_results(record.observed_32, record.expected_32, settings.design)
                          : exact_results(record.observed, record.expected, settings.design);
  } catch (const ClassicFault &fault) {
    outcome.fault = fault.what();
  } catch (const std::exception &error) {
    outcome.fault = std::string("cannot compute the exact figures: ") + error.what();
  }
  return outcome;
}

void evaluate_range(const std::vector<TableRecord> &records, std::vector<Outcome> &outcomes,
                    std::size_t begin, std::size_t end, const Settings &settings) {
  for (std::size_t i = begin; i < end; ++i) {
    outcomes[i] = evaluate(records[i], settings);
  }
}

// Half the block on a second thread, half on this one.
void evaluate_block(const std::vector<TableRecord> &records, std::size_t count,
                    std::vector<Outcome> &outcomes, const Settings &settings) {
  const std::size_t half = count / 2;
  if (half == 0) {
    evaluate_range(records, outcomes, 0, count, settings);
    return;
  }
  std::thread helper([&] { evaluate_range(records, outcomes, half, count, settings); });
  evaluate_range(records, outcomes, 0, half, settings);
  helper.join();
}

void write_optional(TableWriter &writer, const std::optional<double> &value) {
  if (value) {
    writer.number(*value);
  } else {
    writer.missing();
  }
}

void write_row(TableWriter &writer, const TableRecord &record, const RecordResults &results) {
  for (const auto &label : record.labels) {
    writer.label(label);
  }
  writer.count(record.observed);
  writer.number(record.expected);
  writer.number(results.smr);
  writer.number(results.lower);
  writer.number(results.upper);
  writer.number(results.p_one_sided);
  write_optional(writer, results.p_two_sided);
  write_optional(writer, results.p_mid_two_sided);
  writer.number(results.zpower);
  writer.number(results.power);
  write_optional(writer, results.power_exact);
  writer.end_row();
}

std::vector<Column> output_columns(const std::vector<std::string> &carried) {
  std::vector<Column> columns;
  for (const auto &name : carried) {
    columns.push_back({name, false});
  }
  for (const auto &name : result_names) {
    columns.push_back({name, true});
  }
  return columns;
}

std::string joined_names(const std::vector<std::string> &names) {
  std::string text;
  for (const auto &name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "none" : text;
}

class BatchRun {
public:
  explicit BatchRun(const Settings &settings)
      : settings_(settings), output_(settings.output),
        writer_(output_, settings.format, settings.digits), errors_(stderr), records_(block_size),
        outcomes_(block_size) {}

  int run() {
    for (const auto &path : settings_.data) {
      read_table(path);
    }
    if (errors_.count() > 0) {
      return 2;
    }
    writer_.finish();
    output_.commit();
    progress_.erase();
    if (::isatty(STDERR_FILENO) == 1) {
      std::fprintf(stderr, "smrpower: %llu records: %llu excess (O > E), %llu deficit (O < E)\n",
                   static_cast<unsigned long long>(counts_.records),
                   static_cast<unsigned long long>(counts_.excess),
                   static_cast<unsigned long long>(counts_.deficit));
    }
    return 0;
  }

private:
  void read_table(const std::string &path) {
    TableReader reader(path, errors_, settings_.method == Method::classic);
    current_name_ = reader.lines().name();
    take_columns(reader);
    std::size_t held = 0;
    while (reader.next(records_[held])) {
      if (++held == block_size) {
        finish_block(held);
        held = 0;
        progress_.update(reader.lines().name(), reader.lines().bytes_read(), reader.lines().size(),
                         counts_.records);
      }
    }
    finish_block(held);
  }

  // The first table sets the output's columns; the others must carry the same ones.
  void take_columns(const TableReader &reader) {
    if (!first_path_) {
      first_path_ = current_name_;
      carried_ = reader.carried_names();
      writer_.header(output_columns(carried_));
    } else if (reader.carried_names() != carried_) {
      throw CommandLineError(current_name_ + ": its carried columns (" +
                             joined_names(reader.carried_names()) + ") differ from those of " +
                             *first_path_ + " (" + joined_names(carried_) + ")");
    }
  }

  void finish_block(std::size_t count) {
    if (errors_.count() > 0) {
      return; // nothing will be written: only the remaining lines are checked
    }
    evaluate_block(records_, count, outcomes_, settings_);
    for (std::size_t i = 0; i < count; ++i) {
      const Outcome &outcome = outcomes_[i];
      if (!outcome.fault.empty()) {
        errors_.report(current_name_, records_[i].line, outcome.fault);
      } else if (errors_.count() == 0) {
        write_row(writer_, records_[i], outcome.results);
        count_record(records_[i]);
      }
    }
  }

  void count_record(const TableRecord &record) {
    ++counts_.records;
    counts_.excess += record.observed > record.expected ? 1 : 0;
    counts_.deficit += record.observed < record.expected ? 1 : 0;
  }

  const Settings &settings_;
  OutputFile output_;
  TableWriter writer_;
  InputErrors errors_;
  Progress progress_;
  std::vector<TableRecord> records_;
  std::vector<Outcome> outcomes_;
  std::optional<std::string> first_path_;
  std::vector<std::string> carried_;
  std::string current_name_;
  RecordCounts counts_;
};

} // namespace

int run_batch_table(const Settings &settings) {
  if (settings.method == Method::classic) {
    install_classic_fault_handlers();
  }
  BatchRun run(settings);
  return run.run();
}

} // namespace cli
