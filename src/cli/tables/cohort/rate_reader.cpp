/*
 * Reads a table of reference death rates, one for each sex, age, year and cause, into a RateTable.
 * RateRows reads the header, which must name sex, age, year, cause and rate. It checks each row,
 * divides its rate by --rate-per and numbers each sex and cause in order of first appearance.
 * read_rates builds the age and year bands from every row, puts each rate in its cell and reports
 * a second rate for the same cell. A missing cell in the full grid ends the run. Bad rows are
 * reported and give no result; a missing header column or an empty table ends the run.
 */
#include "cli/tables/cohort/rate_reader.hpp"

#include "cli/tables/field_rows.hpp"
#include "cli/tables/text_number.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace cli {
namespace {

using analysis::person_years::Bands;
using analysis::person_years::RateCell;
using analysis::person_years::RateTable;

// A rate above this many deaths a person-year is a rate given per some number of person-years
// without --rate-per; it also keeps every E finite.
constexpr double largest_rate = 1000.0;

// The columns of the rates, in the order the reader takes them.
constexpr std::array<std::string_view, 5> column_names{"sex", "age", "year", "cause", "rate"};

// sex and cause are indexes into ReferenceRates::sexes and ::causes. age and year are the values
// as read, placed in bands later.
struct RateRow {
  std::size_t line = 0;
  std::size_t sex = 0;
  std::size_t cause = 0;
  double age = 0.0;
  double year = 0.0;
  double rate = 0.0;
};

// The number of a name in the list, added at its end when new.
std::size_t number_of(std::vector<std::string> &names, const std::string &name) {
  const auto found = std::find(names.begin(), names.end(), name);
  if (found != names.end()) {
    return static_cast<std::size_t>(found - names.begin());
  }
  names.push_back(name);
  return names.size() - 1;
}

class RateRows {
public:
  RateRows(const std::string &path, double rate_per, InputErrors &errors)
      : rows_(path, errors, {}), rate_per_(rate_per) {}

  // Reads the header and every valid row; false when a line was reported.
  bool read(ReferenceRates &names, std::vector<RateRow> &rows) {
    take_header();
    bool valid = true;
    // Reading goes on after a bad row, so every bad line is reported in one run.
    while (rows_.next()) {
      RateRow row;
      if (take_row(names, row)) {
        rows.push_back(row);
      } else {
        valid = false;
      }
    }
    // "no rates" ends the run only when no row was bad. Rows that were all reported give false
    // instead.
    if (valid && rows.empty()) {
      rows_.end_run("no rates in the table");
    }
    return valid;
  }

  [[noreturn]] void end_run(const std::string &message) const { rows_.end_run(message); }
  const std::string &name() const { return rows_.lines().name(); }

private:
  void take_header() {
    if (!rows_.next()) {
      rows_.end_run("the rates are empty: expected a header naming sex, age, year, cause, rate");
    }
    rows_.settle_separator();
    header_fields_ = rows_.count();
    // columns_[i] is the field index of column_names[i], so take_row's 0 to 4 mean sex, age, year,
    // cause and rate.
    for (std::size_t i = 0; i < column_names.size(); ++i) {
      const auto column = rows_.column_named(column_names[i]);
      if (!column) {
        rows_.end_run("no column named " + std::string(column_names[i]) +
                      " in the header of the rates (expected sex, age, year, cause, rate)");
      }
      columns_[i] = *column;
    }
  }

  // A number of the row, finite and at least `smallest`; reported when it is not.
  bool number(std::size_t column_of, const char *what, double smallest, double &value) {
    const std::string &text = rows_.field(columns_[column_of]);
    const auto parsed = rows_.number_in(text);
    if (!parsed || !std::isfinite(*parsed)) {
      rows_.report(rows_.not_a_number(text, what));
      return false;
    }
    if (*parsed < smallest) {
      rows_.report(std::string(what) + " must not be negative, found " + quoted(text));
      return false;
    }
    value = *parsed;
    return true;
  }

  bool name(std::size_t column_of, const char *what) {
    if (rows_.field(columns_[column_of]).empty()) {
      rows_.report(std::string("expected a ") + what + ", found an empty field");
      return false;
    }
    return true;
  }

