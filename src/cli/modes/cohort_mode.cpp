#include "cli/modes/cohort_mode.hpp"

#include "analysis/person_years/person_years_table.hpp"
#include "cli/command_line_error.hpp"
#include "cli/files/output_file.hpp"
#include "cli/modes/result_row.hpp"
#include "cli/modes/row_pools.hpp"
#include "cli/tables/cohort/rate_reader.hpp"
#include "cli/tables/cohort/roster_reader.hpp"
#include "cli/tables/errors/input_errors.hpp"
#include "cli/tables/table_writer.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

namespace cli {
namespace {

namespace person_years = analysis::person_years;
using person_years::Stratum;

constexpr const char *since_entry_column = "since_entry";
constexpr const char *cause_column = "cause";

// The groups of fixed covariates met in the roster: the engine's group number of each key, and
// the values of each group for the output.
class Groups {
public:
  std::size_t number_of(const RosterPerson &person, const RosterReader &roster,
                        person_years::PersonYearsTable &table) {
    const auto found = numbers_.find(person.group);
    if (found != numbers_.end()) {
      return found->second;
    }
    const std::size_t number = values_.empty() ? 0 : table.add_group();
    numbers_.emplace(person.group, number);
    values_.push_back(roster.group_values());
    return number;
  }

  // The group numbers in the order of their values.
  std::vector<std::size_t> in_order() const {
    std::vector<std::size_t> order(values_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [this](std::size_t a, std::size_t b) { return values_[a] < values_[b]; });
    return order;
  }

  const std::vector<std::string> &values(std::size_t group) const { return values_[group]; }

private:
  std::unordered_map<std::string, std::size_t> numbers_;
  std::vector<std::vector<std::string>> values_;
};

// The causes in the order of the output: as the rates list them, "all causes" last.
std::vector<std::size_t> causes_in_order(const ReferenceRates &rates) {
  std::vector<std::size_t> order;
  for (std::size_t cause = 0; cause < rates.causes.size(); ++cause) {
    if (cause != rates.all_causes) {
      order.push_back(cause);
    }
  }
  if (rates.all_causes) {
    order.push_back(*rates.all_causes);
  }
  return order;
}

class CohortRun {
public:
  explicit CohortRun(const Settings &settings)
      : settings_(settings), cohort_(settings.cohort), output_(settings.output), errors_(stderr) {
    if (!cohort_.strata.empty()) {
      strata_ = std::make_unique<OutputFile>(cohort_.strata);
    }
    if (!cohort_.since_entry.empty()) {
      since_entry_ = person_years::Bands(cohort_.since_entry);
    }
  }

  int run() {
    auto rates = read_rates(cohort_.rates, cohort_.rate_per, errors_);
    if (!rates) {
      return 2;
    }
    rates_ = &*rates;
    person_years::PersonYearsTable table(rates->table, since_entry_, rates->all_causes);
    read_roster(table);
    if (errors_.count() > 0) {
      return 2;
    }
    write_table(table);
    if (strata_) {
      write_strata(table);
      strata_->finish();
    }
    output_.commit();
    if (strata_) {
      strata_->commit();
    }
    report_left_out(table.left_out());
    return 0;
  }

private:
  void read_roster(person_years::PersonYearsTable &table) {
    RosterReader roster(cohort_, *rates_, errors_);
    RosterPerson person;
    while (roster.next(person)) {
      if (errors_.count() > 0) {
        continue; // the rest of the roster is only checked
      }
      const std::size_t group = groups_.number_of(person, roster, table);
      table.add(group, person.sex, person.follow_up, person.cause);
    }
  }

  bool split_since_entry() const { return !cohort_.since_entry.empty(); }

  // The columns that name a row's group: the --by columns, then the band of time since entry.
  std::vector<Column> group_columns() const {
    std::vector<Column> columns;
    for (const auto &name : cohort_.by) {
      columns.push_back({name, false});
    }
    if (split_since_entry()) {
      columns.push_back({since_entry_column, false});
    }
    return columns;
  }

  void write_group_labels(TableWriter &writer, std::size_t group, std::size_t band) const {
    for (const auto &label : group_labels(group, band)) {
      writer.label(label);
    }
  }

  // The values that name a row's group: its --by values, then its band of time since entry.
  std::vector<std::string> group_labels(std::size_t group, std::size_t band) const {
    std::vector<std::string> labels = groups_.values(group);
    if (split_since_entry()) {
      labels.push_back(shortest_number(since_entry_.lower(band)));
    }
    return labels;
  }

  // The columns of the output's rows before O: the groups, the cause, the person-years.
  RowColumns row_columns() const {
    RowColumns columns{false, {}, true};
    for (const auto &column : group_columns()) {
      columns.labels.push_back(column.name);
    }
    columns.labels.emplace_back(cause_column);
    return columns;
  }

  // One row per cause and group, or with --pool-by, --total, --trend or --compare the rows the
  // pools make of them, as the batch table pools its records.
  void write_table(const person_years::PersonYearsTable &table) {
    TableWriter writer(output_, settings_.format, settings_.numbers);
    std::unique_ptr<RowPools> pools;
    if (settings_.pool.pools()) {
      pools = make_row_pools(settings_, row_columns());
    }
    writer.header(pools ? pools->columns() : output_columns(row_columns(), settings_));
    const bool leaves_out_all_causes =
        pools != nullptr && rates_->all_causes && pools_span_causes();
    if (leaves_out_all_causes) {
      std::fputs("smrpower: the \"all causes\" rows are left out of pools across causes "
                 "(they would count each death twice)\n",
                 stderr);
    }
    TableRecord record;
    for (const std::size_t cause : causes_in_order(*rates_)) {
      if (leaves_out_all_causes && cause == rates_->all_causes) {
        continue;
      }
      for (const std::size_t group : groups_.in_order()) {
        for (std::size_t band = 0; band < since_entry_.size(); ++band) {
          const person_years::CauseTotals totals = table.totals(group, band, cause);
          if (totals.person_years > 0.0 || totals.observed > 0) {
            fill_record(record, group, band, cause, totals);
            const CountRow row{
                record, nullptr,
                PersonYears{totals.person_years, group * since_entry_.size() + band}};
            write_or_pool(writer, pools.get(), row);
          }
        }
      }
    }
    if (pools) {
      pools->finish(writer);
    }
    writer.finish();
  }

