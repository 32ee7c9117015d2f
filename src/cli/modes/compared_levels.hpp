// Two SMRs compared (--compare COL): the records of each of the column's two levels are summed,
// within each pool of the --pool-by columns (or over all), and each pool's row gives both SMRs,
// their ratio (first level over second, in order of appearance) with exact conditional limits,
// and the exact two-sided p-value; --total adds the comparison over all pools. Its rows have no
// person-years. Called through RowPools by the batch table and the cohort mode.
#pragma once

#include "analysis/stratified/smr_comparison.hpp"
#include "cli/modes/row_pools.hpp"

#include <array>

namespace cli {

class ComparedLevels : public RowPools {
public:
  ComparedLevels(const Settings &settings, const RowColumns &row_columns);

  std::vector<Column> columns() const override;
  bool writes_each_row() const override { return false; }
  std::optional<std::string> take(TableWriter &writer, const CountRow &row,
                                  const Outcome &outcome) override;
  void finish(TableWriter &writer) override;

private:
  using Sides = std::array<analysis::CountSums, 2>; // the sums of each level

  analysis::SmrComparison compared(const std::array<TableRecord, 2> &records,
                                   const std::string &name) const;
  void write_comparison(TableWriter &writer, const std::vector<std::string> &labels,
                        const Sides &sides);

  const Settings &settings_;
  LabelColumns label_columns_;
  std::vector<std::size_t> by_; // the positions of the --pool-by columns
  std::size_t compared_;        // the position of the --compare column
  std::vector<std::string> levels_;
  KeyOrder keys_;
  std::vector<Sides> pools_;
};

} // namespace cli
