/*
 * Pools count rows for the stratified tables. Without --pool-by, each row is written as it comes,
 * with empty test cells, and every row that has expected deaths becomes one stratum of the total.
 * With --pool-by, rows are summed per key, and finish() writes each pool with a heterogeneity test
 * across its rows, plus a trend test when --trend is set. The total then treats each pool as one
 * stratum scored by its rows' shared score. Scores come from the --trend column, either as numbers
 * or by order of first appearance (--scores order).
 */
#include "cli/modes/pooled_rows.hpp"

#include "analysis/stratified/heterogeneity_test.hpp"
#include "analysis/stratified/trend_test.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/tables/text_number.hpp"

#include <array>
#include <cmath>

namespace cli {
namespace {

// The none direction, and any value not listed, is written as "none".
const char *direction_name(analysis::TrendDirection direction) {
  switch (direction) {
  case analysis::TrendDirection::increasing:
    return "increasing";
  case analysis::TrendDirection::decreasing:
    return "decreasing";
  case analysis::TrendDirection::none:
    break;
  }
  return "none";
}

// The tests' columns after the figures: heterogeneity's (the first, the rows pooled), then the
// trend's, its direction last.
constexpr std::array<const char *, 5> heterogeneity_columns{
    "strata", "chi2_heterogeneity", "df_heterogeneity", "p_heterogeneity", "p_heterogeneity_exact"};
constexpr std::array<const char *, 3> trend_columns{"chi2_trend", "p_trend", "trend"};

void write_missing(TableWriter &writer, std::size_t cells) {
  for (std::size_t cell = 0; cell < cells; ++cell) {
    writer.missing();
  }
}

} // namespace

PooledRows::PooledRows(const Settings &settings, const RowColumns &row_columns)
    : settings_(settings), row_columns_(row_columns), label_columns_(row_columns) {
  for (const auto &name : settings.pool.by) {
    by_.push_back(label_columns_.position("--pool-by", name));
  }
  if (!settings.pool.trend.empty()) {
    trend_ = label_columns_.position("--trend", settings.pool.trend);
  }
}

std::vector<Column> PooledRows::columns() const {
  // Without pools the columns are those of the rows themselves; with pools the labels are the
  // --pool-by names, and the person-years column is kept only when the rows have one.
  std::vector<Column> columns =
      by_.empty()
          ? output_columns(row_columns_, settings_)
          : output_columns({false, settings_.pool.by, row_columns_.person_years}, settings_);
  for (const char *name : heterogeneity_columns) {
    columns.push_back({name, true});
  }
  if (trend_) {
    for (std::size_t i = 0; i < trend_columns.size(); ++i) {
      // The second field is false only for the last column, "trend", whose cells are direction
      // words.
      columns.push_back({trend_columns[i], i + 1 < trend_columns.size()}); // a label last
    }
  }
  return columns;
}

// A score from the --trend column: its number, or the value's place in order of appearance.
std::optional<double> PooledRows::score_of(const std::string &value) {
  if (settings_.pool.scores == ScoreOrigin::order) {
    // try_emplace keeps the first score a value gets. The value computed here is used only when
    // the value is new. Example: "low", "high", "low" score 1, 2, 1.
    const auto [where, added] =
        in_order_.try_emplace(value, static_cast<double>(in_order_.size() + 1));
    return where->second;
  }
  auto number = parse_number(value);
  // A value that fails to parse is tried again after with_decimal_point when has_decimal_comma
  // finds a comma.
  if (!number && has_decimal_comma(value)) {
    number = parse_number(with_decimal_point(value));
  }
  // Infinite and NaN scores are refused like text.
  if (!number || !std::isfinite(*number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> PooledRows::take(TableWriter &writer, const CountRow &row,
                                            const Outcome &outcome) {
  if (auto refused = unpoolable(row.record)) {
    return refused;
  }
  analysis::Stratum stratum{row.record.observed, row.record.expected, 0.0};
  // The score is settled before anything is summed, so a refused row leaves no trace. In order
  // mode every value has a score.
  if (trend_) {
    const std::string &value = label_columns_.value(row, *trend_);
    const auto score = score_of(value);
    if (!score) {
      return "--trend " + settings_.pool.trend + ": the score must be a number, found \"" + value +
             "\" (or give --scores order)";
    }
    stratum.score = *score;
  }
  // The total's person-years count every taken row, strata or not.
  total_person_years_.add(row.person_years);
  // A row without expected deaths (nor deaths) is in no test: it adds its person-years only.
  const bool is_stratum = has_expected(row.record);
  // Without pools nothing waits for finish(): the row is written now, and its tests are left
  // empty.
  if (by_.empty()) {
    write_row_cells(writer, row, outcome, settings_);
    write_no_tests(writer);
    writer.end_row();
    if (is_stratum) {
      total_.add(stratum);
    }
    return std::nullopt;
  }
  // An index equal to pools_.size() marks a key seen for the first time; the new pool is appended
  // to line up with it.
  const std::size_t index = keys_.index_of(label_columns_.key(row, by_));
  if (index == pools_.size()) {
    pools_.emplace_back();
  }
  Pool &pool = pools_[index];
  pool.person_years.add(row.person_years);
  // A row without expected deaths still creates its pool and adds person-years.
  if (!is_stratum) {
    return std::nullopt;
  }
  pool.strata.add(stratum);
  // pool.score keeps the first stratum's score; a later different score clears one_score. Example:
  // scores 1, 1, 2 leave one_score false.
  if (pool.strata.strata().size() == 1) {
    pool.score = stratum.score;
  } else if (pool.score != stratum.score) {
    pool.one_score = false;
  }
  return std::nullopt;
}

void PooledRows::write_no_tests(TableWriter &writer) {
  write_missing(writer, heterogeneity_columns.size() + (trend_ ? trend_columns.size() : 0));
}

void PooledRows::write_tests(TableWriter &writer, std::size_t rows,
                             std::span<const analysis::Stratum> strata, bool with_scores) {
  // The count of rows pooled fills the "strata" column.
  writer.number(static_cast<double>(rows));
  if (const auto test = analysis::heterogeneity_test(strata)) {
    writer.number(test->chi_square);
    writer.number(test->degrees_of_freedom);
    writer.number(test->p_value);
    write_optional(writer, test->p_exact);
  } else {
    // One cell fewer, because "strata" is already written.
    write_missing(writer, heterogeneity_columns.size() - 1);
  }
  if (!trend_) {
    return;
  }
  // Without scores for every stratum, the trend cells are left empty.
  const auto test = with_scores ? analysis::trend_test(strata) : std::nullopt;
  if (test) {
    writer.number(test->chi_square);
    writer.number(test->p_value);
    writer.label(direction_name(test->direction));
  } else {
    write_missing(writer, trend_columns.size());
  }
}

// A pooled row's cells up to its tests: its labels, the person-years of its groups where the
// rows count them, its sums and their figures.
void PooledRows::write_pooled_cells(TableWriter &writer, const TableRecord &record,
                                    const PersonYearsSum &person_years, const std::string &name) {
  std::optional<PersonYears> years;
  // Person-years are shown only when the rows carry them.
  if (row_columns_.person_years) {
    years = PersonYears{person_years.years(), 0};
  }
  write_row_cells(writer, {record, nullptr, years},
                  {pooled_results(record, settings_, name), std::string()}, settings_);
}

void PooledRows::write_pool(TableWriter &writer, const std::vector<std::string> &labels,
                            const Pool &pool) {
  const std::string name = pool_name(labels);
  const TableRecord record = pooled_record(labels, pool.strata.sums(), name);
  write_pooled_cells(writer, record, pool.person_years, name);
  write_tests(writer, pool.strata.strata().size(), pool.strata.strata(), true);
  writer.end_row();
}

void PooledRows::finish(TableWriter &writer) {
  for (std::size_t i = 0; i < pools_.size(); ++i) {
    const Pool &pool = pools_[i];
    write_pool(writer, keys_.key(i), pool);
    // One pool with mixed scores removes the total's trend. Each pool enters the total as a single
    // stratum, scored 0 when it had no stratum.
    total_has_scores_ = total_has_scores_ && pool.one_score;
    total_.add(
        {pool.strata.sums().observed(), pool.strata.sums().expected(), pool.score.value_or(0.0)});
  }
  // A table without records has no total to show.
  if ((settings_.pool.total || by_.empty()) && total_.sums().rows() > 0) {
    write_total(writer);
  }
}

// The total's tests run across the rows above it. Its trend needs a score for each: a pool
// whose rows have several scores has none, and the total then shows no trend.
void PooledRows::write_total(TableWriter &writer) {
  // The blank label cells match the row's label columns: the rows' labels plus the file column, or
  // one per --pool-by column.
  const std::size_t labels =
      by_.empty() ? row_columns_.labels.size() + (row_columns_.with_file ? 1 : 0) : by_.size();
  const TableRecord record = pooled_record(total_labels(labels), total_.sums(), pool_name({}));
  write_pooled_cells(writer, record, total_person_years_, pool_name({}));
  write_tests(writer, total_.strata().size(), total_.strata(), total_has_scores_);
  writer.end_row();
}

} // namespace cli