  // Whether a pool may gather rows of several causes: it does unless the rows are pooled by
  // cause, and a total gathers every row. The "all causes" rows count every death a second
  // time, so such pools leave them out.
  bool pools_span_causes() const {
    const std::vector<std::string> &by = settings_.pool.by;
    return settings_.pool.total || std::find(by.begin(), by.end(), cause_column) == by.end();
  }

  // A row as the pools and the row writer take it: its labels, O, and E as --digits or
  // --decimals write it.
  void fill_record(TableRecord &record, std::size_t group, std::size_t band, std::size_t cause,
                   const person_years::CauseTotals &totals) const {
    record.labels = group_labels(group, band);
    record.labels.push_back(rates_->causes[cause]);
    record.observed = static_cast<double>(totals.observed);
    record.expected = totals.expected;
    record.observed_text = std::to_string(totals.observed);
    record.expected_text.clear();
    append_number(record.expected_text, totals.expected, settings_.numbers);
  }

  void write_or_pool(TableWriter &writer, RowPools *pools, const CountRow &row) const {
    // Rows that are only pooled have no figures of their own.
    const Outcome outcome =
        pools == nullptr || pools->writes_each_row() ? outcome_of(row.record) : Outcome{};
    if (pools == nullptr) {
      write_row(writer, row, outcome, settings_);
    } else if (const auto error = pools->take(writer, row, outcome)) {
      throw CommandLineError("the row " + pool_name(row.record.labels) + ": " + *error);
    }
  }

  // The figures of a row's O and E as the batch table gives them; none where E is 0 (no
  // person-years, or a rate of 0).
  Outcome outcome_of(const TableRecord &record) const {
    if (!has_expected(record)) {
      return {{}, "no expected deaths"};
    }
    return exact_outcome(record.observed, record.expected, settings_.design);
  }

  // The strata in full: person-years and E as the shortest text that reads back the same
  // double, so that strata files of several sites add up and --table reads them.
  void write_strata(const person_years::PersonYearsTable &table) {
    TableWriter writer(*strata_,
                       settings_.format == TableFormat::tsv ? TableFormat::tsv : TableFormat::csv,
                       settings_.numbers);
    std::vector<Column> columns{{"sex", false}, {"age", false}, {"year", false}};
    for (const auto &column : group_columns()) {
      columns.push_back(column);
    }
    columns.push_back({cause_column, false});
    for (const char *name : {"person_years", "O", "E"}) {
      columns.push_back({name, true});
    }
    writer.header(columns);
    const auto causes = causes_in_order(*rates_);
    const auto groups = groups_.in_order();
    const auto &rates = rates_->table;
    Stratum stratum;
    for (stratum.sex = 0; stratum.sex < rates.sexes(); ++stratum.sex) {
      for (stratum.age_band = 0; stratum.age_band < rates.ages().size(); ++stratum.age_band) {
        for (stratum.year_band = 0; stratum.year_band < rates.years().size(); ++stratum.year_band) {
          for (const std::size_t group : groups) {
            stratum.group = group;
            for (stratum.since_entry_band = 0; stratum.since_entry_band < since_entry_.size();
                 ++stratum.since_entry_band) {
              write_stratum(writer, table, stratum, causes);
            }
          }
        }
      }
    }
    writer.finish();
  }

  void write_stratum(TableWriter &writer, const person_years::PersonYearsTable &table,
                     const Stratum &stratum, const std::vector<std::size_t> &causes) const {
    const double person_years = table.person_years(stratum);
    for (const std::size_t cause : causes) {
      const std::uint64_t observed = table.observed(stratum, cause);
      if (person_years <= 0.0 && observed == 0) {
        continue;
      }
      writer.label(rates_->sexes[stratum.sex]);
      writer.label(shortest_number(rates_->table.ages().lower(stratum.age_band)));
      writer.label(shortest_number(rates_->table.years().lower(stratum.year_band)));
      write_group_labels(writer, stratum.group, stratum.since_entry_band);
      writer.label(rates_->causes[cause]);
      writer.number_as_given(shortest_number(person_years));
      writer.number_as_given(std::to_string(observed));
      writer.number_as_given(shortest_number(table.expected(stratum, cause)));
      writer.end_row();
    }
  }

  static void report_left_out(const person_years::LeftOut &left_out) {
    if (left_out.person_years <= 0.0 && left_out.deaths == 0) {
      return;
    }
    std::string years;
    append_number(years, left_out.person_years, 6);
    std::fprintf(stderr,
                 "smrpower: left out: %s person-years and %llu death%s before the rates' first "
                 "age or year\n",
                 years.c_str(), static_cast<unsigned long long>(left_out.deaths),
                 left_out.deaths == 1 ? "" : "s");
  }

  const Settings &settings_;
  const CohortSettings &cohort_;
  OutputFile output_;
  std::unique_ptr<OutputFile> strata_;
  InputErrors errors_;
  person_years::Bands since_entry_;
  const ReferenceRates *rates_ = nullptr;
  Groups groups_;
};

} // namespace

int run_cohort(const Settings &settings) {
  CohortRun run(settings);
  return run.run();
}

} // namespace cli
