/*
 * Chooses the pooling strategy and supplies the helpers the pools share. make_row_pools builds
 * compared levels when --compare is given and plain pooled rows otherwise. LabelColumns maps
 * option-named columns to positions over the file name and the labels, and KeyOrder numbers pool
 * keys by first appearance. PersonYearsSum counts each group's follow-up once. pooled_record and
 * pooled_results turn a pool's sums into a record and its figures, throwing CommandLineError that
 * names the pool when they cannot.
 */
#include "cli/modes/row_pools.hpp"

#include "analysis/exact_statistics.hpp"
#include "cli/command_line_error.hpp"
#include "cli/modes/compared_levels.hpp"
#include "cli/modes/pooled_rows.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>

namespace cli {
namespace {

// The digits of a pooled E: a sum of decimals given with up to 15 significant digits keeps them.
constexpr int pooled_expected_digits = 15;

// Lists the label columns for the error message; an empty list reads "none".
std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const auto &name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "none" : text;
}

} // namespace

// A non-empty compare list wins: ComparedLevels is built whatever pool.by holds.
std::unique_ptr<RowPools> make_row_pools(const Settings &settings, const RowColumns &columns) {
  if (!settings.pool.compare.empty()) {
    return std::make_unique<ComparedLevels>(settings, columns);
  }
  return std::make_unique<PooledRows>(settings, columns);
}

// The file column, when present, takes position 0 and shifts every label by one; value reads
// positions with the same layout.
LabelColumns::LabelColumns(const RowColumns &columns) : with_file_(columns.with_file) {
  if (columns.with_file) {
    names_.emplace_back(file_column);
  }
  names_.insert(names_.end(), columns.labels.begin(), columns.labels.end());
}

std::size_t LabelColumns::position(const std::string &option, const std::string &name) const {
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) {
    throw CommandLineError(option + ": no column named \"" + name + "\" among the label columns (" +
                           joined(names_) + ")");
  }
  // The first column with the name wins, so a repeated label name always resolves to its earliest
  // position.
  return static_cast<std::size_t>(found - names_.begin());
}

const std::string &LabelColumns::value(const CountRow &row, std::size_t position) const {
  if (with_file_) {
    // Position 0 reads through row.file, so with the file column every row must carry a file
    // pointer.
    return position == 0 ? *row.file : row.record.labels[position - 1];
  }
  return row.record.labels[position];
}

std::vector<std::string> LabelColumns::key(const CountRow &row,
                                           const std::vector<std::size_t> &positions) const {
  std::vector<std::string> key;
  key.reserve(positions.size());
  for (const std::size_t position : positions) {
    key.push_back(value(row, position));
  }
  return key;
}

bool has_expected(const TableRecord &record) {
  return record.expected >= analysis::smallest_expected;
}

std::optional<std::string> unpoolable(const TableRecord &record) {
  // A row with expected deaths, or with O = 0 against none, can be pooled; only O > 0 with E below
  // smallest_expected is refused.
  if (has_expected(record) || record.observed == 0.0) {
    return std::nullopt;
  }
  return "O = " + record.observed_text +
         " against no expected deaths (a rate of 0): an SMR without bound, which no pool can take";
}

void PersonYearsSum::add(const std::optional<PersonYears> &person_years) {
  // insert reports true only for a group not yet seen, so two cause rows of group 3, each with
  // 1000 years, add 1000 once.
  if (person_years && groups_.insert(person_years->group).second) {
    years_ += person_years->years;
  }
}

std::size_t KeyOrder::index_of(const std::vector<std::string> &key) {
  // try_emplace proposes the current count as the index: a new key keeps it and is appended, a
  // seen key returns its stored index, so indexes run 0, 1, 2 in order of first appearance.
  const auto [where, added] = indexes_.try_emplace(key, keys_.size());
  if (added) {
    keys_.push_back(key);
  }
  return where->second;
}

std::string pool_name(const std::vector<std::string> &key) {
  if (key.empty()) {
    return "the total";
  }
  std::string name;
  for (const auto &value : key) {
    name += (name.empty() ? "" : ", ") + value;
  }
  return "\"" + name + "\"";
}

// A count of 3 gives "Total", "", ""; a count of 0 gives no labels.
std::vector<std::string> total_labels(std::size_t count) {
  std::vector<std::string> labels(count);
  if (count > 0) {
    labels.front() = total_label;
  }
  return labels;
}

TableRecord pooled_record(const std::vector<std::string> &labels, const analysis::CountSums &sums,
                          const std::string &pool_name) {
  TableRecord record;
  record.labels = labels;
  record.observed = sums.observed();
  record.expected = sums.expected();
  // The negated comparison also refuses a NaN sum, which fails every comparison.
  if (!(record.expected >= analysis::smallest_expected)) {
    throw CommandLineError("pool " + pool_name + ": E sums to 0; a pool needs expected deaths");
  }
  if (record.observed > analysis::largest_count || record.expected > analysis::largest_count) {
    throw CommandLineError("pool " + pool_name + ": O or E sums beyond 1e10, the largest count");
  }
  // O is written with 17 significant digits, so a summed whole O up to the largest count keeps
  // every digit.
  append_number(record.observed_text, record.observed, 17);
  append_number(record.expected_text, record.expected, pooled_expected_digits);
  return record;
}

analysis::RecordResults pooled_results(const TableRecord &record, const Settings &settings,
                                       const std::string &pool) {
  // Goes through the same evaluate as a single row, so a pool's figures follow --method; a fault
  // stops the run instead of leaving empty cells.
  Outcome outcome = evaluate(record, settings);
  if (!outcome.fault.empty()) {
    throw CommandLineError("pool " + pool + ": " + outcome.fault);
  }
  return outcome.results;
}

} // namespace cli
