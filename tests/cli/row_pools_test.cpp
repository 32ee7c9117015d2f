// The pooled record: its sums written as counts, and the pools that cannot be evaluated. A
// stream of rows other than a table's (person-years cells, say) may hold rows with E = 0, which
// the table reader refuses line by line; a pool of them is refused here, by its name.
#include "cli/command_line_error.hpp"
#include "cli/modes/row_pools.hpp"

#include <gtest/gtest.h>

#include <string>

namespace cli {
namespace {

TEST(RowPools, APooledRecordWritesItsSumsAsCounts) {
  analysis::CountSums sums;
  sums.add(3, 0.1);
  sums.add(4, 0.2);
  const TableRecord record = pooled_record({"Lung", "men"}, sums, "\"Lung, men\"");
  EXPECT_EQ(record.labels, (std::vector<std::string>{"Lung", "men"}));
  EXPECT_EQ(record.observed_text, "7");
  EXPECT_EQ(record.expected_text, "0.3"); // not 0.30000000000000004
  EXPECT_EQ(record.observed, 7.0);
}

TEST(RowPools, APoolThatCannotBeEvaluatedIsRefusedByName) {
  struct Case {
    double observed;
    double expected;
    std::string message;
  };
  for (const Case &c :
       {Case{0, 0, "pool \"Lung\": E sums to 0; a pool needs expected deaths"},
        Case{3, 0, "pool \"Lung\": E sums to 0; a pool needs expected deaths"},
        Case{2e10, 5, "pool \"Lung\": O or E sums beyond 1e10, the largest count"},
        Case{5, 2e10, "pool \"Lung\": O or E sums beyond 1e10, the largest count"}}) {
    analysis::CountSums sums;
    sums.add(c.observed, c.expected);
    try {
      pooled_record({"Lung"}, sums, pool_name({"Lung"}));
      ADD_FAILURE() << "no error for O " << c.observed << ", E " << c.expected;
    } catch (const CommandLineError &error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

} // namespace
} // namespace cli
