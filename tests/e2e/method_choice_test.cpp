// Whole runs with a choice of limits (--ci) and of two-sided p-value (--two-sided): the columns
// named by the method, the figures against R (epiR::epi.smr and poisson.test) where R is
// installed, and the refusals.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace e2e {
namespace {

constexpr const char *records = "cause,O,E\n"
                                "Lung,41,27.8\n"
                                "Leukaemia,3,4.2\n"
                                "Accidents,9,15.8\n"
                                "Stomach,1,0.6\n"
                                "Heart,120,100\n"
                                "Bladder,5,2.9\n"
                                "Kidney,2,6.1\n";

// The default columns keep their names; every other method names its own.
TEST(MethodChoice, ColumnsAreNamedByTheMethod) {
  WorkDir dir;
  dir.write("records.csv", records);
  const RunResult plain = run_piped(dir, "", {"--table", "records.csv"});
  const RunResult central =
      run_piped(dir, "", {"--table", "records.csv", "--ci", "exact", "--two-sided", "central"});
  EXPECT_EQ(plain.out, central.out);
  EXPECT_EQ(lines_of(plain.out).at(0),
            "cause,O,E,SMR,lower_95,upper_95,p_one_sided,p_two_sided,p_mid_two_sided,"
            "zpower_z1.64_smr2,power_z1.64_smr2,power_exact_z1.64_smr2");
  const RunResult mid_p =
      run_piped(dir, "", {"--table", "records.csv", "--ci", "mid-p", "--two-sided", "minlike"});
  ASSERT_EQ(mid_p.exit_status, 0) << mid_p.err;
  EXPECT_EQ(lines_of(mid_p.out).at(0),
            "cause,O,E,SMR,lower_95_mid_p,upper_95_mid_p,p_one_sided,p_mid_one_sided,"
            "p_two_sided_minlike,p_mid_two_sided,zpower_z1.64_smr2,power_z1.64_smr2,"
            "power_exact_z1.64_smr2");
  // Leukaemia, 3 against 4.2: mid-P limits 0.763096 and 8.16447 (mpmath) over 4.2, the one-sided
  // mid-P P(X <= 3) - P(X = 3) / 2 = 0.395403 - 0.185165 / 2, the minimum-likelihood p-value
  // 0.805576 (mpmath, and R's poisson.test).
  EXPECT_EQ(lines_of(mid_p.out).at(2), "Leukaemia,3,4.2,0.714286,0.18169,1.94392,0.395403,"
                                       "0.302821,0.805576,0.605641,-0.0577704,0.523034,0.463106");
  const RunResult byar = run_piped(
      dir, "",
      {"--table", "records.csv", "--ci", "byar", "--two-sided", "blaker", "--level", "0.9"});
  EXPECT_EQ(lines_of(byar.out).at(0),
            "cause,O,E,SMR,lower_90_byar,upper_90_byar,p_one_sided,p_two_sided_blaker,"
            "p_mid_two_sided,zpower_z1.64_smr2,power_z1.64_smr2,power_exact_z1.64_smr2");
  const RunResult score = run_piped(dir, "", {"--table", "records.csv", "--ci", "wilson-score"});
  EXPECT_EQ(lines_of(score.out).at(0).substr(0, 40), "cause,O,E,SMR,lower_95_score,upper_95_sc");
}

TEST(MethodChoice, RefusalsEndWithStatusTwo) {
  WorkDir dir;
  dir.write("records.csv", records);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--ci", "midp"}, "--ci: midp not in {exact,mid-p,byar,wilson-score}"},
      {{"--two-sided", "double"}, "--two-sided: double not in {central,minlike,blaker}"},
      {{"--method", "classic", "--ci", "byar"},
       "--method classic gives the dialogue's limits only: leave out --ci"},
      {{"--method", "classic", "--two-sided", "minlike"},
       "--method classic gives no two-sided p-value: leave out --two-sided"},
  };
  for (const auto &[options, message] : cases) {
    std::vector<std::string> args{"--table", "records.csv"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult result = run_piped(dir, "", args);
    EXPECT_EQ(result.exit_status, 2) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  const RunResult plan =
      run_piped(dir, "", {"--plan", "--smr", "2", "--power", "0.8", "--ci", "byar"});
  EXPECT_EQ(plan.err, "smrpower: --ci belongs to --table, not --plan\n");
}

// --test chooses the power columns of a table and the answers of a plan, in its order; the
// classic method has only the square root's power, and leaves the others empty.
TEST(MethodChoice, TestListChoosesThePowerColumns) {
  WorkDir dir;
  dir.write("records.csv", records);
  const RunResult table =
      run_piped(dir, "", {"--table", "records.csv", "--test", "byar,sqrt,randomized"});
  ASSERT_EQ(table.exit_status, 0) << table.err;
  EXPECT_EQ(lines_of(table.out).at(0),
            "cause,O,E,SMR,lower_95,upper_95,p_one_sided,p_two_sided,p_mid_two_sided,"
            "power_byar_z1.64_smr2,zpower_z1.64_smr2,power_z1.64_smr2,"
            "power_randomized_z1.64_smr2");
  EXPECT_EQ(cells_of(lines_of(table.out).at(1)).size(), 13U);
  const RunResult classic =
      run_piped(dir, "", {"--table", "records.csv", "--method", "classic", "--test", "sqrt,mid-p"});
  EXPECT_EQ(lines_of(classic.out).at(1), "Lung,41,27.8,1.47482,1.05823,2.00082,0.0112149,,,"
                                         "-2.72794,0.996813,");
  const RunResult plan = run_piped(
      dir, "",
      {"--plan", "--smr", "2", "--power", "0.8", "--test", "z-cc,exact", "--format", "tsv"});
  EXPECT_EQ(plan.out, "zalpha\tpower\tSMR\tE_ztest_cc\tE_exact\n"
                      "1.64\t0.8\t2\t8.50664\t9.06255\n");
  const RunResult power = run_piped(
      dir, "", {"--plan", "--expected", "5", "--smr", "2", "--test", "mid-p,randomized,z"});
  // The mpmath figures of tools/limits_tests_fixture.py for E = 5, SMR 2.
  EXPECT_EQ(power.out, "zalpha,E,SMR,power_mid_p,power_randomized,power_ztest\n"
                       "1.64,5,2,0.66718,0.606494,0.66718\n");
  for (const auto &[list, message] : std::vector<std::pair<std::string, std::string>>{
           {"exact,Z", "smrpower: --test: unknown test \"Z\" (the tests: sqrt, exact, randomized, "
                       "mid-p, z, z-cc, byar)\n"},
           {"exact,,sqrt", "smrpower: --test: unknown test \"\" (the tests: sqrt, exact, "
                           "randomized, mid-p, z, z-cc, byar)\n"},
           {"sqrt,exact,sqrt", "smrpower: --test names sqrt twice\n"}}) {
    const RunResult refused = run_piped(dir, "", {"--table", "records.csv", "--test", list});
    EXPECT_EQ(refused.err, message);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.out, "");
  }
}

// Runs a shell command whose every step is bounded by timeout(1); its exit status.
int bounded_shell(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A row of R's CSV, NA read as not a number.
std::vector<double> numbers_of(const std::string &line) {
  std::vector<double> numbers;
  for (const auto &cell : cells_of(line)) {
    numbers.push_back(cell == "NA" ? std::nan("") : std::stod(cell));
  }
  return numbers;
}

void expect_near_relative(double actual, double expected, double within, const std::string &what) {
  EXPECT_LE(std::fabs(actual - expected), within * std::fabs(expected))
      << what << ": " << actual << " against R's " << expected;
}

// The mid-P and Byar limits against epiR::epi.smr, the minimum-likelihood p-value against
// poisson.test. epiR gives mid-P limits for O from 1 to 5 only, found by uniroot at its default
// tolerance, which keeps about 6 digits: they are compared to 1e-4; Byar's closed form and
// poisson.test to 1e-6 (the figures are written with 17 digits).
TEST(MethodChoice, LimitsAndPValuesMatchR) {
  WorkDir dir;
  if (bounded_shell("timeout 60 Rscript -e 'suppressPackageStartupMessages(library(epiR))' "
                    ">/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "R with the package epiR is not installed (Debian: r-base-core r-cran-epir): "
                    "the figures are not checked against R";
  }
  dir.write("records.csv", records);
  const std::string script = std::string(SMR_E2E_DIR) + "/r_reference.R";
  ASSERT_EQ(bounded_shell("cd '" + dir.path() + "' && timeout 120 Rscript '" + script +
                          "' records.csv > r.csv 2> r.err"),
            0)
      << dir.read("r.err");
  const auto r_lines = lines_of(dir.read("r.csv"));
  const auto run = [&](const std::string &ci) {
    return lines_of(run_piped(dir, "",
                              {"--table", "records.csv", "--ci", ci, "--two-sided", "minlike",
                               "--digits", "17"})
                        .out);
  };
  const auto mid_p = run("mid-p");
  const auto byar = run("byar");
  ASSERT_EQ(r_lines.size(), 8U);
  ASSERT_EQ(mid_p.size(), 8U);
  ASSERT_EQ(byar.size(), 8U);
  int mid_p_rows = 0;
  for (std::size_t row = 1; row < r_lines.size(); ++row) {
    const auto r = numbers_of(r_lines[row]);
    const auto ours_mid_p = cells_of(mid_p[row]);
    const auto ours_byar = cells_of(byar[row]);
    const std::string where = ours_mid_p.at(0);
    // cause,O,E,SMR,lower,upper,p_one_sided,p_mid_one_sided,p_two_sided_minlike,...
    if (!std::isnan(r.at(2))) {
      ++mid_p_rows;
      expect_near_relative(std::stod(ours_mid_p.at(4)), r.at(2), 1e-4, "mid-P lower, " + where);
      expect_near_relative(std::stod(ours_mid_p.at(5)), r.at(3), 1e-4, "mid-P upper, " + where);
    }
    // cause,O,E,SMR,lower,upper,p_one_sided,p_two_sided_minlike,...
    expect_near_relative(std::stod(ours_byar.at(4)), r.at(4), 1e-6, "Byar lower, " + where);
    expect_near_relative(std::stod(ours_byar.at(5)), r.at(5), 1e-6, "Byar upper, " + where);
    expect_near_relative(std::stod(ours_mid_p.at(8)), r.at(6), 1e-6, "minlike, " + where);
  }
  EXPECT_EQ(mid_p_rows, 4);
}

} // namespace
} // namespace e2e
