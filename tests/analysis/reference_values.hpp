// The reference values computed independently with mpmath (tools/exact_fixture.py, stored in
// exact_fixture.csv; tools/limits_tests_fixture.py, in limits_tests_fixture.csv) and the relative
// tolerance the exact figures meet against them.
#pragma once

#include <string>
#include <vector>

namespace analysis_test {

constexpr double tolerance = 1e-9;

// The fixture's rows of one kind, as lists of numbers (the kind itself left out): from
// exact_fixture.csv, or from the file named.
std::vector<std::vector<double>> reference_rows(const std::string &kind,
                                                const std::string &file = SMR_ANALYSIS_FIXTURE);

// Expects |actual / expected - 1| <= within (or both 0).
void expect_relative(double actual, double expected, const std::string &what,
                     double within = tolerance);

} // namespace analysis_test
