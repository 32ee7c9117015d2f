#include "recio/units/units.hpp"

#include "recio/run/interrupts.hpp"
#include "recio/run/runtime_error.hpp"
#include "recio/run/write_failure.hpp"
#include "recio/units/console.hpp"
#include "recio/units/unit_table.hpp"
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace recio {

bool is_regular_file(int handle) {
  struct stat status {};
  return sys::calls().status(handle, &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

std::size_t buffer_capacity_of(const UnitRecord &unit) {
  return std::min(unit.buffer_capacity, unit.buffer.size());
}

// After a failed write of the buffer's first `size` bytes: a regular file is cut back to the
// end of the last whole record it received, so that no part of a record is left at its end.
// The write may have placed some of the bytes; a record ends with CR LF, which no record of
// the program holds within its text.
void cut_back_to_whole_records(const UnitRecord &unit, std::size_t size) {
  struct stat status {};
  if (sys::calls().status(unit.handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    return;
  }
  const auto received = static_cast<std::size_t>(std::clamp<std::int64_t>(
      status.st_size - unit.position, 0,
      std::min<std::int64_t>(static_cast<std::int64_t>(size), unit.record_end)));
  std::int64_t cut = unit.whole_records_end;
  for (std::size_t end = received; end >= 2; --end) {
    if (unit.buffer[end - 2] == '\r' && unit.buffer[end - 1] == '\n') {
      cut = unit.position + static_cast<std::int64_t>(end);
      break;
    }
  }
  (void)sys::calls().truncate(unit.handle, static_cast<off_t>(cut));
}

// Hands the first `size` bytes of the buffer to the file at `position` and moves the rest to
// the buffer's front. Returns 0, or the errno of a failure; the buffered bytes are then
// dropped, so that closing does not try them again.
int hand_over_front(UnitRecord &unit, std::size_t size) {
  const DeferInterrupts defer;
  const int error = sys::write_all_at(unit.handle, unit.buffer.data(), size, unit.position);
  if (error != 0) {
    cut_back_to_whole_records(unit, size);
    unit.buffer_fill = 0;
    unit.record_end = 0;
    return error;
  }
  const auto handed = static_cast<std::int32_t>(size);
  unit.position += handed;
  if (handed == unit.record_end) {
    unit.whole_records_end = unit.position;
  }
  std::copy(unit.buffer.begin() + handed, unit.buffer.begin() + unit.buffer_fill,
            unit.buffer.begin());
  unit.buffer_fill -= handed;
  unit.record_end = std::max(unit.record_end - handed, 0);
  unit.read_position = 0;
  return 0;
}

// Hands all of the buffered output of a file in writing mode to the platform.
int hand_over_buffer(UnitRecord &unit) {
  if (unit.kind != UnitKind::text_file || !unit.writing || unit.buffer_fill <= 0) {
    return 0;
  }
  return hand_over_front(unit, static_cast<std::size_t>(unit.buffer_fill));
}

void report_write_failure(const UnitRecord &unit, int error) {
  report_io_error(write_failure_number(error), StatementKind::write, unit.name());
}

// A full buffer makes room for the rest of a record: the whole records before it go to the
// file, or, for a record longer than the buffer, the buffer as it stands.
void make_room(UnitRecord &unit) {
  const std::int32_t size = unit.record_end > 0 ? unit.record_end : unit.buffer_fill;
  if (const int error = hand_over_front(unit, static_cast<std::size_t>(size)); error != 0) {
    report_write_failure(unit, error);
  }
}

void delete_file_of(const UnitRecord &unit) {
  std::array<char, max_name_length + 1> path{};
  std::copy_n(unit.name_text.begin(), unit.name_length, path.begin());
  sys::calls().remove(path.data());
}

// Closes the unit's handle. Returns 0, or the errno of a failed close of a file that was
// written, whose last bytes may then be lost (a file system that writes at the close).
int close_handle(const UnitRecord &unit) {
  if (unit.handle <= STDERR_FILENO) {
    return 0;
  }
  const int error = sys::close_file(unit.handle);
  return unit.kind == UnitKind::text_file && unit.writing ? error : 0;
}

// Disconnects a connected unit. Returns 0, or the errno of a failed hand-over, which leaves
// the unit connected, or of a failed close, which does not.
int disconnect(UnitRecord &unit, CloseStatus status) {
  const DeferInterrupts defer;
  if (const int error = hand_over_buffer(unit); error != 0) {
    return error;
  }
  if (unit.kind == UnitKind::console && !unit.is_console_device) {
    end_owed_line(unit);
  }
  const int error = close_handle(unit);
  if (status == CloseStatus::delete_file && unit.kind == UnitKind::text_file) {
    delete_file_of(unit);
  }
  release_unit(unit);
  return error;
}

} // namespace

void flush_unit(UnitRecord &unit) {
  if (const int error = hand_over_buffer(unit); error != 0) {
    report_write_failure(unit, error);
  }
}

void begin_file_output(UnitRecord &unit) {
  if (unit.writing) {
    return;
  }
  // Only a regular file can be cut; a device, a FIFO or a pipe takes the records as they come.
  if (is_regular_file(unit.handle) &&
      sys::calls().truncate(unit.handle, static_cast<off_t>(unit.position)) != 0) {
    report_write_failure(unit, errno == EINVAL ? EBADF : errno); // EINVAL: not open for writing
  }
  unit.whole_records_end = unit.position;
  unit.writing = true;
}

void store_in_file(UnitRecord &unit, std::string_view bytes) {
  const DeferInterrupts defer;
  const std::size_t capacity = buffer_capacity_of(unit);
  if (capacity == 0 || unit.buffer_fill < 0) {
    return; // a record whose buffer state is out of range is left alone
  }
  while (!bytes.empty()) {
    if (static_cast<std::size_t>(unit.buffer_fill) >= capacity) {
      make_room(unit);
    }
    const auto fill = static_cast<std::size_t>(unit.buffer_fill);
    const std::size_t stored = bytes.copy(unit.buffer.data() + fill, capacity - fill);
    unit.buffer_fill += static_cast<std::int32_t>(stored);
    bytes.remove_prefix(stored);
  }
}

void end_file_record(UnitRecord &unit) {
  const DeferInterrupts defer;
  store_in_file(unit, line_end);
  unit.record_end = unit.buffer_fill;
  if (static_cast<std::size_t>(unit.buffer_fill) >= buffer_capacity_of(unit)) {
    flush_unit(unit); // a buffer filled by whole records goes to the file at once
  }
}

void close_unit(int unit_number, CloseStatus status) {
  UnitRecord *unit = find_unit(unit_number);
  if (unit == nullptr) {
    return;
  }
  const std::string name(unit->name()); // the unit is released even when its close fails
  if (const int error = disconnect(*unit, status); error != 0) {
    report_io_error(write_failure_number(error), StatementKind::close, name);
  }
}

bool close_unit_at_end_of_run(UnitRecord &unit) {
  const std::string name(unit.name());
  if (const int error = disconnect(unit, CloseStatus::keep); error != 0) {
    write_io_error_report(write_failure_number(error), StatementKind::close, name);
    return false;
  }
  return true;
}

} // namespace recio
