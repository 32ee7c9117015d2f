/*
 * Keeps unit numbers and their records in the shared slot array, which for_each_connected_unit
 * also walks; lookups scan every slot and skip free ones, and claiming takes the lowest free slot.
 */
#include "recio/units/unit_table.hpp"

namespace recio {

namespace unit_table_detail {
std::array<UnitSlot, unit_table_size> slots{};
} // namespace unit_table_detail

namespace {

using unit_table_detail::slots;

// Matches by the record's address, so a record that lies outside the table finds no slot and
// release_unit leaves it alone.
UnitSlot *slot_holding(const UnitRecord &unit) {
  for (UnitSlot &slot : slots) {
    if (slot.in_use && &slot.record == &unit) {
      return &slot;
    }
  }
  return nullptr;
}

} // namespace

UnitRecord *find_unit(int unit_number) {
  for (UnitSlot &slot : slots) {
    if (slot.in_use && slot.unit_number == unit_number) {
      return &slot.record;
    }
  }
  return nullptr;
}

UnitRecord *claim_unit(int unit_number) {
  for (UnitSlot &slot : slots) {
    if (!slot.in_use) {
      // A fresh slot carries no buffer, name or flags from an earlier connection.
      slot = UnitSlot{};
      slot.in_use = true;
      slot.unit_number = unit_number;
      return &slot.record;
    }
  }
  return nullptr;
}

bool unit_table_full() {
  for (const UnitSlot &slot : slots) {
    if (!slot.in_use) {
      return false;
    }
  }
  return true;
}

void release_unit(UnitRecord &unit) {
  if (UnitSlot *slot = slot_holding(unit)) {
    *slot = UnitSlot{};
  }
}

} // namespace recio
