/*
 * Connects a unit number to a named file or device. open_unit trims the name; if it is blank, it
 * takes the next command-line argument (stored by set_command_line) or asks the console until the
 * answer is not blank. It then classifies the name as a device or a file, refuses one already
 * connected to another unit, and returns at once if the unit already holds it. Otherwise it closes
 * the unit and connects it anew. Every failure ends the run through report_io_error, naming the
 * trimmed file.
 */
#include "recio/named_files.hpp"

#include "recio/characters.hpp"
#include "recio/console.hpp"
#include "recio/console_answer.hpp"
#include "recio/device_names.hpp"
#include "recio/runtime_error.hpp"
#include "recio/unit_number_text.hpp"
#include "recio/unit_table.hpp"
#include "recio/units.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recio {
namespace {

// A file name being opened: without its leading and trailing blanks, at most max_name_length
// characters, kept NUL-terminated for the platform's calls.
class FileName {
public:
  // The cut to max_name_length comes before trimming, so leading blanks count against the limit.
  // For an all-blank text, find_last_not_of gives npos, npos + 1 wraps to 0, and the name stays
  // empty.
  explicit FileName(std::string_view text) {
    text = text.substr(0, max_name_length);
    const auto first = text.find_first_not_of(' ');
    text = first == std::string_view::npos ? std::string_view{} : text.substr(first);
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    length_ = text.size();
    std::copy(text.begin(), text.end(), text_.begin());
    text_[length_] = '\0';
  }
  bool blank() const { return length_ == 0; }
  std::string_view view() const { return {text_.data(), length_}; }
  const char *c_str() const { return text_.data(); }

private:
  // One extra character holds the terminating NUL.
  std::array<char, max_name_length + 1> text_{};
  std::size_t length_ = 0;
};

int argument_count = 0;
const char *const *arguments = nullptr;
// Kept across opens, so each blank name consumes the next argument and no argument is used twice.
int command_line_cursor = 1; // the first argument after the program's own name

[[noreturn]] void fail_open(int number, const FileName &name) {
  report_io_error(number, StatementKind::open, name.view());
}

int open_failure_number(int error) {
  switch (error) {
  case ENOENT:
  case ENOTDIR:
    return error_number::file_not_found;
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case ETXTBSY:
    return error_number::access_denied;
  case EEXIST:
    return error_number::file_exists;
  case EINVAL:
  case ENAMETOOLONG:
  case EILSEQ:
    return error_number::invalid_file_name;
  case EMFILE:
  case ENFILE:
    return error_number::too_many_open_files;
  default:
    return error_number::open_failed;
  }
}

void write_unit_prompt(int unit) {
  write_console_text("File name missing or blank - please enter file name\r\nUNIT ");
  write_console_text(UnitNumberText(unit).view());
  write_console_text("? ");
}

// A blank name: the next command-line argument, or else the console's answer to a prompt,
// repeated until it is not blank. The prompt and its answer bypass record editing.
FileName prompt_for_file_name(int unit) {
  // A blank argument is still consumed and falls through to the prompt. The owed line end is
  // written only when the arguments have run out.
  if (arguments != nullptr && command_line_cursor < argument_count) {
    FileName argument(arguments[command_line_cursor++]);
    if (!argument.blank()) {
      return argument;
    }
  } else {
    write_owed_line_end();
  }
  std::array<char, max_name_length + 1> answer{};
  for (;;) {
    write_unit_prompt(unit);
    std::size_t length = 0;
    // End of console input while prompting ends the run with an end-of-file READ report on the
    // console unit.
    if (!read_console_answer_line(answer, length)) {
      report_io_error(error_number::end_of_file, StatementKind::read, console_unit.name());
    }
    FileName typed({answer.data(), length});
    if (!typed.blank()) {
      return typed;
    }
  }
}

// Only text-file units are compared; an fstat failure counts as a different file.
bool same_file(const UnitRecord &record, const struct stat &file) {
  struct stat connected {};
  return record.kind == UnitKind::text_file && ::fstat(record.handle, &connected) == 0 &&
         connected.st_dev == file.st_dev && connected.st_ino == file.st_ino;
}

// The same file (device and inode) on another unit ends the run; for devices the names are
// compared instead, and the null device may be shared.
void check_not_connected_elsewhere(int unit, const FileName &name, Device device,
                                   const struct stat *file) {
  for_each_connected_unit([&](int unit_number, const UnitRecord &record) {
    if (unit_number == unit) {
      return true;
    }
    // For a file, a clash needs an existing file with the same device and inode. For a device, the
    // names are compared ignoring case, and the null device never clashes.
    const bool clash = device == Device::none ? file != nullptr && same_file(record, *file)
                                              : device != Device::null &&
                                                    equal_ignoring_case(record.name(), name.view());
    if (clash) {
      fail_open(error_number::file_connected_elsewhere, name);
    }
    return true;
  });
}

// Opens an existing file read-write, else read only, else write only.
int open_existing(const FileName &name, UnitAccess &access) {
  // O_CLOEXEC keeps the handle out of child processes; O_NOCTTY keeps a terminal from becoming the
  // controlling terminal.
  constexpr int common = O_CLOEXEC | O_NOCTTY;
  const std::array<std::pair<int, UnitAccess>, 3> attempts{{{O_RDWR, UnitAccess::read_write},
                                                            {O_RDONLY, UnitAccess::read_only},
                                                            {O_WRONLY, UnitAccess::write_only}}};
  int error = 0;
  for (const auto &[flags, obtained] : attempts) {
    const int handle = ::open(name.c_str(), flags | common);
    if (handle >= 0) {
      access = obtained;
      return handle;
    }
    // Only the last attempt's errno survives, so the reported number comes from the write-only
    // open.
    error = errno;
  }
  fail_open(open_failure_number(error), name);
}

UnitRecord &claim_unit_for(int unit, const FileName &name) {
  UnitRecord *record = claim_unit(unit);
  // A null claim means no slot is left in the unit table.
  if (record == nullptr) {
    fail_open(error_number::unit_table_full, name);
  }
  record->set_name(name.view());
  return *record;
}

void connect_device(int unit, const FileName &name, Device device) {
  if (device == Device::unavailable) {
    fail_open(error_number::file_not_found, name);
  }
  int handle = -1;
  UnitAccess access = UnitAccess::read_write;
  if (device == Device::null) {
    // The null device gets the widest access /dev/null allows. Other devices keep handle -1 and
    // write to standard error, while the console device shares the console unit's handles.
    handle = open_existing(FileName("/dev/null"), access);
  }
  UnitRecord &record = claim_unit_for(unit, name);
  record.kind = UnitKind::console;
  record.buffer_capacity = console_buffer_size;
  record.access = access;
  record.is_console_device = device == Device::console;
  record.handle = device == Device::console ? console_unit.handle : handle;
  record.output_handle = device == Device::console ? console_output_record().output_handle
                         : device == Device::null  ? handle
                                                   : STDERR_FILENO;
}

void connect_file(int unit, const FileName &name, const struct stat *existing, OpenStatus status) {
  // Every check comes before anything is opened or created, so a full unit table never leaves a
  // newly created file behind.
  if (existing != nullptr && S_ISDIR(existing->st_mode)) {
    fail_open(error_number::access_denied, name);
  }
  if (existing == nullptr && status == OpenStatus::old) {
    fail_open(error_number::file_not_found, name);
  }
  if (unit_table_full()) {
    fail_open(error_number::unit_table_full, name);
  }
  UnitAccess access = UnitAccess::read_write;
  int handle = -1;
  if (existing != nullptr) {
    handle = open_existing(name, access);
  } else {
    // O_EXCL makes the open fail if the name appeared since the stat, which maps EEXIST to
    // file_exists instead of opening someone else's file.
    handle = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle < 0) {
      fail_open(open_failure_number(errno), name);
    }
  }
  UnitRecord &record = claim_unit_for(unit, name);
  record.handle = handle;
  record.kind = UnitKind::text_file;
  record.access = access;
  record.buffer_capacity = file_buffer_size;
  record.writing = existing == nullptr; // a new file is empty: nothing to cut at its first write
}

} // namespace

void set_command_line(int argc, const char *const *argv) {
  argument_count = argc;
  arguments = argv;
  command_line_cursor = 1;
}

void open_unit(int unit, std::string_view name_text, OpenStatus status) {
  FileName given(name_text);
  const FileName name = given.blank() ? prompt_for_file_name(unit) : given;
  const Device device = device_named(name.view());
  struct stat file {};
  // Only names that are not devices are looked up; a failed stat is treated as a file that does
  // not exist.
  const bool exists = device == Device::none && ::stat(name.c_str(), &file) == 0;
  check_not_connected_elsewhere(unit, name, device, exists ? &file : nullptr);

  // The clash check above runs first, so a refused open leaves the unit's current connection in
  // place.
  if (const UnitRecord *current = find_unit(unit)) {
    const bool same = device == Device::none ? exists && same_file(*current, file)
                                             : equal_ignoring_case(current->name(), name.view());
    if (same) {
      return;
    }
    close_unit(unit, CloseStatus::keep);
  }
  if (device != Device::none) {
    connect_device(unit, name, device);
  } else {
    connect_file(unit, name, exists ? &file : nullptr, status);
  }
}

} // namespace recio
