#include "recio/presentation.hpp"

#include "recio/console.hpp"
#include "recio/runtime_error.hpp"
#include "recio/unit_number_text.hpp"
#include "recio/unit_table.hpp"
#include "recio/units.hpp"

#include <algorithm>
#include <cstdint>

namespace recio {

OutputTarget output_target(int unit_number) {
  if (unit_number == console_unit_number) {
    UnitRecord &output = console_output_record();
    return OutputTarget{&output, true, output.name()};
  }
  UnitRecord *unit = find_unit(unit_number);
  if (unit == nullptr) {
    report_io_error(error_number::write_failed, StatementKind::write,
                    UnitNumberText(unit_number).view());
  }
  if (unit->is_console_device) {
    return OutputTarget{&console_output_record(), true, unit->name()};
  }
  return OutputTarget{unit, unit->kind == UnitKind::console, unit->name()};
}

void Presentation::present_piece(std::string_view characters, bool first_of_record) {
  if (target_.console_style) {
    show_on_console(*target_.unit, characters, first_of_record);
    return;
  }
  if (first_of_record) {
    begin_file_output(*target_.unit);
  }
  store_in_file(characters);
}

void Presentation::end_record() {
  if (!target_.console_style) {
    store_in_file(line_end);
  }
}

void Presentation::store_in_file(std::string_view bytes) {
  UnitRecord &unit = *target_.unit;
  while (!bytes.empty() && make_room_in_buffer()) {
    const auto fill = static_cast<std::size_t>(unit.buffer_fill);
    const std::size_t capacity = std::min(unit.buffer_capacity, unit.buffer.size());
    const std::size_t stored = bytes.copy(unit.buffer.data() + fill, capacity - fill);
    unit.buffer_fill += static_cast<std::int32_t>(stored);
    bytes.remove_prefix(stored);
    if (static_cast<std::size_t>(unit.buffer_fill) == capacity) {
      flush_unit(unit); // a full buffer goes to the file at once
    }
  }
}

// True when the buffer has room for at least one byte, after handing it over if it is full;
// false only for a record whose buffer state is out of range, which is then left alone.
bool Presentation::make_room_in_buffer() {
  UnitRecord &unit = *target_.unit;
  const std::size_t capacity = std::min(unit.buffer_capacity, unit.buffer.size());
  if (unit.buffer_fill < 0 || capacity == 0) {
    return false;
  }
  if (static_cast<std::size_t>(unit.buffer_fill) >= capacity) {
    flush_unit(unit);
  }
  return unit.buffer_fill >= 0 && static_cast<std::size_t>(unit.buffer_fill) < capacity;
}

} // namespace recio
