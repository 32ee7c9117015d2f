// The comparison of two SMRs against R's poisson.test(c(O1, O2), c(E1, E2)): its ratio, its
// limits and its two-sided p-value, for each pool of a table, at two levels. Runs when R
// (Rscript, Debian r-base-core) is installed, and says so when it skips.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

bool on_the_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "" : path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

// Pools from a few deaths to tens of thousands, with O2 = 0 (an infinite ratio), O1 = 0, and
// an outcome at the mean (p = 1).
const char *const table = "pool,plant,O,E\n"
                          "a,North,41,27.8\n"
                          "a,South,9,15.8\n"
                          "b,North,10,5\n"
                          "b,South,3,5\n"
                          "c,North,0,4.2\n"
                          "c,South,7,3.1\n"
                          "d,North,12,3.5\n"
                          "d,South,0,2\n"
                          "e,North,6,3\n"
                          "e,South,12,6\n"
                          "f,North,51234,50000.5\n"
                          "f,South,20100,20500.25\n"
                          "g,North,1,0.02\n"
                          "g,South,250,260\n";

// Writes, per pool, the ratio, limits and p-value of poisson.test with 17 digits.
const char *const script = R"(args <- commandArgs(trailingOnly = TRUE)
level <- as.numeric(args[2])
d <- read.csv(args[1], stringsAsFactors = FALSE)
for (p in unique(d$pool)) {
  n <- d[d$pool == p & d$plant == "North", ]
  s <- d[d$pool == p & d$plant == "South", ]
  r <- poisson.test(c(n$O, s$O), c(n$E, s$E), conf.level = level)
  cat(p, sprintf("%.17g", c(r$estimate, r$conf.int, r$p.value)), sep = ",")
  cat("\n")
}
)";

std::vector<std::vector<std::string>> csv_rows(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) {
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// Both infinite, or within 1e-9 relative (R's figures come from its own beta quantiles).
void expect_close(const std::string &ours, const std::string &theirs, const std::string &what) {
  const double a = std::stod(ours);
  const double b = std::stod(theirs);
  if (std::isinf(b) || b == 0.0) {
    EXPECT_EQ(a, b) << what;
  } else {
    EXPECT_LE(std::fabs(a / b - 1.0), 1e-9) << what << ": " << ours << " against R's " << theirs;
  }
}

TEST(CompareAgainstR, RatioLimitsAndPValueArePoissonTests) {
  if (!on_the_path("Rscript")) {
    GTEST_SKIP() << "R is not installed (no Rscript on the PATH): the comparison against "
                    "poisson.test is skipped";
  }
  WorkDir dir;
  dir.write("pools.csv", table);
  dir.write("reference.R", script);
  for (const std::string level : {"0.95", "0.9"}) {
    const RunResult r = run_program(dir, {"Rscript", "reference.R", "pools.csv", level});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const RunResult ours = run_piped(dir, "",
                                     {"--table", "pools.csv", "--pool-by", "pool", "--compare",
                                      "plant", "--level", level, "--digits", "17"});
    ASSERT_EQ(ours.exit_status, 0) << ours.err;
    const auto theirs = csv_rows(r.out);
    auto rows = csv_rows(ours.out);
    rows.erase(rows.begin()); // the header
    ASSERT_EQ(rows.size(), 7U);
    ASSERT_EQ(theirs.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto &row = rows[i];
      ASSERT_EQ(row.size(), 13U);
      ASSERT_EQ(row[0], theirs[i][0]);
      const std::string where = "pool " + row[0] + " at " + level;
      expect_close(row[9], theirs[i][1], "ratio, " + where);
      expect_close(row[10], theirs[i][2], "lower, " + where);
      expect_close(row[11], theirs[i][3], "upper, " + where);
      expect_close(row[12], theirs[i][4], "p, " + where);
    }
  }
}

} // namespace
} // namespace e2e
