// How many records a block of the batch table holds. The batch table reads one block while the
// other is evaluated, so the records of two blocks are in memory at once: a block is full at
// block_records records, or as soon as its records hold block_bytes of memory, whichever comes
// first, so that memory stays flat whatever the number and width of the carried columns. Pure
// arithmetic on records; called by the batch table.
#pragma once

#include "cli/tables/table_reader.hpp"

#include <cstddef>

namespace cli {

// Large enough that starting a thread per block costs nothing next to its records.
inline constexpr std::size_t block_records = 8192;
inline constexpr std::size_t block_bytes = std::size_t{4} << 20;

// The memory a record holds: its own size and the heap storage of its labels and texts, as
// their capacities keep it (a record is refilled in place, so it keeps what it once grew to).
std::size_t bytes_held(const TableRecord &record);

// Whether a block of `records` records that hold `bytes` of memory is full.
bool block_is_full(std::size_t records, std::size_t bytes);

} // namespace cli