  bool take_row(ReferenceRates &names, RateRow &row) {
    if (rows_.count() != header_fields_) {
      rows_.report("expected " + std::to_string(header_fields_) +
                   " fields as in the header, found " + std::to_string(rows_.count()));
      return false;
    }
    // Only the first failing field of a row is reported. With -HUGE_VAL as its least value, any
    // finite year passes.
    if (!name(0, "sex") || !number(1, "the age", 0.0, row.age) ||
        !number(2, "the year", -HUGE_VAL, row.year) || !name(3, "cause") ||
        !number(4, "the rate", 0.0, row.rate)) {
      return false;
    }
    row.line = rows_.line();
    // For example, 250 with --rate-per 100000 becomes 0.0025. The limit of 1000 is checked after
    // this division.
    row.rate /= rate_per_;
    if (row.rate > largest_rate) {
      rows_.report("the rate must be at most 1000 deaths a person-year, found " +
                   quoted(rows_.field(columns_[4])) +
                   (rate_per_ == 1.0 ? " (give --rate-per 100000 for rates per 100000)" : ""));
      return false;
    }
    row.sex = number_of(names.sexes, rows_.field(columns_[0]));
    row.cause = number_of(names.causes, rows_.field(columns_[3]));
    return true;
  }

  FieldRows rows_;
  double rate_per_;
  std::size_t header_fields_ = 0;
  std::array<std::size_t, 5> columns_{};
};

// The member pointer chooses whether the ages or the years become bands.
Bands bands_of(const std::vector<RateRow> &rows, double RateRow::*bound) {
  std::vector<double> bounds;
  for (const auto &row : rows) {
    bounds.push_back(row.*bound);
  }
  return Bands(std::move(bounds));
}

std::size_t band_number(const Bands &bands, double bound) {
  return static_cast<std::size_t>(bands.band_of(bound));
}

std::string cell_text(const ReferenceRates &rates, const RateCell &cell) {
  return "sex " + quoted(rates.sexes[cell.sex]) + ", age " +
         shortest_number(rates.table.ages().lower(cell.age_band)) + ", year " +
         shortest_number(rates.table.years().lower(cell.year_band)) + ", cause " +
         quoted(rates.causes[cell.cause]);
}

// Causes are compared in lower case with all_causes_name; the first match wins.
std::optional<std::size_t> cause_named_all(const std::vector<std::string> &causes) {
  for (std::size_t i = 0; i < causes.size(); ++i) {
    if (lower_case(causes[i]) == all_causes_name) {
      return i;
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<ReferenceRates> read_rates(const std::string &path, double rate_per,
                                         InputErrors &errors) {
  RateRows reader(path, rate_per, errors);
  // The table starts empty because the numbers of sexes and causes, and the bands, are known only
  // after every row is read.
  ReferenceRates rates{{}, {}, std::nullopt, RateTable(0, Bands(), Bands(), 0)};
  std::vector<RateRow> rows;
  if (!reader.read(rates, rows)) {
    return std::nullopt;
  }
  rates.table = RateTable(rates.sexes.size(), bands_of(rows, &RateRow::age),
                          bands_of(rows, &RateRow::year), rates.causes.size());
  rates.all_causes = cause_named_all(rates.causes);
  bool valid = true;
  for (const auto &row : rows) {
    const RateCell cell{row.sex, band_number(rates.table.ages(), row.age),
                        band_number(rates.table.years(), row.year), row.cause};
    // A false from set here means the cell already holds a rate, reported as a second rate for
    // that cell.
    if (!rates.table.set(cell, row.rate)) {
      errors.report(reader.name(), row.line, "a second rate for " + cell_text(rates, cell));
      valid = false;
    }
  }
  if (!valid) {
    return std::nullopt;
  }
  // end_run does not return, so a grid with any cell lacking a rate never yields a result.
  if (const auto missing = rates.table.first_missing()) {
    reader.end_run("no rate for " + cell_text(rates, *missing) +
                   ": every sex, age and year of the rates needs a rate for every cause");
  }
  return rates;
}

} // namespace cli
