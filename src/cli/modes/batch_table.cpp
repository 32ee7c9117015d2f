#include "cli/modes/batch_table.hpp"

#include "cli/command_line_error.hpp"
#include "cli/files/output_file.hpp"
#include "cli/files/progress.hpp"
#include "cli/modes/block_budget.hpp"
#include "cli/modes/evaluation_count.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/modes/row_pools.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/table_reader.hpp"
#include "cli/tables/table_writer.hpp"
#include "system/calls.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cli {
namespace {

struct RecordCounts {
  std::uint64_t records = 0;
  std::uint64_t excess = 0;  // O > E
  std::uint64_t deficit = 0; // O < E
};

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
  std::string source; // the name of the table the records come from, for messages
  std::string file;   // the same as given: "-" for standard input
  std::vector<TableRecord> records{block_records};
  std::vector<Outcome> outcomes{block_records};
  std::size_t count = 0;
  std::size_t bytes = 0; // held by the records filled in
};

class BatchRun {
public:
  explicit BatchRun(const Settings &settings)
      : settings_(settings), output_(settings.output),
        writer_(output_, settings.format, settings.numbers), errors_(stderr) {}

  int run() {
    for (const auto &path : settings_.data) {
      read_table(path);
    }
    finish_evaluation();
    if (errors_.count() > 0) {
      return 2;
    }
    if (pools_) {
      pools_->finish(writer_);
    }
    writer_.finish();
    output_.commit();
    progress_.erase();
    if (sys::calls().is_terminal(STDERR_FILENO) == 1) {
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
    Block *filling = &block_to_fill(reader, path);
    while (reader.next(filling->records[filling->count])) {
      filling->bytes += bytes_held(filling->records[filling->count]);
      if (block_is_full(++filling->count, filling->bytes)) {
        show_progress(reader);
        hand_over(*filling);
        filling = &block_to_fill(reader, path);
      }
    }
    show_progress(reader);
    hand_over(*filling);
  }

  // The block the reader fills next, marked with the table its records come from.
  Block &block_to_fill(const TableReader &reader, const std::string &path) {
    Block &block = blocks_[filling_index_];
    block.source = reader.lines().name();
    block.file = path;
    return block;
  }

  void show_progress(const TableReader &reader) {
    progress_.update(reader.lines().name(), reader.lines().bytes_read(), reader.lines().size(),
                     counts_.records);
  }

  // The first table sets the output's columns; the others must carry the same ones.
  void take_columns(const TableReader &reader) {
    const std::string &name = reader.lines().name();
    if (!first_name_) {
      first_name_ = name;
      carried_ = reader.carried_names();
      if (settings_.pool.pools()) {
        pools_ = make_row_pools(settings_, row_columns());
        each_row_evaluated_ = pools_->writes_each_row();
      }
      writer_.header(pools_ ? pools_->columns() : output_columns(row_columns(), settings_));
    } else if (reader.carried_names() != carried_) {
      throw CommandLineError(name + ": its carried columns (" +
                             joined_names(reader.carried_names()) + ") differ from those of " +
                             *first_name_ + " (" + joined_names(carried_) + ")");
    }
  }

  // Writes the block being evaluated, then starts evaluating this one and fills the other.
  void hand_over(Block &block) {
    finish_evaluation();
    filling_index_ ^= 1U;
    if (errors_.count() > 0 || block.count == 0) {
      block.count = 0; // nothing will be written: the remaining lines are only checked
      block.bytes = 0;
      return;
    }
    evaluating_ = &block;
    evaluated_.start();
    try {
      helper_ = std::jthread([&block, this] {
        try {
          evaluate_block(block);
        } catch (...) {
          helper_failure_ = std::current_exception(); // rethrown on the calling thread
        }
        evaluated_.finish();
      });
    } catch (const std::system_error &) {
      evaluate_block(block); // no thread to be had: the work is done here, one block at a time
      evaluated_.finish();
    }
  }

  void evaluate_block(Block &block) {
    for (std::size_t i = 0; i < block.count; ++i) {
      // Records that are only pooled have no figures of their own.
      block.outcomes[i] = each_row_evaluated_ ? evaluate(block.records[i], settings_) : Outcome{};
      evaluated_.add_one();
    }
  }

  void finish_evaluation() {
    if (evaluating_ == nullptr) {
      return;
    }
    // A slow record (the classic method's series at counts near 10^9) shows on the progress.
    evaluated_.wait(std::chrono::milliseconds(100), [this](std::size_t evaluated) {
      progress_.update_records(counts_.records + evaluated);
    });
    if (helper_.joinable()) {
      helper_.join();
    }
    if (helper_failure_) {
      std::rethrow_exception(std::exchange(helper_failure_, nullptr));
    }
    Block &block = *evaluating_;
    evaluating_ = nullptr;
    for (std::size_t i = 0; i < block.count; ++i) {
      const Outcome &outcome = block.outcomes[i];
      if (!outcome.fault.empty()) {
        errors_.report(block.source, block.records[i].line, outcome.fault);
      } else if (errors_.count() == 0) {
        take_record(block, i);
      }
    }
    block.count = 0;
    block.bytes = 0;
  }

  void take_record(const Block &block, std::size_t i) {
    const TableRecord &record = block.records[i];
    const CountRow row{record, with_file_column() ? &block.file : nullptr, std::nullopt};
    if (!pools_) {
      write_row(writer_, row, block.outcomes[i], settings_);
    } else if (const auto error = pools_->take(writer_, row, block.outcomes[i])) {
      errors_.report(block.source, record.line, *error);
      return;
    }
    count_record(record);
  }

  // Rows from several tables say which one each comes from.
  bool with_file_column() const { return settings_.data.size() > 1; }

  RowColumns row_columns() const { return {with_file_column(), carried_, false}; }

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
  Block *evaluating_ = nullptr;
  EvaluationCount evaluated_; // of the block being evaluated
  std::exception_ptr helper_failure_;
  std::jthread helper_; // after the blocks, so that it is joined before they go
  std::optional<std::string> first_name_;
  std::vector<std::string> carried_;
  std::unique_ptr<RowPools> pools_; // when the rows are pooled, tested or compared
  bool each_row_evaluated_ = true;  // set before the first block is evaluated
  RecordCounts counts_;
};

} // namespace

int run_batch_table(const Settings &settings) {
  BatchRun run(settings);
  return run.run();
}

} // namespace cli
