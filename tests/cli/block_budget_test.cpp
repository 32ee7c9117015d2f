// The size of the batch table's blocks: by records for narrow tables, by the memory the records
// hold for wide ones, so that a block's memory does not grow with the number of columns.
#include "cli/modes/block_budget.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

TableRecord record_with_labels(std::size_t columns, std::size_t label_length) {
  TableRecord record;
  record.labels.assign(columns, std::string(label_length, 'x'));
  record.observed_text = "12";
  record.expected_text = "10.5";
  return record;
}

struct FilledBlock {
  std::size_t records = 0;
  std::size_t bytes = 0;
};

// Fills a block with copies of the record as the batch table fills one: until the rule says it
// is full.
FilledBlock fill_block(const TableRecord &record) {
  FilledBlock block;
  do {
    block.bytes += bytes_held(record);
    ++block.records;
  } while (!block_is_full(block.records, block.bytes));
  return block;
}

TEST(BlockBudget, ANarrowTableFillsWholeBlocksOfRecords) {
  for (const std::size_t columns : {0U, 1U, 5U}) {
    EXPECT_EQ(fill_block(record_with_labels(columns, 8)).records, block_records) << columns;
  }
}

// 500 columns of 8 characters by 17,000 rows took 264 MB when every block held 8192 records.
TEST(BlockBudget, AWideTableFillsBlocksOfBoundedMemory) {
  for (const std::size_t columns : {50U, 500U, 5000U, 50000U}) {
    for (const std::size_t label_length : {1U, 8U, 100U}) {
      const TableRecord record = record_with_labels(columns, label_length);
      const FilledBlock block = fill_block(record);
      EXPECT_LE(block.bytes, block_bytes + bytes_held(record))
          << columns << " columns of " << label_length;
      EXPECT_GE(block.records, 1U);
    }
  }
}

// What a record holds counts its labels' own storage, short or long, and what a refilled record
// keeps from a wider one before it.
TEST(BlockBudget, ARecordHoldsItsLabelsAndWhatItKeeps) {
  const std::size_t bare = bytes_held(record_with_labels(0, 0));
  EXPECT_GE(bytes_held(record_with_labels(500, 8)), bare + 500 * sizeof(std::string));
  EXPECT_GE(bytes_held(record_with_labels(1, 1000)), bare + 1000);

  TableRecord refilled = record_with_labels(500, 8);
  refilled.labels.resize(1);
  EXPECT_GE(bytes_held(refilled), bare + 500 * sizeof(std::string));
}

} // namespace
} // namespace cli
