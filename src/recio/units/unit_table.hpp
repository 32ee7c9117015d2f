// The unit table: the 61 slots that connect unit numbers to their records.
//
// Owns the table. Named files claim a slot when they connect a unit, units.cpp releases it when
// it closes one, the end of the run and the interrupt handler walk the connected units in slot
// order. Nothing else touches the slots.
#pragma once

#include "recio/units/unit_record.hpp"

#include <array>
#include <cstddef>

namespace recio {

inline constexpr std::size_t unit_table_size = 61;

// The connected unit of that number, or nullptr.
UnitRecord *find_unit(int unit_number);

// Connects the unit number to a fresh record in the lowest free slot; nullptr when every slot
// is taken. The number must not be connected already.
UnitRecord *claim_unit(int unit_number);

// True when no slot is free.
bool unit_table_full();

// Frees the slot of a record that claim_unit returned.
void release_unit(UnitRecord &unit);

struct UnitSlot {
  bool in_use = false;
  int unit_number = 0;
  UnitRecord record;
};

namespace unit_table_detail {
extern std::array<UnitSlot, unit_table_size> slots;
} // namespace unit_table_detail

// Calls visit(unit_number, record) for each connected unit in slot order, until a visit
// returns false. Async-signal-safe when visit is.
template <typename Visit> void for_each_connected_unit(Visit visit) {
  for (UnitSlot &slot : unit_table_detail::slots) {
    if (slot.in_use && !visit(slot.unit_number, slot.record)) {
      return;
    }
  }
}

} // namespace recio
