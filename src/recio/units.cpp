#include "recio/units.hpp"

#include "recio/console.hpp"
#include "recio/interrupts.hpp"
#include "recio/platform.hpp"
#include "recio/runtime_error.hpp"
#include "recio/unit_table.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace recio {
namespace {

// The report number for a failed cut or write of a file. Quota and file-size limits count as
// a full disk; any other failure is still reported, so that no row is lost silently.
int write_failure_number(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return error_number::disk_full;
  case EACCES:
  case EPERM:
  case EBADF:
  case EROFS:
    return error_number::write_access_denied;
  default:
    return error_number::write_failed;
  }
}

// Hands the buffered output of a file in writing mode to the platform. Returns 0, or the
// errno of a failure; the failed bytes are dropped, so that closing does not try them again.
int hand_over_buffer(UnitRecord &unit) {
  if (unit.kind != UnitKind::text_file || !unit.writing || unit.buffer_fill == 0) {
    return 0;
  }
  const DeferInterrupts defer;
  const auto size = static_cast<std::size_t>(unit.buffer_fill);
  const int error = write_all_at(unit.handle, unit.buffer.data(), size, unit.position);
  if (error == 0) {
    unit.position += unit.buffer_fill;
    unit.read_position = 0;
  }
  unit.buffer_fill = 0;
  return error;
}

void delete_file_of(const UnitRecord &unit) {
  std::array<char, max_name_length + 1> path{};
  std::copy_n(unit.name_text.begin(), unit.name_length, path.begin());
  ::unlink(path.data());
}

// Disconnects a connected unit. Returns 0, or the errno of a failed hand-over, which leaves
// the unit connected.
int disconnect(UnitRecord &unit, CloseStatus status) {
  const DeferInterrupts defer;
  if (const int error = hand_over_buffer(unit); error != 0) {
    return error;
  }
  if (unit.kind == UnitKind::console && !unit.is_console_device) {
    end_owed_line(unit);
  }
  if (unit.handle > STDERR_FILENO) {
    ::close(unit.handle);
  }
  if (status == CloseStatus::delete_file && unit.kind == UnitKind::text_file) {
    delete_file_of(unit);
  }
  release_unit(unit);
  return 0;
}

} // namespace

void flush_unit(UnitRecord &unit) {
  if (const int error = hand_over_buffer(unit); error != 0) {
    report_io_error(write_failure_number(error), StatementKind::write, unit.name());
  }
}

void begin_file_output(UnitRecord &unit) {
  if (unit.writing) {
    return;
  }
  if (::ftruncate(unit.handle, static_cast<off_t>(unit.position)) != 0) {
    const int error = errno == EINVAL ? EBADF : errno; // EINVAL: not open for writing
    report_io_error(write_failure_number(error), StatementKind::write, unit.name());
  }
  unit.writing = true;
}

void close_unit(int unit_number, CloseStatus status) {
  UnitRecord *unit = find_unit(unit_number);
  if (unit == nullptr) {
    return;
  }
  if (const int error = disconnect(*unit, status); error != 0) {
    report_io_error(write_failure_number(error), StatementKind::close, unit->name());
  }
}

bool close_unit_at_end_of_run(UnitRecord &unit) {
  if (const int error = disconnect(unit, CloseStatus::keep); error != 0) {
    write_io_error_report(write_failure_number(error), StatementKind::close, unit.name());
    return false;
  }
  return true;
}

} // namespace recio
