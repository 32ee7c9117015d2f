// What a mode does with its rows when they are pooled, tested or compared (--pool-by, --total,
// --trend, --compare): the output's columns, each row taken in as it comes, and the pooled rows
// written at the end. A pool holds sums, not records, so that any stream of (labels, O, E) rows
// can be pooled: a batch table's records, or a cohort's rows with their person-years; the tests
// across a pool's rows keep 24 bytes a row. Implemented by pooled_rows and compared_levels;
// called by the batch table and the cohort mode.
#pragma once

#include "analysis/record_results.hpp"
#include "analysis/stratified/count_sums.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/options/options.hpp"
#include "cli/tables/table_reader.hpp"
#include "cli/tables/table_writer.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace cli {

class RowPools {
public:
  virtual ~RowPools() = default;

  virtual std::vector<Column> columns() const = 0;

  // Whether each row is written as its own row too, with its own figures.
  virtual bool writes_each_row() const = 0;

  // Takes the row into its pool, and writes it when each is written (the outcome holds its
  // figures then). Returns the message for the row when it cannot be taken.
  virtual std::optional<std::string> take(TableWriter &writer, const CountRow &row,
                                          const Outcome &outcome) = 0;

  // Writes the pooled rows. Throws CommandLineError for a pool that cannot be evaluated.
  virtual void finish(TableWriter &writer) = 0;
};

// The pools the settings ask for, of rows with these columns. Throws CommandLineError for a
// column the rows do not have.
std::unique_ptr<RowPools> make_row_pools(const Settings &settings, const RowColumns &columns);

// Helpers of the pools.

// The labels of a row that pools are keyed by and levels read from: the table's name (the
// column "file", when the run reads several tables) and the labels.
class LabelColumns {
public:
  explicit LabelColumns(const RowColumns &columns);

  // The position of the column an option names. Throws CommandLineError for a name that is
  // none of them.
  std::size_t position(const std::string &option, const std::string &name) const;

  // A row's label at the position.
  const std::string &value(const CountRow &row, std::size_t position) const;

  // A row's labels at the positions: its pool.
  std::vector<std::string> key(const CountRow &row,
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

// Whether a row has expected deaths. A cohort's row may have none (its follow-up all at a rate
// of 0, as a cause of one sex has in the other): it adds its person-years to its pool but is no
// stratum of the pool's tests. A table's records always have them.
bool has_expected(const TableRecord &record);

// Why a row cannot be pooled: deaths against no expected deaths, an SMR without bound. None for
// a row that can.
std::optional<std::string> unpoolable(const TableRecord &record);

// Person-years summed over a pool's rows, each group's once: the rows of the causes of one group
// share its follow-up. Rows without person-years (a table's records) add nothing.
class PersonYearsSum {
public:
  void add(const std::optional<PersonYears> &person_years);
  double years() const { return years_; }

private:
  std::unordered_set<std::size_t> groups_;
  double years_ = 0.0;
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
