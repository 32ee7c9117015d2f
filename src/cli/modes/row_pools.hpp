// What the batch table does with its records when they are pooled, tested or compared
// (--pool-by, --total, --trend, --compare): the output's columns, each record taken in as it
// comes, and the pooled rows written at the end. A pool holds sums, not records, so that any
// stream of (labels, O, E) rows can be pooled; the tests across a pool's rows keep 24 bytes a
// row. Implemented by pooled_rows and compared_levels; called by the batch table.
#pragma once

#include "analysis/record_results.hpp"
#include "analysis/stratified/count_sums.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/table_reader.hpp"
#include "cli/tables/table_writer.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class RowPools {
public:
  virtual ~RowPools() = default;

  virtual std::vector<Column> columns() const = 0;

  // Whether each record is written as its own row too, with its own figures.
  virtual bool writes_each_row() const = 0;

  // Takes the record into its pool, and writes its row when each is written (results are its
  // figures then). Returns the message for the record's line when it cannot be taken.
  virtual std::optional<std::string> take(TableWriter &writer, const std::string *file,
                                          const TableRecord &record,
                                          const analysis::RecordResults &results) = 0;

  // Writes the pooled rows. Throws CommandLineError for a pool that cannot be evaluated.
  virtual void finish(TableWriter &writer) = 0;
};

// The pools the settings ask for, the tables carrying these columns. Throws CommandLineError
// for a column the tables do not carry.
std::unique_ptr<RowPools> make_row_pools(const Settings &settings, bool with_file,
                                         const std::vector<std::string> &carried);

// Helpers of the pools.

// The labels of a row that pools are keyed by and levels read from: the table's name (the
// column "file", when the run reads several tables) and the carried columns.
class LabelColumns {
public:
  LabelColumns(bool with_file, const std::vector<std::string> &carried);

  // The position of the column an option names. Throws CommandLineError for a name that is
  // none of them.
  std::size_t position(const std::string &option, const std::string &name) const;

  // A record's label at the position; file is its table's name as given (given when the run
  // reads several tables).
  const std::string &value(const std::string *file, const TableRecord &record,
                           std::size_t position) const;

  // A record's labels at the positions: its pool.
  std::vector<std::string> key(const std::string *file, const TableRecord &record,
                               const std::vector<std::size_t> &positions) const;

private:
  bool with_file_;
  std::vector<std::string> names_;
};

// Numbers the keys in the order they first come.
class KeyOrder {
public:
  std::size_t index_of(const std::vector<std::string> &key);
  std::size_t size() const { return keys_.size(); }
  const std::vector<std::string> &key(std::size_t index) const { return keys_[index]; }

private:
  std::map<std::vector<std::string>, std::size_t> indexes_;
  std::vector<std::vector<std::string>> keys_;
};

// A pooled row as a record: its labels, and O and E summed (O as a whole number, E to 15
// significant digits, the digits any decimal E keeps in double precision). Throws
// CommandLineError, naming the pool, when its sums cannot be evaluated: E = 0, or O or E beyond
// the largest count.
TableRecord pooled_record(const std::vector<std::string> &labels, const analysis::CountSums &sums,
                          const std::string &pool_name);

// How a pool is named in messages: "Lung, men", or "the total".
std::string pool_name(const std::vector<std::string> &key);

// The first label of the total row.
inline constexpr const char *total_label = "Total";

// The labels of the total row: "Total", then empty ones.
std::vector<std::string> total_labels(std::size_t count);

// A pooled record's figures; throws CommandLineError when they cannot be computed.
analysis::RecordResults pooled_results(const TableRecord &record, const Settings &settings,
                                       const std::string &pool);

} // namespace cli
