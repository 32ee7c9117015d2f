/*
 * Evaluates every record of one or more tables and writes one output row per record, using two
 * blocks in turn. The main thread reads into one block while a helper thread evaluates the other,
 * and the main thread writes a block's rows only after joining the helper. The first table fixes
 * the header. Each fault is reported with its table and line; once any error is reported, no more
 * rows are written, but the remaining lines are still read. The output is committed, with status
 * 0, only when no error was reported; otherwise the status is 2.
 */
#include "cli/batch_table.hpp"

#include "cli/classic_statistics.hpp"
#include "cli/command_line_error.hpp"
#include "cli/exact_statistics.hpp"
#include "cli/input_errors.hpp"
#include "cli/output_file.hpp"
#include "cli/progress.hpp"
#include "cli/table_reader.hpp"
#include "cli/table_writer.hpp"

#include <array>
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

// Must stay in the order in which write_row writes the eleven values after the labels.
const std::vector<std::string> result_names{
    "O",      "E",           "SMR",         "lower",
    "upper",  "p_one_sided", "p_two_sided", "p_mid_two_sided",
    "zpower", "power",       "power_exact"};

// Written on the helper thread and read on the main thread only after the join.
struct Outcome {
  RecordResults results;
  std::string fault; // why the record could not be evaluated; empty when it was
};

struct RecordCounts {
  std::uint64_t records = 0;
  std::uint64_t excess = 0;  // O > E
  std::uint64_t deficit = 0; // O < E
};

// Classic takes the records' 32-bit fields, exact takes the full ones. Every failure becomes a
// message here, because an exception escaping the helper thread's function would call
// std::terminate.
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

// An undefined figure is written as the writer's missing value rather than as a number.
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

// Carried names come first with the flag false, then the result names with it true, matching the
// order of write_row.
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

// For example, {"sex", "age"} gives "sex, age", and an empty list gives "none".
std::string joined_names(const std::vector<std::string> &names) {
  std::string text;
  for (const auto &name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "none" : text;
}

// A block of records: filled by the reader on the main thread, evaluated on the helper thread
// while the reader fills the other block, then written on the main thread.
struct Block {
  std::string source; // the name of the table the records come from
  // Sized once and reused: the reader and the helper overwrite the records and outcomes in place.
  std::vector<TableRecord> records{block_size};
  std::vector<Outcome> outcomes{block_size};
  std::size_t count = 0;
};

class BatchRun {
public:
  explicit BatchRun(const Settings &settings)
      : settings_(settings), output_(settings.output),
        writer_(output_, settings.format, settings.digits), errors_(stderr) {}

  // After the last table, the final block still being evaluated must be joined and written before
  // errors are counted.
  int run() {
    for (const auto &path : settings_.data) {
      read_table(path);
    }
    finish_evaluation();
    if (errors_.count() > 0) {
      return 2;
    }
    // The writer is finished before the commit, so the file appears only once its content is
    // complete.
    writer_.finish();
    output_.commit();
    progress_.erase();
    // The summary goes only to a terminal, so standard error redirected to a file gets nothing on
    // success.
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
    TableReader reader(path, errors_, settings_.method == Method::classic, settings_.reading);
    take_columns(reader);
    Block *filling = &blocks_[filling_index_];
    filling->source = reader.lines().name();
    // The reader fills the slot in place; when the block is full, it is handed over and filling
    // moves to the other block.
    while (reader.next(filling->records[filling->count])) {
      if (++filling->count == block_size) {
        hand_over(*filling);
        filling = &blocks_[filling_index_];
        filling->source = reader.lines().name();
        progress_.update(reader.lines().name(), reader.lines().bytes_read(), reader.lines().size(),
                         counts_.records);
      }
    }
    // The last, possibly partial or empty, block is handed over too.
    hand_over(*filling);
  }

  // The first table sets the output's columns; the others must carry the same ones.
  void take_columns(const TableReader &reader) {
    const std::string &name = reader.lines().name();
    if (!first_name_) {
      first_name_ = name;
      carried_ = reader.carried_names();
      writer_.header(output_columns(carried_));
    } else if (reader.carried_names() != carried_) {
      // Thrown to the command line's entry, which ends the run with status 2.
      throw CommandLineError(name + ": its carried columns (" +
                             joined_names(reader.carried_names()) + ") differ from those of " +
                             *first_name_ + " (" + joined_names(carried_) + ")");
    }
  }

  // Writes the block being evaluated, then starts evaluating this one and fills the other.
  void hand_over(Block &block) {
    // The block about to be filled next is the one still being evaluated, so its rows must be
    // written and its count cleared first.
    finish_evaluation();
    filling_index_ ^= 1U;
    if (errors_.count() > 0 || block.count == 0) {
      block.count = 0; // nothing will be written: the remaining lines are only checked
      return;
    }
    evaluating_ = &block;
    // The lambda holds the block by reference; the block lives in blocks_, which outlives helper_.
    // The previous thread has already been joined, so this assignment does not wait.
    helper_ = std::jthread([&block, this] {
      for (std::size_t i = 0; i < block.count; ++i) {
        block.outcomes[i] = evaluate(block.records[i], settings_);
      }
    });
  }

  // The join makes the helper's outcomes visible. Faults are reported, rows are written only while
  // no error has been reported, and the count is reset so the block can be refilled.
  void finish_evaluation() {
    if (evaluating_ == nullptr) {
      return;
    }
    helper_.join();
    Block &block = *evaluating_;
    evaluating_ = nullptr;
    for (std::size_t i = 0; i < block.count; ++i) {
      const Outcome &outcome = block.outcomes[i];
      if (!outcome.fault.empty()) {
        errors_.report(block.source, block.records[i].line, outcome.fault);
      } else if (errors_.count() == 0) {
        write_row(writer_, block.records[i], outcome.results);
        count_record(block.records[i]);
      }
    }
    block.count = 0;
  }

  // Counts only written rows; a record with O equal to E is in neither count.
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
  std::array<Block, 2> blocks_;
  unsigned filling_index_ = 0;
  // Null while no helper thread is evaluating.
  Block *evaluating_ = nullptr;
  std::jthread helper_; // after the blocks, so that it is joined before they go
  std::optional<std::string> first_name_;
  std::vector<std::string> carried_;
  RecordCounts counts_;
};

} // namespace

int run_batch_table(const Settings &settings) {
  if (settings.method == Method::classic) {
    // Installed before any record is evaluated.
    install_classic_fault_handlers();
  }
  BatchRun run(settings);
  return run.run();
}

} // namespace cli
