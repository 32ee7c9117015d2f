/*
 * Reads the roster through FieldRows and turns each valid row into a RosterPerson. The constructor
 * numbers the causes of the rates, reads the header row, keeps the separator judged from it and
 * finds each named column, ending the run when one is missing. next then pulls rows until fill
 * accepts one: the field count, sex, the three dates, their order and the cause are checked in
 * that order, and only the first failure is reported before the row is skipped. The group key is
 * built only for an accepted row, so group_values and the key describe the person last returned.
 */
#include "cli/tables/cohort/roster_reader.hpp"

#include "analysis/person_years/time_scale.hpp"

#include <charconv>
#include <cmath>

namespace cli {
namespace {

namespace person_years = analysis::person_years;

// Decimal years are taken from year 1 up to 9999, as ISO dates are.
constexpr double first_year = 1.0;
// Decimal years must lie in [first_year, end_of_years): read_date refuses 0.5 and 10000.0 alike.
constexpr double end_of_years = 10000.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits_value(std::string_view text) {
  int value = 0;
  // Only called on runs of digits that iso_date has already checked, at most four of them, so the
  // parse fits an int.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A date written YYYY-MM-DD in decimal years; none when the text is not one, or no such day.
std::optional<double> iso_date(std::string_view text) {
  // Each d stands for one digit and any other character must be as written: 1961-03-15 passes,
  // while 1961-3-15 fails on its length alone.
  constexpr std::string_view shape = "dddd-dd-dd";
  if (text.size() != shape.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd' ? !is_digit(text[i]) : text[i] != '-') {
      return std::nullopt;
    }
  }
  const int year = digits_value(text.substr(0, 4));
  const int month = digits_value(text.substr(5, 2));
  const int day = digits_value(text.substr(8, 2));
  // The shape admits texts such as 1961-13-45; is_calendar_date decides whether the day exists.
  if (!person_years::is_calendar_date(year, month, day)) {
    return std::nullopt;
  }
  return person_years::decimal_years(year, month, day);
}

std::string listed(const std::vector<std::string> &names) {
  std::string text;
  for (const auto &name : names) {
    // A comma goes before every name but the first, and each name is shortened for the report.
    text += (text.empty() ? "" : ", ") + shortened(name);
  }
  return text;
}

} // namespace

RosterReader::RosterReader(const CohortSettings &settings, const ReferenceRates &rates,
                           InputErrors &errors)
    : rows_(settings.roster, errors, {}), settings_(settings), rates_(rates) {
  // A cause's number is its position in rates.causes, the same numbering that RosterPerson.cause
  // uses.
  for (std::size_t i = 0; i < rates.causes.size(); ++i) {
    cause_numbers_.emplace(rates.causes[i], i);
  }
  // The first row that is neither blank nor a comment is the header, so an empty roster ends the
  // run here.
  if (!rows_.next()) {
    rows_.end_run("the roster is empty: expected a header naming sex, birth, entry, exit, cause");
  }
  // The separator judged from the header line is kept for every data row that follows.
  rows_.settle_separator();
  // Every later row must have exactly this many fields, and fill reports any other count.
  header_fields_ = rows_.count();
  sex_ = header_column(settings.sex_column, "--sex");
  birth_ = header_column(settings.birth_column, "--birth");
  entry_ = header_column(settings.entry_column, "--entry");
  exit_ = header_column(settings.exit_column, "--exit");
  cause_ = header_column(settings.cause_column, "--cause");
  // The --by columns are found in the order the options give, which sets the order of the group
  // key and of group_values.
  for (const auto &name : settings.by) {
    by_.push_back(header_column(name, "--by"));
  }
}

std::size_t RosterReader::header_column(const std::string &name, const char *option) const {
  const auto column = rows_.column_named(name);
  if (!column) {
    std::string names;
    // The report lists the header's own fields so that the user can name the right one.
    for (std::size_t i = 0; i < rows_.count(); ++i) {
      names += (i == 0 ? "" : ", ") + shortened(rows_.field(i));
    }
    rows_.end_run("no column named " + quoted(name) + " in the header of the roster: " + names +
                  " (name it with " + option + ")");
  }
  return *column;
}

bool RosterReader::next(RosterPerson &person) {
  // fill has already reported each rejected row; the loop stops only at a valid row or at the end.
  while (rows_.next()) {
    if (fill(person)) {
      return true;
    }
  }
  return false;
}

// One report a line: the first problem found.
bool RosterReader::fill(RosterPerson &person) {
  // The count is checked first, so every column found in the header exists in this row.
  if (rows_.count() != header_fields_) {
    rows_.report("expected " + std::to_string(header_fields_) + " fields as in the header, found " +
                 std::to_string(rows_.count()));
    return false;
  }
  person_years::FollowUp &follow_up = person.follow_up;
  // The checks short-circuit, so the first failure reports and stops the rest, keeping one report
  // per line; check_order runs only once all three dates are read.
  if (!read_sex(person.sex) || !read_date(birth_, settings_.birth_column, follow_up.birth) ||
      !read_date(entry_, settings_.entry_column, follow_up.entry) ||
      !read_date(exit_, settings_.exit_column, follow_up.exit) || !check_order(person) ||
      !read_cause(person.cause)) {
    return false;
  }
  take_group(person.group);
  return true;
}

bool RosterReader::read_date(std::size_t column, const std::string &name, double &years) {
  const std::string &text = rows_.field(column);
  std::optional<double> date = iso_date(text);
  // A text that is not an ISO date is read as a decimal year only when it starts with a digit and
  // has no '-'. So 1961.2 goes to number_in with the table's decimal mark, while 1961-3-15 or -5
  // do not.
  if (!date && !text.empty() && is_digit(text.front()) && text.find('-') == std::string::npos) {
    date = rows_.number_in(text);
  }
  // The range test is negated so that a NaN fails it too.
  if (!date || !(*date >= first_year && *date < end_of_years)) {
    rows_.report("expected a date for " + name + " (1961-03-15 or 1961.2), found " + quoted(text));
    return false;
  }
  years = *date;
  return true;
}

bool RosterReader::read_sex(std::size_t &sex) {
  const std::string &text = rows_.field(sex_);
  // The match is exact and case-sensitive against the rates' spelling; the sex number is its
  // position there.
  for (std::size_t i = 0; i < rates_.sexes.size(); ++i) {
    if (rates_.sexes[i] == text) {
      sex = i;
      return true;
    }
  }
  rows_.report("sex " + quoted(text) + " is not in the rates (" + listed(rates_.sexes) + ")");
  return false;
}

bool RosterReader::read_cause(std::optional<std::size_t> &cause) {
  const std::string &text = rows_.field(cause_);
  // An empty cause means no death at exit and is not an error.
  if (text.empty()) {
    cause.reset();
    return true;
  }
  // The transparent hash and equal_to<> let the map look up a string_view without building a
  // string.
  const auto found = cause_numbers_.find(std::string_view(text));
  if (found == cause_numbers_.end()) {
    rows_.report("cause " + quoted(text) + " is not in the rates");
    return false;
  }
  cause = found->second;
  return true;
}

// Follow-up runs forward from a birth: exit equal to entry is no follow-up, not an error.
bool RosterReader::check_order(const RosterPerson &person) {
  const person_years::FollowUp &follow_up = person.follow_up;
  // Equal dates pass both tests: an entry at birth, or an exit at entry, is accepted.
  if (follow_up.entry < follow_up.birth) {
    rows_.report(settings_.entry_column + " " + quoted(rows_.field(entry_)) + " is before " +
                 settings_.birth_column + " " + quoted(rows_.field(birth_)));
    return false;
  }
  if (follow_up.exit < follow_up.entry) {
    rows_.report(settings_.exit_column + " " + quoted(rows_.field(exit_)) + " is before " +
                 settings_.entry_column + " " + quoted(rows_.field(entry_)));
    return false;
  }
  return true;
}

// Each field after its length and a colon, so that no field can run into the next.
void RosterReader::take_group(std::string &group) const {
  // The caller's RosterPerson may still hold the previous key.
  group.clear();
  for (const std::size_t column : by_) {
    const std::string &field = rows_.field(column);
    char length[24];
    // Twenty-four characters hold any 64-bit size_t in decimal. For example, the fields "a:b" and
    // "c" give 3:a:b1:c, while "a" and "b:c" give 1:a3:b:c, so the two groups differ.
    const auto end = std::to_chars(length, length + sizeof length, field.size()).ptr;
    group.append(length, end);
    group += ':';
    group += field;
  }
}

std::vector<std::string> RosterReader::group_values() const {
  std::vector<std::string> values;
  for (const std::size_t column : by_) {
    // This reads the current row, so it only matches the person right after next has returned
    // true.
    values.push_back(rows_.field(column));
  }
  return values;
}

} // namespace cli
