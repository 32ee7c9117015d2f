// The cohort's rows pooled, tested and compared (--pool-by, --total, --trend, --compare): the
// figures are those of the batch table run on the cohort's own rows written as a table; a pooled
// row's person-years count each group's follow-up once, whatever the causes pooled; rows without
// expected deaths; the README's examples; --measure SIR in the cohort's, the plan's and the
// plot's words; and the runs refused, with one line, status 2 and no output file.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Six persons of two sexes, two plants and two groups of age at entry; a death of each cause in
// each sex, so that both sexes can be compared within each cause.
const std::string roster = "id,sex,birth,entry,exit,cause,plant,agegroup\n"
                           "A,M,1935,1982,1993.5,lung,X,40-49\n"
                           "B,F,1938.25,1979.25,1991.25,,Y,40-49\n"
                           "C,M,1930,1981,1995,other,Y,50-59\n"
                           "D,F,1932,1983,1996,lung,X,50-59\n"
                           "E,F,1936,1980,1992,other,X,40-49\n"
                           "F,M,1928,1985,1994,,X,50-59\n";

// Per 1024 person-years: ages 40-49 and 50+, periods 1980-1989 and 1990+.
const std::string rates = "sex,age,year,cause,rate\n"
                          "M,40,1980,lung,1\nM,40,1980,other,2\nM,40,1990,lung,3\n"
                          "M,40,1990,other,4\nM,50,1980,lung,5\nM,50,1980,other,6\n"
                          "M,50,1990,lung,7\nM,50,1990,other,8\nF,40,1980,lung,9\n"
                          "F,40,1980,other,10\nF,40,1990,lung,11\nF,40,1990,other,12\n"
                          "F,50,1980,lung,13\nF,50,1980,other,14\nF,50,1990,lung,15\n"
                          "F,50,1990,other,16\n";

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string> &more) {
  first.insert(first.end(), more.begin(), more.end());
  return first;
}

std::vector<std::string> cohort_args(const std::vector<std::string> &more = {}) {
  return joined({"--cohort", "roster.csv", "--rates", "rates.csv", "--rate-per", "1024"}, more);
}

// The cells of a CSV line without quotes, an empty last cell kept (a missing test's).
std::vector<std::string> fields_of(const std::string &line) {
  std::vector<std::string> fields = cells_of(line);
  if (!line.empty() && line.back() == ',') {
    fields.emplace_back();
  }
  return fields;
}

std::string line_of(const std::vector<std::string> &fields) {
  std::string line;
  for (const auto &field : fields) {
    line += (line.empty() ? "" : ",") + field;
  }
  return line;
}

// A CSV table, line by line, each line's fields.
std::vector<std::vector<std::string>> rows_of(const std::string &table) {
  std::vector<std::vector<std::string>> rows;
  for (const auto &line : lines_of(table)) {
    rows.push_back(fields_of(line));
  }
  return rows;
}

