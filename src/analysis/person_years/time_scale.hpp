// The time scale of the person-years engine: calendar time in decimal years of 365.25 days
// counted from 1970-01-01, the convention of Epi's cal.yr (Carstensen and Plummer), so that
// dates and ages agree with that package to the last bit. Age is time minus the date of birth.
// Called by the command line's roster reader and by the tests; pure arithmetic.
#pragma once

namespace analysis::person_years {

// Whether the day exists in the proleptic Gregorian calendar (years 1 to 9999).
bool is_calendar_date(int year, int month, int day);

// Days from 1970-01-01 to the date (negative before it), of the proleptic Gregorian calendar.
long days_since_1970(int year, int month, int day);

// The date in decimal years: 1970 + days since 1970-01-01 / 365.25; 1961-03-15 gives
// 1961.2005475701574.
double decimal_years(int year, int month, int day);

} // namespace analysis::person_years
