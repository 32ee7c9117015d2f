/*
 * Reads the fixture's comma-separated rows of one kind into numbers and checks computed figures
 * against them by relative error; the tests fetch rows here and pass each figure through
 * expect_relative.
 */
#include "reference_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace analysis_test {

std::vector<std::vector<double>> reference_rows(const std::string &kind, const std::string &path) {
  std::ifstream file(path);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string field;
    std::getline(fields, field, ',');
    // A line whose first field is another kind is skipped, and a file that cannot be opened yields
    // no rows.
    if (field != kind) {
      continue;
    }
    std::vector<double> row;
    while (std::getline(fields, field, ',')) {
      row.push_back(std::stod(field));
    }
    rows.push_back(row);
  }
  return rows;
}

void expect_relative(double actual, double expected, const std::string &what, double within) {
  // Zero is checked exactly, since dividing by it gives no ratio.
  if (expected == 0.0) {
    EXPECT_EQ(actual, 0.0) << what;
  } else {
    EXPECT_LE(std::fabs(actual / expected - 1.0), within)
        << what << ": " << actual << " against " << expected;
  }
}

} // namespace analysis_test
