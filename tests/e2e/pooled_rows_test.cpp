// Whole runs of the pooled rows, the tests across them and the comparison of two SMRs: the
// bytes of the examples, the pooled row against the row of a table holding the sums, and every
// bad input as one line on standard error with status 2.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

std::string example(const std::string &name) {
  std::ifstream file(std::string(SMR_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The cells of a CSV line without quotes.
std::vector<std::string> cells_of(const std::string &line) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  for (std::string cell; std::getline(stream, cell, ',');) {
    cells.push_back(cell);
  }
  return cells;
}

TEST(PooledRows, TheStrataExampleGivesItsPooledTable) {
  WorkDir dir;
  dir.write("strata.csv", example("strata.csv"));
  const RunResult result = run_piped(
      dir, "", {"--table", "strata.csv", "--pool-by", "cause", "--total", "--format", "text"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, example("strata-pooled.txt"));
}

// A pooled row is the row of a table whose record holds the sums: the same code computes and
// writes both, so every figure is the same to the last digit.
TEST(PooledRows, APooledRowIsTheRowOfItsSums) {
  WorkDir dir;
  dir.write("strata.csv", example("strata.csv"));
  dir.write("sums.csv", "cause,O,E\nLung cancer,41,27.8\nStomach cancer,9,9.3\nTotal,50,37.1\n");
  const std::vector<std::string> settings{"--digits", "17", "--level", "0.9", "--smr", "1.5"};
  std::vector<std::string> pooled_args{"--table", "strata.csv", "--pool-by", "cause", "--total"};
  std::vector<std::string> sums_args{"--table", "sums.csv"};
  pooled_args.insert(pooled_args.end(), settings.begin(), settings.end());
  sums_args.insert(sums_args.end(), settings.begin(), settings.end());
  const auto pooled = lines_of(run_piped(dir, "", pooled_args).out);
  const auto sums = lines_of(run_piped(dir, "", sums_args).out);
  ASSERT_EQ(pooled.size(), 4U);
  ASSERT_EQ(sums.size(), 4U);
  for (std::size_t i = 0; i < sums.size(); ++i) {
    const auto sum_cells = cells_of(sums[i]);
    const auto pooled_cells = cells_of(pooled[i]);
    ASSERT_GT(pooled_cells.size(), sum_cells.size());
    EXPECT_EQ(std::vector<std::string>(pooled_cells.begin(),
                                       pooled_cells.begin() + static_cast<long>(sum_cells.size())),
              sum_cells)
        << "line " << i + 1;
  }
}

// Records read, evaluated and written in blocks of 8192 on two threads reach their pools all
// the same: 30,000 rows of E = 0.1 sum to 1500 in each pool, to the last digit.
TEST(PooledRows, PoolsGatherRowsAcrossBlocks) {
  WorkDir dir;
  std::string table = "cause,O,E\n";
  for (int i = 0; i < 30000; ++i) {
    table += i % 2 == 0 ? "even,1,0.1\n" : "odd,2,0.1\n";
  }
  dir.write("many.csv", table);
  const RunResult pooled = run_piped(dir, "", {"--table", "many.csv", "--pool-by", "cause"});
  ASSERT_EQ(pooled.exit_status, 0) << pooled.err;
  const auto lines = lines_of(pooled.out);
  ASSERT_EQ(lines.size(), 3U);
  EXPECT_TRUE(lines[1].starts_with("even,15000,1500,10,")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("odd,30000,1500,20,")) << lines[2];
  // Every row as the pool: no heterogeneity; far too many splits for the exact p-value.
  EXPECT_TRUE(lines[2].ends_with(",15000,0,14999,1,")) << lines[2];

  const RunResult each = run_piped(dir, "", {"--table", "many.csv", "--total"});
  const auto each_lines = lines_of(each.out);
  ASSERT_EQ(each_lines.size(), 30002U);
  EXPECT_TRUE(each_lines.back().starts_with("Total,45000,3000,15,")) << each_lines.back();
}

// Without --pool-by every record keeps its row, the tests' cells left empty, and the total row
// below them tests across them. The trend's scores from the column's numbers or in order of
// appearance give the same test when the numbers are 1, 2, 3.
TEST(PooledRows, TotalAndTrendAcrossTheRows) {
  WorkDir dir;
  dir.write("ages.csv", "age,O,E\n1,2,4\n2,6,5\n3,12,6\n");
  dir.write("named.csv", "age,O,E\n40-49,2,4\n50-59,6,5\n60-69,12,6\n");
  const RunResult numbers = run_piped(dir, "", {"--table", "ages.csv", "--trend", "age"});
  EXPECT_EQ(numbers.exit_status, 0) << numbers.err;
  const auto lines = lines_of(numbers.out);
  ASSERT_EQ(lines.size(), 5U);
  EXPECT_EQ(lines[0], "age,O,E,SMR,lower_95,upper_95,p_one_sided,p_two_sided,p_mid_two_sided,"
                      "zpower_z1.64_smr2,power_z1.64_smr2,power_exact_z1.64_smr2,strata,"
                      "chi2_heterogeneity,df_heterogeneity,p_heterogeneity,"
                      "p_heterogeneity_exact,chi2_trend,p_trend,trend");
  EXPECT_TRUE(lines[1].starts_with("1,2,4,0.5,")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(",,,,,,,,")) << lines[1];
  // The worked table of the analysis tests: X^2 = 249/60 on 2 df, trend 605/146, rising.
  // p on 2 df is exp(-4.15 / 2); every fitted count is 5 or more, so no exact p-value.
  EXPECT_TRUE(lines[4].starts_with("Total,20,15,1.33333,")) << lines[4];
  EXPECT_TRUE(lines[4].ends_with(",3,4.15,2,0.125556,,4.14384,0.0417864,increasing")) << lines[4];

  const RunResult order =
      run_piped(dir, "", {"--table", "named.csv", "--trend", "age", "--scores", "order"});
  EXPECT_EQ(order.exit_status, 0) << order.err;
  const auto order_total = cells_of(lines_of(order.out).at(4));
  const auto numbers_total = cells_of(lines[4]);
  EXPECT_EQ(std::vector<std::string>(order_total.begin() + 1, order_total.end()),
            std::vector<std::string>(numbers_total.begin() + 1, numbers_total.end()));
}

// A table without records has no pool and no total: its header alone, as without pooling.
TEST(PooledRows, ATableWithoutRecordsGivesItsHeaderAlone) {
  WorkDir dir;
  dir.write("empty.csv", "cause,O,E\n");
  for (const auto &args : std::vector<std::vector<std::string>>{
           {"--total"}, {"--pool-by", "cause", "--total"}, {"--trend", "cause"}}) {
    std::vector<std::string> all{"--table", "empty.csv"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult result = run_piped(dir, "", all);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(lines_of(result.out).size(), 1U) << result.out;
  }
}

// Pooled by the trend's own column, each pool has one score and no trend of its own; the total
// row tests the trend across the pools, as across the rows of a table that holds their sums.
TEST(PooledRows, TrendAcrossThePoolsOnTheTotalRow) {
  WorkDir dir;
  dir.write("causes.csv", "cause,age,O,E\nA,1,1,1.5\nB,1,1,2.5\nA,2,2,2\nB,2,4,3\nA,3,5,2.5\n"
                          "B,3,7,3.5\n");
  dir.write("sums.csv", "age,O,E\n1,2,4\n2,6,5\n3,12,6\n");
  const RunResult pooled = run_piped(
      dir, "", {"--table", "causes.csv", "--pool-by", "age", "--trend", "age", "--total"});
  const RunResult sums = run_piped(dir, "", {"--table", "sums.csv", "--trend", "age"});
  ASSERT_EQ(pooled.exit_status, 0) << pooled.err;
  const auto pooled_lines = lines_of(pooled.out);
  ASSERT_EQ(pooled_lines.size(), 5U);
  EXPECT_EQ(pooled_lines.front(), lines_of(sums.out).front());
  // Age 1: fitted counts 0.75 and 1.25, X^2 = 0.0625 / 0.75 + 0.0625 / 1.25 on 1 df; every
  // split of its 2 deaths is as far from them, so the exact p-value is 1.
  EXPECT_TRUE(pooled_lines[1].ends_with(",2,0.133333,1,0.715001,1,,,")) << pooled_lines[1];
  EXPECT_EQ(pooled_lines[4], lines_of(sums.out).at(4));
}

TEST(PooledRows, ThePlantsExampleComparesTwoSmrs) {
  WorkDir dir;
  dir.write("plants.csv", example("plants.csv"));
  const RunResult result = run_piped(dir, "",
                                     {"--table", "plants.csv", "--pool-by", "cause", "--compare",
                                      "plant", "--total", "--format", "text"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, example("plants-compared.txt"));
}

// Two cohorts in two tables are compared by their tables' names, the column "file": the same
// figures as the two levels of a column in one table.
TEST(PooledRows, TwoTablesComparedByTheirNames) {
  WorkDir dir;
  dir.write("plants.csv", example("plants.csv"));
  dir.write("north.csv", "cause,O,E\nLung cancer,41,27.8\nStomach cancer,6,5.2\n");
  dir.write("south.csv", "cause,O,E\nLung cancer,9,15.8\nStomach cancer,4,3.9\n");
  const std::vector<std::string> pooled{"--pool-by", "cause", "--total", "--digits", "17"};
  std::vector<std::string> by_column{"--table", "plants.csv", "--compare", "plant"};
  std::vector<std::string> by_file{"--table", "north.csv", "south.csv", "--compare", "file"};
  by_column.insert(by_column.end(), pooled.begin(), pooled.end());
  by_file.insert(by_file.end(), pooled.begin(), pooled.end());
  const RunResult files = run_piped(dir, "", by_file);
  ASSERT_EQ(files.exit_status, 0) << files.err;
  const auto file_lines = lines_of(files.out);
  const auto column_lines = lines_of(run_piped(dir, "", by_column).out);
  ASSERT_EQ(file_lines.size(), 4U);
  ASSERT_EQ(column_lines.size(), 4U);
  EXPECT_TRUE(file_lines[0].starts_with("cause,file_1,file_2,O_1,")) << file_lines[0];
  EXPECT_TRUE(file_lines[1].starts_with("Lung cancer,north.csv,south.csv,41,")) << file_lines[1];
  for (std::size_t i = 1; i < file_lines.size(); ++i) {
    const auto from_files = cells_of(file_lines[i]);
    const auto from_column = cells_of(column_lines[i]);
    EXPECT_EQ(std::vector<std::string>(from_files.begin() + 3, from_files.end()),
              std::vector<std::string>(from_column.begin() + 3, from_column.end()))
        << "line " << i + 1;
  }
}

// --measure SIR names the ratio in every table: a record's row, pooled rows, the comparison.
TEST(PooledRows, TheMeasureNamesTheRatioInEveryTable) {
  WorkDir dir;
  dir.write("plants.csv", example("plants.csv"));
  for (const auto &[args, names] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "cause,plant,O,E,SIR,"},
           {{"--pool-by", "cause"}, "cause,O,E,SIR,"},
           {{"--compare", "plant"}, "plant_1,plant_2,O_1,E_1,SIR_1,O_2,E_2,SIR_2,SIR_ratio,"}}) {
    std::vector<std::string> all{"--table", "plants.csv", "--measure", "SIR"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult result = run_piped(dir, "", all);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with(names)) << result.out;
    EXPECT_EQ(result.out.find("SMR"), std::string::npos) << result.out;
  }
}

struct BadInput {
  std::string name;
  std::vector<std::string> args;
  std::string data;
  std::string err;
};

std::ostream &operator<<(std::ostream &os, const BadInput &c) { return os << c.name; }

class PooledRowsErrors : public ::testing::TestWithParam<BadInput> {};

// Bad input: one line on standard error, status 2. A record that cannot be pooled is reported
// by its line; the records after it are only read for errors of their own. A pool found wrong
// at the end, once the header and rows are on their way, leaves the output file of an earlier
// run as it was, and standard output empty.
TEST_P(PooledRowsErrors, AreOneLineWithStatusTwoAndLeaveTheOutputAlone) {
  const BadInput &c = GetParam();
  WorkDir dir;
  dir.write("data.csv", c.data);
  for (const bool to_file : {false, true}) {
    dir.write("smr.csv", "earlier results\n");
    std::vector<std::string> args{"--table", "data.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (to_file) {
      args.insert(args.end(), {"--output", "smr.csv"});
    }
    const RunResult result = run_piped(dir, "", args);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.read("smr.csv"), "earlier results\n");
  }
}

const std::string plants = "cause,plant,O,E\nLung,North,10,5\nLung,South,3,4\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PooledRowsErrors,
    ::testing::Values(
        BadInput{"CompareWithOneLevel",
                 {"--compare", "plant"},
                 "cause,plant,O,E\nLung,North,10,5\nStomach,North,3,4\n",
                 "smrpower: --compare plant: one level only, \"North\"; it compares two\n"},
        BadInput{"CompareWithAThirdLevel",
                 {"--compare", "plant"},
                 plants + "Lung,East,1,2\nLung,West,1,2\n",
                 "smrpower: data.csv:4: --compare plant: a third level, \"East\"; it compares two "
                 "(\"North\" and \"South\")\n"},
        BadInput{"ComparedPoolWithoutALevel",
                 {"--compare", "plant", "--pool-by", "cause"},
                 plants + "Stomach,North,2,2\n",
                 "smrpower: --compare plant: pool \"Stomach\" has no row of \"South\"\n"},
        BadInput{"ComparedPoolWithoutDeaths",
                 {"--compare", "plant"},
                 "plant,O,E\nNorth,0,5\nSouth,0,4\n",
                 "smrpower: --compare plant: pool the total has no deaths in either level; there "
                 "is no ratio to estimate\n"},
        BadInput{"ComparisonBeyondDoublePrecision",
                 {"--compare", "p"},
                 "p,O,E\nx,10000000000,1e-298\ny,1,1e10\n",
                 "smrpower: --compare p: pool the total: cannot compare: the probability of O1 is "
                 "beyond double precision\n"},
        BadInput{"PoolWithEZero",
                 {"--pool-by", "cause"},
                 "cause,O,E\nLung,0,0\n",
                 "smrpower: data.csv:2: E must be positive, found \"0\"\n"},
        BadInput{"PoolBeyondTheLargestCount",
                 {"--pool-by", "cause"},
                 "cause,O,E\nLung,6e9,5e9\nLung,6e9,5e9\n",
                 "smrpower: pool \"Lung\": O or E sums beyond 1e10, the largest count\n"},
        BadInput{"ScoresThatAreNotNumbers",
                 {"--pool-by", "cause", "--trend", "age"},
                 "cause,age,O,E\nLung,40-49,1,2\nLung,50,3,2\nLung,60+,4,2\n",
                 "smrpower: data.csv:2: --trend age: the score must be a number, found \"40-49\" "
                 "(or give --scores order)\n"},
        BadInput{"ColumnNotCarried",
                 {"--pool-by", "cause,sex"},
                 plants,
                 "smrpower: --pool-by: no column named \"sex\" among the label columns (cause, "
                 "plant)\n"},
        BadInput{"EmptyColumnName",
                 {"--pool-by", "cause,"},
                 plants,
                 "smrpower: --pool-by: expected column names separated by commas, found "
                 "\"cause,\"\n"},
        BadInput{"ScoresWithoutTrend",
                 {"--scores", "order"},
                 plants,
                 "smrpower: --scores needs --trend\n"},
        BadInput{"TrendAndCompare",
                 {"--trend", "cause", "--compare", "plant"},
                 plants,
                 "smrpower: give --trend or --compare, not both: they make different tables\n"},
        BadInput{"ComparedColumnPooled",
                 {"--compare", "plant", "--pool-by", "plant"},
                 plants,
                 "smrpower: --compare plant is also a --pool-by column: its levels would never "
                 "meet\n"},
        BadInput{"PoolingWithTheClassicMethod",
                 {"--total", "--method", "classic"},
                 plants,
                 "smrpower: --pool-by, --total, --trend and --compare give exact figures: not "
                 "with --method classic\n"}));

} // namespace
} // namespace e2e
