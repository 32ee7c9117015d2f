#include "cli/modes/block_budget.hpp"

#include <string>

namespace cli {
namespace {

// Heap storage of a string: none while its characters fit in the string itself.
std::size_t heap_bytes(const std::string &text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

} // namespace

std::size_t bytes_held(const TableRecord &record) {
  std::size_t bytes = sizeof record + record.labels.capacity() * sizeof(std::string) +
                      heap_bytes(record.observed_text) + heap_bytes(record.expected_text);
  for (const auto &label : record.labels) {
    bytes += heap_bytes(label);
  }
  return bytes;
}

bool block_is_full(std::size_t records, std::size_t bytes) {
  return records >= block_records || bytes >= block_bytes;
}

} // namespace cli
