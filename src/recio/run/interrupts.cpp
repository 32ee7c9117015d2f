#include "recio/run/interrupts.hpp"

#include "recio/units/console.hpp"
#include "recio/units/unit_table.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>

namespace recio {
namespace {

// A console reader that went away while the held console output was handed over: each file
// keeps the rows stored before that output began, as when every console record went out at
// once, so that the file holds no row whose result block the console never showed.
std::int32_t rows_to_hand_over(const UnitRecord &unit, bool console_reader_gone) {
  if (console_reader_gone && unit.position_at_console_mark == unit.position) {
    return std::min(unit.record_end, unit.record_end_at_console_mark);
  }
  return unit.record_end;
}

// Only async-signal-safe calls: pwrite, write and poll, through the table of calls. Every buffer
// holds whole records up to its record_end here, since no deferral is on.
void hand_over_records(int signal_number) {
  const bool console_reader_gone =
      signal_number == signals::broken_pipe_signal && console_hand_over_in_progress();
  for_each_connected_unit([console_reader_gone](int, const UnitRecord &unit) {
    const std::int32_t size = rows_to_hand_over(unit, console_reader_gone);
    if (unit.kind == UnitKind::text_file && unit.writing && size > 0) {
      (void)sys::write_all_at(unit.handle, unit.buffer.data(), static_cast<std::size_t>(size),
                              unit.position);
    }
    return true;
  });
  hand_over_console_output_in_interrupt();
}

} // namespace

void install_interrupt_handlers() { signals::install_interrupt_handlers(&hand_over_records); }

} // namespace recio