std::size_t position_of(const std::vector<std::string> &header, const std::string &name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

// A CSV table without its column named name.
std::string without_column(const std::string &table, const std::string &name) {
  auto rows = rows_of(table);
  const std::size_t at = position_of(rows.at(0), name);
  std::string out;
  for (auto &fields : rows) {
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
    out += line_of(fields) + "\n";
  }
  return out;
}

// The column named name of a CSV table, header first.
std::vector<std::string> column_of(const std::string &table, const std::string &name) {
  const auto rows = rows_of(table);
  const std::size_t at = position_of(rows.at(0), name);
  std::vector<std::string> column;
  for (const auto &fields : rows) {
    column.push_back(fields.at(at));
  }
  return column;
}

// The cohort's rows as a batch table: their labels (the columns before person_years), O and E,
// written to every digit.
std::string rows_as_table(const std::string &cohort_csv) {
  const auto rows = rows_of(cohort_csv);
  const std::size_t person_years = position_of(rows.at(0), "person_years");
  std::string table;
  for (const auto &fields : rows) {
    std::vector<std::string> kept(fields.begin(),
                                  fields.begin() + static_cast<std::ptrdiff_t>(person_years));
    kept.push_back(fields.at(person_years + 1));
    kept.push_back(fields.at(person_years + 2));
    table += line_of(kept) + "\n";
  }
  return table;
}

class CohortPools : public ::testing::Test {
protected:
  void SetUp() override {
    dir.write("roster.csv", roster);
    dir.write("rates.csv", rates);
  }
  WorkDir dir;
};

// The strongest check: the cohort's rows, written as a table and pooled by --table, give the
// pooled rows of the cohort itself, byte for byte but for the person-years.
TEST_F(CohortPools, PooledFiguresAreThoseOfTheBatchTableOnTheCohortsRows) {
  const std::vector<std::string> grouping{"--by",   "plant,sex,agegroup", "--since-entry",
                                          "0,5,10", "--digits",           "17"};
  const RunResult rows = run_piped(dir, "", cohort_args(grouping));
  ASSERT_EQ(rows.exit_status, 0) << rows.err;
  dir.write("rows.csv", rows_as_table(rows.out));
  for (const std::vector<std::string> &pooling : std::vector<std::vector<std::string>>{
           {"--pool-by", "cause", "--total"},
           {"--pool-by", "cause,sex"},
           {"--total"},
           {"--pool-by", "cause", "--trend", "since_entry", "--total"},
           {"--pool-by", "since_entry", "--trend", "since_entry", "--total"},
           {"--pool-by", "cause", "--trend", "agegroup", "--scores", "order"},
           {"--pool-by", "cause", "--compare", "sex", "--total"},
           {"--compare", "plant", "--measure", "SIR"}}) {
    const RunResult cohort = run_piped(dir, "", cohort_args(joined(grouping, pooling)));
    ASSERT_EQ(cohort.exit_status, 0) << cohort.err;
    const RunResult table =
        run_piped(dir, "", joined({"--table", "rows.csv", "--digits", "17"}, pooling));
    ASSERT_EQ(table.exit_status, 0) << table.err;
    // A comparison's rows have no person-years.
    const std::string pooled = cohort.out.find("person_years") == std::string::npos
                                   ? cohort.out
                                   : without_column(cohort.out, "person_years");
    EXPECT_EQ(pooled, table.out) << line_of(pooling);
    EXPECT_GT(lines_of(table.out).size(), 1U) << line_of(pooling);
  }
}

// person_years of a pooled row: the follow-up of the groups it pools, each once, so that a row
// pooled over the causes (which share it) is not counted once a cause.
TEST_F(CohortPools, APooledRowCountsEachGroupsPersonYearsOnce) {
  const RunResult rows = run_piped(dir, "", cohort_args({"--by", "plant"}));
  ASSERT_EQ(rows.exit_status, 0) << rows.err;
  // Each plant's person-years, as every cause's row gives them.
  EXPECT_EQ(column_of(rows.out, "person_years"),
            (std::vector<std::string>{"person_years", "45.5", "25.25", "45.5", "25.25"}));
  struct Case {
    std::vector<std::string> pooling;
    std::vector<std::string> person_years;
  };
  for (const Case &c : {Case{{"--pool-by", "cause", "--total"}, {"70.75", "70.75", "70.75"}},
                        Case{{"--pool-by", "plant", "--total"}, {"45.5", "25.25", "70.75"}},
                        Case{{"--total"}, {"45.5", "25.25", "45.5", "25.25", "70.75"}}}) {
    const RunResult pooled = run_piped(dir, "", cohort_args(joined({"--by", "plant"}, c.pooling)));
    ASSERT_EQ(pooled.exit_status, 0) << pooled.err;
    auto column = column_of(pooled.out, "person_years");
    column.erase(column.begin());
    EXPECT_EQ(column, c.person_years) << line_of(c.pooling);
  }
}

// A cause with a rate of 0 in one sex (as a cause of the other sex only): that sex's rows have
// no expected deaths. Pooled, they add their person-years but are no stratum of the tests; a
// death against no expected deaths has no SMR to pool, and is refused by its row.
TEST_F(CohortPools, RowsWithoutExpectedDeaths) {
  std::string female_lung_free = rates;
  for (const char *cell :
       {"F,40,1980,lung,9", "F,40,1990,lung,11", "F,50,1980,lung,13", "F,50,1990,lung,15"}) {
    const std::string zero = std::string(cell).substr(0, std::string(cell).rfind(',') + 1) + "0";
    female_lung_free.replace(female_lung_free.find(cell), std::string(cell).size(), zero);
  }
  dir.write("rates.csv", female_lung_free);
  dir.write("roster.csv", roster.substr(0, roster.find("D,F")) + roster.substr(roster.find("E,F")));
  const RunResult pooled =
      run_piped(dir, "", cohort_args({"--by", "sex", "--pool-by", "cause", "--format", "tsv"}));
  ASSERT_EQ(pooled.exit_status, 0) << pooled.err;
  const auto lines = lines_of(pooled.out);
  ASSERT_EQ(lines.size(), 3U) << pooled.out;
  // lung: the men's row only is a stratum; the women's person-years count all the same.
  EXPECT_TRUE(lines[1].starts_with("lung\t57.75\t1\t0.18115234375\t")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("\t1\t\t\t\t")) << "one stratum, no test: " << lines[1];
  EXPECT_TRUE(lines[2].starts_with("other\t57.75\t2\t0.4833984375\t")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with("\t2\t0.025\t1\t0.874367\t1")) << lines[2];

  // D, a woman, dies of lung cancer, whose rate is 0 for women.
  dir.write("roster.csv", roster);
  const RunResult refused =
      run_piped(dir, "", cohort_args({"--by", "sex", "--pool-by", "cause", "--output", "out.csv"}));
  EXPECT_EQ(refused.err, "smrpower: the row \"F, lung\": O = 1 against no expected deaths (a rate "
                         "of 0): an SMR without bound, which no pool can take\n");
  EXPECT_EQ(refused.exit_status, 2);
  EXPECT_FALSE(dir.exists("out.csv"));
}

// Rates with an "all causes" block, whose rows count every death a second time: pools across
// causes (a total, or pools not by cause) leave those rows out and say so; pools by cause keep
// them as a pool of their own.
TEST_F(CohortPools, AllCausesRowsAreNotPooledWithTheCauses) {
  std::string with_all_causes = rates;
  for (const char *cell : {"M,40,1980", "M,40,1990", "M,50,1980", "M,50,1990", "F,40,1980",
                           "F,40,1990", "F,50,1980", "F,50,1990"}) {
    with_all_causes += std::string(cell) + ",all causes,20\n";
  }
  dir.write("rates.csv", with_all_causes);
  const std::string left_out = "smrpower: the \"all causes\" rows are left out of pools across "
                               "causes (they would count each death twice)\n";
  struct Case {
    std::vector<std::string> pooling;
    std::vector<std::string> observed; // the O column of the pooled rows
    bool all_causes_left_out;
  };
  for (const Case &c : {Case{{"--total"}, {"O", "1", "1", "1", "1", "4"}, true},
                        Case{{"--pool-by", "sex"}, {"O", "2", "2"}, true},
                        Case{{"--pool-by", "cause"}, {"O", "2", "2", "4"}, false},
                        Case{{"--pool-by", "cause", "--total"}, {"O", "2", "2", "4"}, true}}) {
    const RunResult pooled = run_piped(dir, "", cohort_args(joined({"--by", "sex"}, c.pooling)));
    ASSERT_EQ(pooled.exit_status, 0) << pooled.err;
    EXPECT_EQ(column_of(pooled.out, "O"), c.observed) << line_of(c.pooling);
    EXPECT_EQ(pooled.err.find(left_out) != std::string::npos, c.all_causes_left_out)
        << line_of(c.pooling) << pooled.err;
  }
}

struct RefusedRun {
  std::string name;
  std::vector<std::string> args;
  std::string message;
};

class CohortPoolsRefused : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(CohortPoolsRefused, WithOneLineStatusTwoAndNoOutputFile) {
  WorkDir dir;
  dir.write("roster.csv", roster);
  dir.write("rates.csv", rates);
  const RunResult result =
      run_piped(dir, "", cohort_args(joined(GetParam().args, {"--output", "out.csv"})));
  EXPECT_EQ(result.err, "smrpower: " + GetParam().message + "\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_FALSE(dir.exists("out.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CohortPoolsRefused,
    ::testing::Values(
        RefusedRun{"PoolByAColumnTheOutputLacks",
                   {"--by", "plant", "--pool-by", "sex"},
                   "--pool-by: no column named \"sex\" among the label columns (plant, cause)"},
        RefusedRun{"TrendOverAColumnTheOutputLacks",
                   {"--trend", "since_entry"},
                   "--trend: no column named \"since_entry\" among the label columns (cause)"},
        RefusedRun{"CompareAThirdLevel",
                   {"--by", "plant", "--since-entry", "0,5,10", "--compare", "since_entry"},
                   "the row \"X, 10, lung\": --compare since_entry: a third level, \"10\"; it "
                   "compares two (\"0\" and \"5\")"},
        RefusedRun{"CompareAColumnOfOneLevel",
                   {"--since-entry", "0", "--compare", "since_entry"},
                   "--compare since_entry: one level only, \"0\"; it compares two"},
        RefusedRun{"TrendOverBandsNamedByText",
                   {"--by", "agegroup", "--pool-by", "cause", "--trend", "agegroup"},
                   "the row \"40-49, lung\": --trend agegroup: the score must be a number, found "
                   "\"40-49\" (or give --scores order)"},
        RefusedRun{"CompareAPooledColumn",
                   {"--by", "sex", "--pool-by", "sex", "--compare", "sex"},
                   "--compare sex is also a --pool-by column: its levels would never meet"}),
    [](const ::testing::TestParamInfo<RefusedRun> &run) { return run.param.name; });

// The README's worked examples, whose whole tables are in examples/.
TEST(CohortPoolsExamples, GiveTheTablesOfTheReadme) {
  const std::string examples = SMR_EXAMPLES_DIR;
  struct Case {
    std::string table;
    std::vector<std::string> pooling;
  };
  for (const Case &c :
       {Case{"roster-trend.txt",
             {"--since-entry", "0,5,10", "--pool-by", "cause", "--trend", "since_entry"}},
        Case{"roster-compared.txt", {"--pool-by", "cause", "--compare", "plant"}}}) {
    std::ifstream file(examples + "/" + c.table, std::ios::binary);
    std::ostringstream expected;
    expected << file.rdbuf();
    ASSERT_FALSE(expected.str().empty()) << c.table;
    WorkDir dir;
    const RunResult result =
        run_piped(dir, "",
                  joined({"--cohort", examples + "/roster.csv", "--rates", examples + "/rates.csv",
                          "--rate-per", "100000", "--format", "text", "--by", "plant"},
                         c.pooling));
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out, expected.str()) << c.table;
  }
}

// --measure SIR names the ratio in every output: the cohort's rows and pooled rows, the plan's
// columns and the plot's legend.
TEST(MeasureEverywhere, SirNamesTheRatioInEveryOutput) {
  WorkDir dir;
  dir.write("roster.csv", roster);
  dir.write("rates.csv", rates);
  struct Case {
    std::vector<std::string> args;
    std::string header_start;
  };
  for (const Case &c :
       {Case{cohort_args(), "cause,person_years,O,E,SIR,"},
        Case{cohort_args({"--pool-by", "cause"}), "cause,person_years,O,E,SIR,"},
        Case{cohort_args({"--by", "sex", "--compare", "sex"}),
             "sex_1,sex_2,O_1,E_1,SIR_1,O_2,E_2,SIR_2,SIR_ratio,"},
        Case{{"--plan", "--smr", "2", "--power", "0.8"}, "zalpha,power,SIR,E_sqrt,E_exact\n"},
        Case{{"--plan", "--expected", "10", "--power", "0.8"},
             "zalpha,power,E,SIR_sqrt,SIR_exact\n"},
        Case{{"--plan", "--expected", "10", "--smr", "2"}, "zalpha,E,SIR,power,power_exact\n"}}) {
    const RunResult result = run_piped(dir, "", joined(c.args, {"--measure", "SIR"}));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(c.header_start)) << result.out;
  }
  const RunResult plotted = run_piped(
      dir, "",
      {"--plan", "--expected", "5,10", "--smr", "1.5,2", "--plot", "p.svg", "--measure", "SIR"});
  ASSERT_EQ(plotted.exit_status, 0) << plotted.err;
  const std::string svg = dir.read("p.svg");
  EXPECT_NE(svg.find(">SIR 1.5<"), std::string::npos);
  EXPECT_NE(svg.find(">SIR 2<"), std::string::npos);
  EXPECT_EQ(svg.find("SMR"), std::string::npos);
}

} // namespace
} // namespace e2e
