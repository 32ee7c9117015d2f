// Pooled rows (--pool-by, --total, --trend): the rows that share the --pool-by columns are
// summed into one row with every figure of a record's row (and the person-years of its groups,
// where the rows count them), followed by the tests across the pool's rows: heterogeneity
// (chi-square, and its exact p-value where fitted counts are small) and, with --trend, the trend
// over the categories' scores. --total adds a row pooled over all, whose tests run across the
// rows above it; without --pool-by each row keeps its own row. Called through RowPools by the
// batch table and the cohort mode.
#pragma once

#include "analysis/stratified/pooled_strata.hpp"
#include "cli/modes/row_pools.hpp"

#include <map>

namespace cli {

class PooledRows : public RowPools {
public:
  PooledRows(const Settings &settings, const RowColumns &row_columns);

  std::vector<Column> columns() const override;
  bool writes_each_row() const override { return settings_.pool.by.empty(); }
  std::optional<std::string> take(TableWriter &writer, const CountRow &row,
                                  const Outcome &outcome) override;
  void finish(TableWriter &writer) override;

private:
  struct Pool {
    analysis::PooledStrata strata;
    std::optional<double> score; // the score of every row, when they share one
    bool one_score = true;
    PersonYearsSum person_years;
  };

  std::optional<double> score_of(const std::string &value);
  // with_scores: each of the strata has a score, so the trend can be tested across them.
  void write_tests(TableWriter &writer, std::size_t rows, std::span<const analysis::Stratum> strata,
                   bool with_scores);
  void write_no_tests(TableWriter &writer);
  void write_pool(TableWriter &writer, const std::vector<std::string> &labels, const Pool &pool);
  void write_pooled_cells(TableWriter &writer, const TableRecord &record,
                          const PersonYearsSum &person_years, const std::string &name);
  void write_total(TableWriter &writer);

  const Settings &settings_;
  RowColumns row_columns_;
  LabelColumns label_columns_;
  std::vector<std::size_t> by_;            // the positions of the --pool-by columns
  std::optional<std::size_t> trend_;       // the position of the --trend column
  std::map<std::string, double> in_order_; // --scores order: each value's place
  KeyOrder keys_;
  std::vector<Pool> pools_;
  // The rows of the total: the pools, or without --pool-by the records themselves.
  analysis::PooledStrata total_;
  bool total_has_scores_ = true;
  PersonYearsSum total_person_years_; // of every row, each group's once
};

} // namespace cli
