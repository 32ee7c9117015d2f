/*
 * Converts proleptic Gregorian dates to a day count from 1970-01-01 and to decimal years of 365.25
 * days, and checks whether a date exists; days_since_1970 and decimal_years do no checking of
 * their own, so callers check with is_calendar_date first.
 */
#include "analysis/person_years/time_scale.hpp"

namespace analysis::person_years {
namespace {

constexpr double days_a_year = 365.25;
constexpr double origin_year = 1970.0;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The table is read at month - 1, so month must be 1 to 12.
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

} // namespace

bool is_calendar_date(int year, int month, int day) {
  // The month bounds are tested before days_in_month is reached, and && stops there, so the table
  // is never read out of range.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

// Days of the era of 400 years (146097 days) that starts on 0000-03-01, the leap day being
// the last of its year (H. Hinnant's days_from_civil).
long days_since_1970(int year, int month, int day) {
  // January and February count in the year before, so a leap day falls last in its year.
  const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
  // Division that rounds down: y = -1 gives era -1, not 0.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long year_of_era = y - era * 400;
  const long month_from_march = month > 2 ? month - 3 : month + 9;
  // Days before the month, counted from March 1: March gives 0, April (153 + 2) / 5 = 31, May 308
  // / 5 = 61.
  const long day_of_year = (153 * month_from_march + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // At 1970-01-01, era 4 and day_of_era 135080 sum to 719468, so that date gives 0.
  return era * 146097 + day_of_era - 719468;
}

double decimal_years(int year, int month, int day) {
  // 1970-01-01 gives exactly 1970.0; 1971-01-01, 365 days on, gives about 1970.9993.
  return static_cast<double>(days_since_1970(year, month, day)) / days_a_year + origin_year;
}

} // namespace analysis::person_years
