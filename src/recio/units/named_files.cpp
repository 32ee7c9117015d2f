#include "recio/units/named_files.hpp"

#include "recio/characters.hpp"
#include "recio/input/console_answer.hpp"
#include "recio/run/runtime_error.hpp"
#include "recio/units/console.hpp"
#include "recio/units/device_names.hpp"
#include "recio/units/unit_number_text.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace recio {
namespace {

// A file name being opened: without its leading and trailing blanks, at most max_name_length
// characters, kept NUL-terminated for the platform's calls. A name that would be cut to its
// field, or that holds a NUL byte, is not valid: it keeps the whole name as given (up to
// max_name_length characters) for the report.
class FileName {
public:
  explicit FileName(std::string_view text, NameField field = {}) {
    const bool cut = field.non_blank_beyond ||
                     (text.size() > field.length &&
                      text.find_first_not_of(' ', field.length) != std::string_view::npos);
    text = cut ? text : text.substr(0, field.length);
    const auto first = text.find_first_not_of(' ');
    text = first == std::string_view::npos ? std::string_view{} : text.substr(first);
    text = text.substr(0, text.find_last_not_of(' ') + 1).substr(0, max_name_length);
    valid_ = !cut && text.find('\0') == std::string_view::npos;
    length_ = text.size();
    std::copy(text.begin(), text.end(), text_.begin());
    text_[length_] = '\0';
  }
  bool blank() const { return length_ == 0; }
  bool valid() const { return valid_; }
  std::string_view view() const { return {text_.data(), length_}; }
  const char *c_str() const { return text_.data(); }

private:
  std::array<char, max_name_length + 1> text_{};
  std::size_t length_ = 0;
  bool valid_ = true;
};

int argument_count = 0;
const char *const *arguments = nullptr;
int command_line_cursor = 1; // the first argument after the program's own name

[[noreturn]] void fail_open(int number, const FileName &name) {
  report_io_error(number, StatementKind::open, name.view());
}

// Nothing is opened, created or changed under a name that is not valid.
const FileName &checked(const FileName &name) {
  if (!name.valid()) {
    fail_open(error_number::invalid_file_name, name);
  }
  return name;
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
  if (arguments != nullptr && command_line_cursor < argument_count) {
    const FileName argument(arguments[command_line_cursor++]);
    if (!checked(argument).blank()) {
      return argument;
    }
  } else {
    write_owed_line_end();
  }
  std::array<char, max_name_length + 1> answer{};
  for (;;) {
    write_unit_prompt(unit);
    LineRest kept;
    if (!read_console_answer_line(answer, kept)) {
      report_io_error(error_number::end_of_file, StatementKind::read, console_unit.name());
    }
    const FileName typed({answer.data(), kept.length}, {max_name_length, kept.non_blank_dropped});
    if (!checked(typed).blank()) {
      return typed;
    }
  }
}

// Whether a file of the name exists, and its status. A name whose status cannot be had for
// another reason than its absence ends the run, as its open would.
bool file_exists(const FileName &name, struct stat &file) {
  if (sys::calls().path_status(name.c_str(), &file) == 0) {
    return true;
  }
  if (errno != ENOENT) {
    fail_open(open_failure_number(errno), name);
  }
  return false;
}

bool same_identity(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool same_file(const UnitRecord &record, const struct stat &file) {
  struct stat connected {};
  return record.kind == UnitKind::text_file &&
         sys::calls().status(record.handle, &connected) == 0 && same_identity(connected, file);
}

// The regular file that standard input comes from or standard output goes to: writing it as a
// unit would cut the console's own input or output.
bool is_a_console_file(const struct stat &file) {
  for (const int handle : {console_unit.handle, console_output_record().output_handle}) {
    struct stat console {};
    if (handle >= 0 && sys::calls().status(handle, &console) == 0 && S_ISREG(console.st_mode) &&
        same_identity(console, file)) {
      return true;
    }
  }
  return false;
}

// The same file (device and inode) on another unit, or behind the console, ends the run; for
// devices the names are compared instead, and the null device may be shared.
void check_not_connected_elsewhere(int unit, const FileName &name, Device device,
                                   const struct stat *file) {
  if (file != nullptr && is_a_console_file(*file)) {
    fail_open(error_number::file_connected_elsewhere, name);
  }
  for_each_connected_unit([&](int unit_number, const UnitRecord &record) {
    if (unit_number == unit) {
      return true;
    }
    const bool clash = device == Device::none ? file != nullptr && same_file(record, *file)
                                              : device != Device::null &&
                                                    equal_ignoring_case(record.name(), name.view());
    if (clash) {
      fail_open(error_number::file_connected_elsewhere, name);
    }
    return true;
  });
}

// How an existing file is opened: read-write, else read only, else write only; or one way alone.
enum class OpenWays { any, read_only, write_only };

int open_existing(const FileName &name, UnitAccess &access, OpenWays ways = OpenWays::any) {
  constexpr int common = O_CLOEXEC | O_NOCTTY;
  const std::array<std::pair<int, UnitAccess>, 3> attempts{{{O_RDWR, UnitAccess::read_write},
                                                            {O_RDONLY, UnitAccess::read_only},
                                                            {O_WRONLY, UnitAccess::write_only}}};
  const std::size_t first = ways == OpenWays::any ? 0 : ways == OpenWays::read_only ? 1 : 2;
  const std::size_t count = ways == OpenWays::any ? 3 : 1;
  int error = 0;
  for (const auto &[flags, obtained] : std::span(attempts).subspan(first, count)) {
    const int handle = sys::open_file(name.c_str(), flags | common);
    if (handle >= 0) {
      access = obtained;
      return handle;
    }
    error = errno;
  }
  fail_open(open_failure_number(error), name);
}

// A file that is read and is no regular file (a pipe, a device) is opened for reading only: a
// write end held by the program itself would keep a pipe from ever ending. A FIFO that is
// written is opened for writing only, so that the open waits for its reader as a shell
// redirection does: read-write, it would take the rows into its buffer with nobody to read
// them, and lose them at the close.
OpenWays open_ways(const struct stat &file, OpenStatus status) {
  if (status == OpenStatus::old && !S_ISREG(file.st_mode)) {
    return OpenWays::read_only;
  }
  return S_ISFIFO(file.st_mode) ? OpenWays::write_only : OpenWays::any;
}

UnitRecord &claim_unit_for(int unit, const FileName &name) {
  UnitRecord *record = claim_unit(unit);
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
    handle = open_existing(FileName(sys::null_device), access);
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
    handle = open_existing(name, access, open_ways(*existing, status));
  } else {
    handle = sys::open_file(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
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

void open_unit(int unit, std::string_view name_text, OpenStatus status, NameField field) {
  const FileName given(name_text, field);
  checked(given);
  const FileName name = given.blank() ? prompt_for_file_name(unit) : given;
  const Device device = device_named(name.view());
  struct stat file {};
  const bool exists = device == Device::none && file_exists(name, file);
  check_not_connected_elsewhere(unit, name, device, exists ? &file : nullptr);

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
