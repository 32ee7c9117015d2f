/*
 * Compares the SMRs of the two levels of the --compare column. take() refuses rows that cannot be
 * pooled and rows of a third level. It adds each other row's O and E to one of two sides of the
 * pool keyed by the row's --pool-by labels. Sides follow the levels' order of first appearance.
 * finish() needs both levels. It writes one comparison row per pool, in the order keys_ gives
 * them, and then the total over all pools when --total is set. write_comparison() refuses a pool
 * that lacks a side or has no deaths on either side.
 */
#include "cli/modes/compared_levels.hpp"

#include "analysis/stratified/smr_comparison.hpp"
#include "cli/command_line_error.hpp"
#include "cli/modes/result_row.hpp"

#include <algorithm>
#include <exception>

namespace cli {

ComparedLevels::ComparedLevels(const Settings &settings, const RowColumns &row_columns)
    : settings_(settings), label_columns_(row_columns),
      compared_(label_columns_.position("--compare", settings.pool.compare)) {
  for (const auto &name : settings.pool.by) {
    by_.push_back(label_columns_.position("--pool-by", name));
  }
}

std::vector<Column> ComparedLevels::columns() const {
  std::vector<Column> columns;
  for (const auto &name : settings_.pool.by) {
    columns.push_back({name, false});
  }
  const std::string &level = settings_.pool.compare;
  const std::string measure = measure_name(settings_);
  // The confidence level times 100 goes into the limits' column names, as the text setting_text
  // gives for it.
  const std::string percent = "_" + setting_text(settings_.design.level * 100.0);
  columns.push_back({level + "_1", false});
  columns.push_back({level + "_2", false});
  for (const std::string &name :
       {std::string("O_1"), std::string("E_1"), measure + "_1", std::string("O_2"),
        std::string("E_2"), measure + "_2", measure + "_ratio", "lower" + percent,
        "upper" + percent, std::string("p_two_sided_minlike")}) {
    columns.push_back({name, true});
  }
  return columns;
}

std::optional<std::string> ComparedLevels::take(TableWriter & /*writer*/, const CountRow &row,
                                                const Outcome & /*outcome*/) {
  if (auto refused = unpoolable(row.record)) {
    return refused;
  }
  const std::string &level = label_columns_.value(row, compared_);
  // The level's index in levels_ is its side. A level not yet seen gets levels_.size(), which
  // becomes its index once it is pushed. Example: levels "A", "B", "A" give sides 0, 1, 0.
  auto side =
      static_cast<std::size_t>(std::find(levels_.begin(), levels_.end(), level) - levels_.begin());
  if (side == levels_.size()) {
    // A third level is refused before any pool is touched, so the refused row adds nothing.
    if (levels_.size() == 2) {
      return "--compare " + settings_.pool.compare + ": a third level, \"" + level +
             "\"; it compares two (\"" + levels_[0] + "\" and \"" + levels_[1] + "\")";
    }
    levels_.push_back(level);
  }
  const std::size_t index = keys_.index_of(label_columns_.key(row, by_));
  // pools_ runs parallel to keys_, and an index equal to pools_.size() marks a key seen for the
  // first time.
  if (index == pools_.size()) {
    pools_.emplace_back();
  }
  pools_[index][side].add(row.record.observed, row.record.expected);
  return std::nullopt;
}

void ComparedLevels::finish(TableWriter &writer) {
  const std::string &column = settings_.pool.compare;
  // The second level can only be known once every row has been taken, so this check waits until
  // finish().
  if (levels_.size() < 2) {
    throw CommandLineError(
        "--compare " + column + ": " +
        (levels_.empty() ? std::string("no level") : "one level only, \"" + levels_[0] + "\"") +
        "; it compares two");
  }
  Sides total;
  // Each side of the total is the sum of that side over all pools.
  for (std::size_t i = 0; i < pools_.size(); ++i) {
    write_comparison(writer, keys_.key(i), pools_[i]);
    for (std::size_t side = 0; side < 2; ++side) {
      total[side].add(pools_[i][side].observed(), pools_[i][side].expected());
    }
  }
  if (settings_.pool.total) {
    write_comparison(writer, total_labels(by_.size()), total);
  }
}

analysis::SmrComparison ComparedLevels::compared(const std::array<TableRecord, 2> &records,
                                                 const std::string &name) const {
  // Any failure of the comparison is rethrown as CommandLineError, naming the pool.
  try {
    return analysis::compare_smrs(records[0].observed, records[0].expected, records[1].observed,
                                  records[1].expected, settings_.design.level);
  } catch (const std::exception &error) {
    throw CommandLineError("--compare " + settings_.pool.compare + ": pool " + name +
                           ": cannot compare: " + error.what());
  }
}

void ComparedLevels::write_comparison(TableWriter &writer, const std::vector<std::string> &labels,
                                      const Sides &sides) {
  const std::string name = pool_name(labels);
  std::array<TableRecord, 2> records;
  for (std::size_t side = 0; side < 2; ++side) {
    // A pool where only one level appeared has nothing to compare.
    if (sides[side].rows() == 0) {
      throw CommandLineError("--compare " + settings_.pool.compare + ": pool " + name +
                             " has no row of \"" + levels_[side] + "\"");
    }
    records[side] = pooled_record(labels, sides[side], name + " (" + levels_[side] + ")");
  }
  // With O = 0 on both sides there is no ratio to estimate.
  if (records[0].observed + records[1].observed == 0.0) {
    throw CommandLineError("--compare " + settings_.pool.compare + ": pool " + name +
                           " has no deaths in either level; there is no ratio to estimate");
  }
  const analysis::SmrComparison comparison = compared(records, name);
  for (const auto &label : labels) {
    writer.label(label);
  }
  writer.label(levels_[0]);
  writer.label(levels_[1]);
  for (const TableRecord &record : records) {
    writer.number_as_given(record.observed_text);
    writer.number_as_given(record.expected_text);
    // Each side's SMR is O / E; for example, O = 12 and E = 8 give 1.5.
    writer.number(record.observed / record.expected);
  }
  // The ratio, its limits and the p-value come from compare_smrs with the first level's sums
  // passed first.
  writer.number(comparison.ratio);
  writer.number(comparison.lower);
  writer.number(comparison.upper);
  writer.number(comparison.p_two_sided);
  writer.end_row();
}

} // namespace cli
