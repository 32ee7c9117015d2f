// The reference values computed independently with mpmath (tools/exact_fixture.py, stored in
// exact_fixture.csv) and the relative tolerance the exact figures meet against them.
#pragma once

#include <string>
#include <vector>

namespace analysis_test {

constexpr double tolerance = 1e-9;

// The fixture's rows of one kind, as lists of numbers (the kind itself left out): of the exact
// statistics' fixture, or of the one named.
std::vector<std::vector<double>> reference_rows(const std::string &kind);
std::vector<std::vector<double>> reference_rows(const std::string &kind,
                                                const std::string &fixture);

// Expects |actual / expected - 1| <= within (or both 0).
void expect_relative(double actual, double expected, const std::string &what,
                     double within = tolerance);

} // namespace analysis_test
