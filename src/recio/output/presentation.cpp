/*
 * Resolves a unit number to an output target, then forwards each record's pieces either to the
 * console or into the unit's file buffer.
 */
#include "recio/output/presentation.hpp"

#include "recio/run/runtime_error.hpp"
#include "recio/units/console.hpp"
#include "recio/units/unit_number_text.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"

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
  // A unit connected to the console device writes through the console's record, yet keeps its own
  // name for reports.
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
  store_in_file(*target_.unit, characters);
}

void Presentation::end_record() {
  // Console pieces were already shown as they came, so only a file record is ended here.
  if (!target_.console_style) {
    end_file_record(*target_.unit);
  }
}

} // namespace recio
