// The person-years engine on a cohort small enough to split by hand: two persons crossing an
// age and a period boundary (one entering late, before the rates begin; one dying), and one
// whose whole follow-up and death lie before the rates' first age. Times are decimal years
// chosen as binary fractions, so every piece is exact and compared exactly.
#include "analysis/person_years/bands.hpp"
#include "analysis/person_years/lexis_split.hpp"
#include "analysis/person_years/person_years_table.hpp"
#include "analysis/person_years/rate_table.hpp"
#include "analysis/person_years/time_scale.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

// Every allocation of this test program is counted, so that a test can show that the steady
// state of the splitting allocates nothing.
namespace {
std::atomic<long> allocations{0};
} // namespace

void *operator new(std::size_t size) {
  ++allocations;
  if (void *memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the matching release
// (g++ cannot see that through the replacement).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace analysis::person_years {

// How a failed comparison shows a piece.
std::ostream &operator<<(std::ostream &os, const Piece &piece) {
  return os << "{age " << piece.age_band << ", year " << piece.year_band << ", since entry "
            << piece.since_entry_band << ", " << piece.years << " years}";
}

namespace {

constexpr std::size_t male = 0;
constexpr std::size_t female = 1;
constexpr std::size_t lung = 0;
constexpr std::size_t other = 1;
constexpr std::size_t all_causes = 2;

// Ages 40-49 and 50+, periods 1980-1989 and 1990+; the rate of each cell a distinct number.
RateTable fixture_rates() {
  RateTable rates(2, Bands({50, 40}), Bands({1990, 1980, 1980}), 3);
  for (std::size_t sex = 0; sex < 2; ++sex) {
    for (std::size_t age = 0; age < 2; ++age) {
      for (std::size_t year = 0; year < 2; ++year) {
        const double lung_rate = 0.001 * static_cast<double>(1 + sex * 4 + age * 2 + year);
        EXPECT_TRUE(rates.set({sex, age, year, lung}, lung_rate));
        EXPECT_TRUE(rates.set({sex, age, year, other}, 10.0 * lung_rate));
        EXPECT_TRUE(rates.set({sex, age, year, all_causes}, 11.0 * lung_rate));
      }
    }
  }
  return rates;
}

// A: born 1935, enters at 47 in 1982, turns 50 in 1985, dies of lung cancer in 1993.5.
constexpr FollowUp person_a{1935.0, 1982.0, 1993.5};
// B: born 1938.25, enters at 37 in 1975.25, before the rates' ages and periods; turns 40 in
// 1978.25 and 50 in 1988.25, leaves alive in 1991.25.
constexpr FollowUp person_b{1938.25, 1975.25, 1991.25};
// C: followed from 35 to 37, before the rates' first age, and dies then.
constexpr FollowUp person_c{1950.0, 1985.0, 1987.0};

TEST(TimeScale, DatesAreDaysSince1970Over365Point25) {
  struct Case {
    int year, month, day;
    long days;
    double years; // as Epi's cal.yr gives them
  };
  for (const Case &c : {Case{1970, 1, 1, 0, 1970.0}, Case{1961, 3, 15, -3214, 1961.2005475701574},
                        Case{2000, 2, 29, 11016, 2000.1601642710473},
                        Case{1950, 1, 1, -7305, 1950.0}, Case{1, 1, 1, -719162, 0.0}}) {
    EXPECT_EQ(days_since_1970(c.year, c.month, c.day), c.days) << c.year;
    if (c.year > 1) {
      EXPECT_EQ(decimal_years(c.year, c.month, c.day), c.years) << c.year;
    }
  }
}

TEST(TimeScale, OnlyDaysOfTheCalendarAreDates) {
  EXPECT_TRUE(is_calendar_date(2000, 2, 29));
  EXPECT_TRUE(is_calendar_date(1999, 12, 31));
  EXPECT_FALSE(is_calendar_date(1900, 2, 29));
  EXPECT_FALSE(is_calendar_date(2023, 2, 29));
  EXPECT_FALSE(is_calendar_date(2023, 4, 31));
  EXPECT_FALSE(is_calendar_date(2023, 13, 1));
  EXPECT_FALSE(is_calendar_date(2023, 0, 1));
  EXPECT_FALSE(is_calendar_date(0, 1, 1));
}

TEST(Bands, ABoundOpensItsBandAndTheLastBandIsOpen) {
  const Bands ages({50, 40, 60, 50});
  ASSERT_EQ(ages.size(), 3U);
  EXPECT_EQ(ages.band_of(39.999), no_band);
  EXPECT_EQ(ages.band_of(40.0), 0);
  EXPECT_EQ(ages.band_of(49.999), 0);
  EXPECT_EQ(ages.band_of(50.0), 1);
  EXPECT_EQ(ages.band_of(1e9), 2);
  EXPECT_EQ(ages.upper(1), 60.0);
  EXPECT_TRUE(std::isinf(ages.upper(2)));
}

TEST(LexisSplit, CutsAtEveryAgeAndPeriodBoundary) {
  const RateTable rates = fixture_rates();
  const Bands no_split;
  const LexisSplitter splitter(rates.ages(), rates.years(), no_split);
  std::vector<Piece> pieces;
  splitter.split(person_a, pieces);
  EXPECT_EQ(pieces, (std::vector<Piece>{{0, 0, 0, 3.0}, {1, 0, 0, 5.0}, {1, 1, 0, 3.5}}));
  splitter.split(person_b, pieces);
  EXPECT_EQ(pieces, (std::vector<Piece>{{no_band, no_band, 0, 3.0},
                                        {0, no_band, 0, 1.75},
                                        {0, 0, 0, 8.25},
                                        {1, 0, 0, 1.75},
                                        {1, 1, 0, 1.25}}));
  splitter.split({1940.0, 1985.0, 1985.0}, pieces);
  EXPECT_EQ(pieces, (std::vector<Piece>{{0, 0, 0, 0.0}})) << "no follow-up: one empty piece";
}

TEST(LexisSplit, CutsAtTimeSinceEntryToo) {
  const RateTable rates = fixture_rates();
  const Bands since_entry({0, 5});
  const LexisSplitter splitter(rates.ages(), rates.years(), since_entry);
  std::vector<Piece> pieces;
  splitter.split(person_a, pieces);
  EXPECT_EQ(pieces,
            (std::vector<Piece>{{0, 0, 0, 3.0}, {1, 0, 0, 2.0}, {1, 0, 1, 3.0}, {1, 1, 1, 3.5}}));
}

class CohortFixture : public ::testing::Test {
protected:
  void SetUp() override {
    table.add(0, male, person_a, lung);
    table.add(0, female, person_b, std::nullopt);
    table.add(0, male, person_c, other);
  }
  const RateTable rates = fixture_rates();
  const Bands no_split;
  PersonYearsTable table{rates, no_split, all_causes};
};

TEST_F(CohortFixture, PersonYearsDeathsAndExpectedPerStratum) {
  struct Case {
    std::size_t sex, age, year;
    double person_years;
    std::uint64_t lung_deaths, all_deaths;
  };
  for (const Case &c :
       {Case{male, 0, 0, 3.0, 0, 0}, Case{male, 1, 0, 5.0, 0, 0}, Case{male, 1, 1, 3.5, 1, 1},
        Case{male, 0, 1, 0.0, 0, 0}, Case{female, 0, 0, 8.25, 0, 0}, Case{female, 1, 0, 1.75, 0, 0},
        Case{female, 1, 1, 1.25, 0, 0}}) {
    const Stratum stratum{0, 0, c.sex, c.age, c.year};
    SCOPED_TRACE(::testing::Message()
                 << "sex " << c.sex << ", age " << c.age << ", year " << c.year);
    EXPECT_EQ(table.person_years(stratum), c.person_years);
    EXPECT_EQ(table.observed(stratum, lung), c.lung_deaths);
    EXPECT_EQ(table.observed(stratum, other), 0U);
    EXPECT_EQ(table.observed(stratum, all_causes), c.all_deaths);
    const double lung_rate = rates.rates(c.sex, c.age, c.year)[lung];
    EXPECT_DOUBLE_EQ(table.expected(stratum, lung), c.person_years * lung_rate);
    EXPECT_DOUBLE_EQ(table.expected(stratum, other), c.person_years * 10.0 * lung_rate);
  }
}

TEST_F(CohortFixture, TotalsPerCauseAndWhatWasLeftOut) {
  const CauseTotals lung_totals = table.totals(0, 0, lung);
  EXPECT_EQ(lung_totals.person_years, 22.75);
  EXPECT_EQ(lung_totals.observed, 1U);
  // M: 3 x 0.001 + 5 x 0.003 + 3.5 x 0.004; F: 8.25 x 0.005 + 1.75 x 0.007 + 1.25 x 0.008.
  EXPECT_NEAR(lung_totals.expected, 0.003 + 0.015 + 0.014 + 0.04125 + 0.01225 + 0.01, 1e-15);
  EXPECT_EQ(table.totals(0, 0, other).observed, 0U) << "C's death lies before the rates";
  EXPECT_EQ(table.totals(0, 0, all_causes).observed, 1U);
  EXPECT_EQ(table.left_out().person_years, 3.0 + 1.75 + 2.0);
  EXPECT_EQ(table.left_out().deaths, 1U);
}

TEST_F(CohortFixture, GroupsAreSummedApart) {
  const std::size_t second = table.add_group();
  table.add(second, male, person_a, other);
  EXPECT_EQ(table.totals(second, 0, other).observed, 1U);
  EXPECT_EQ(table.totals(second, 0, other).person_years, 11.5);
  EXPECT_EQ(table.totals(second, 0, lung).observed, 0U);
  EXPECT_EQ(table.totals(0, 0, lung).observed, 1U) << "the first group is unchanged";
  EXPECT_EQ(table.totals(0, 0, lung).person_years, 22.75);
}

TEST(RateTable, NamesTheFirstCellWithoutARate) {
  RateTable rates(2, Bands({40, 50}), Bands({1980}), 2);
  EXPECT_TRUE(rates.set({0, 0, 0, 0}, 0.1));
  EXPECT_TRUE(rates.set({0, 0, 0, 1}, 0.1));
  EXPECT_FALSE(rates.set({0, 0, 0, 1}, 0.2)) << "a second rate for a cell";
  EXPECT_EQ(rates.rates(0, 0, 0)[1], 0.1);
  const auto missing = rates.first_missing();
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->sex, 0U);
  EXPECT_EQ(missing->age_band, 1U);
  EXPECT_EQ(missing->year_band, 0U);
  EXPECT_EQ(missing->cause, 0U);
}

TEST(PersonYearsTable, SplittingAllocatesNothingOnceWarm) {
  const RateTable rates = fixture_rates();
  const Bands since_entry({0, 2, 4, 8});
  const long at_start = allocations.load();
  PersonYearsTable table(rates, since_entry, all_causes);
  table.add(0, male, {1940.0, 1975.0, 2020.0}, lung); // crossing every bound, first
  const long before = allocations.load();
  EXPECT_GT(before, at_start) << "the count sees the table's own storage";
  for (int i = 0; i < 1000; ++i) {
    table.add(0, i % 2 == 0 ? male : female, {1930.0 + i % 20, 1975.0 + i % 9, 1995.5}, other);
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace analysis::person_years
