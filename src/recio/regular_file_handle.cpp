/*
 * Returns a text-file unit's open handle only when the handle's status shows a regular file; -1
 * otherwise.
 */
#include "recio/regular_file_handle.hpp"

#include "recio/unit_table.hpp"
#include "system/calls.hpp"

#include <sys/stat.h>

namespace recio {

int regular_file_handle(int unit_number) {
  const UnitRecord *unit = find_unit(unit_number);
  // Consoles and closed handles fail before the status call.
  if (unit == nullptr || unit->kind != UnitKind::text_file || unit->is_console_device ||
      unit->handle < 0) {
    return -1;
  }
  struct stat status {};
  if (sys::calls().status(unit->handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  return unit->handle;
}

} // namespace recio
