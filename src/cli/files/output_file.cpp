#include "cli/files/output_file.hpp"

#include "cli/command_line_error.hpp"
#include "cli/files/temporary_files.hpp"
#include "signals/interrupts.hpp"
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

// As many symbolic links as the system itself follows in one path.
constexpr int most_links_followed = 40;
// The temporary file's name is the file's with a dot before it and ".XXXXXX" after it.
constexpr std::size_t temporary_name_extra = 8;

std::string system_message() { return std::strerror(errno); }

std::string folder_of(const std::string &path) {
  const auto slash = path.find_last_of(sys::folder_separators);
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string name_in_folder(const std::string &path) {
  const auto slash = path.find_last_of(sys::folder_separators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that the path's final symbolic links lead to, which opening it would write to:
// each link's text taken from the folder of the link. The path itself when it is no link.
std::string follow_final_links(const std::string &path) {
  std::string current = path;
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    struct stat status {};
    if (sys::calls().link_status(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return current;
    }
    std::vector<char> text(PATH_MAX);
    const ssize_t size = sys::calls().read_link(current.c_str(), text.data(), text.size());
    if (size < 0) {
      return current;
    }
    const std::string target(text.data(), static_cast<std::size_t>(size));
    current = target.starts_with('/') ? target : folder_of(current) + target;
  }
  errno = ELOOP;
  throw CommandLineError(path + ": cannot write: " + system_message());
}

// The temporary file's name pattern for mkstemp, in the target's folder; a name too long to
// take the additions is shortened.
std::string temporary_pattern(const std::string &target) {
  std::string name = name_in_folder(target);
  if (name.size() + temporary_name_extra > NAME_MAX) {
    name.resize(NAME_MAX - temporary_name_extra);
  }
  return folder_of(target) + "." + name + ".XXXXXX";
}

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t new_file_mode() { return 0666 & ~sys::calls().creation_mask(); }

// The replaced file's owner and group for the new one, as far as the user may give them (as
// sort -o keeps them): an owner that only the superuser may give, or a group the user is not
// in, is left as it comes.
void take_owner(int fd, const struct stat &replaced) {
  if (sys::calls().set_owner(fd, replaced.st_uid, replaced.st_gid) != 0 &&
      sys::calls().set_owner(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // the user's own group stays
  }
}

// Writes all the bytes; false, with errno set, when the file takes no more.
bool write_all(int fd, std::string_view bytes) {
  const int error = sys::write_all(fd, bytes);
  errno = error;
  return error == 0;
}

// A device or FIFO that has no use for fsync says EINVAL.
bool make_durable(int fd) { return sys::calls().sync(fd) == 0 || errno == EINVAL; }

} // namespace

OutputFile::OutputFile(const std::string &path) : path_(path) {
  if (path.empty() || path == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  // What the path leads to is the system's to say (/dev/stdout leads to a pipe through a link
  // that names none); where a regular file's temporary file goes, the links' text says.
  struct stat status {};
  const bool exists = sys::calls().path_status(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) {
    throw CommandLineError(path + ": cannot write: " + system_message());
  }
  if (exists && S_ISDIR(status.st_mode)) {
    throw CommandLineError(path + ": cannot write to a folder");
  }
  if (exists && !S_ISREG(status.st_mode)) {
    way_ = Way::write_through;
    fd_ = sys::open_file(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      fail("open");
    }
    return;
  }
  target_ = follow_final_links(path);
  way_ = exists && status.st_nlink > 1 ? Way::copy_into : Way::replace;
  open_temporary_beside(target_);
  if (way_ == Way::replace) {
    try {
      give_mode(exists ? &status : nullptr);
    } catch (const CommandLineError &) {
      discard();
      throw;
    }
  }
}

// The new file's mode: the replaced file's, or a new file's (0666 less the umask); its owner
// and group go first, as a change of owner may clear set-user-ID.
void OutputFile::give_mode(const struct stat *replaced) {
  if (replaced != nullptr) {
    take_owner(fd_, *replaced);
  }
  const mode_t mode = replaced != nullptr ? replaced->st_mode & 07777 : new_file_mode();
  if (sys::calls().set_mode(fd_, mode) != 0) {
    fail("set its mode");
  }
}

// An interrupt waits until the new temporary file is watched, so that none is left behind.
void OutputFile::open_temporary_beside(const std::string &target) {
  const std::string pattern = temporary_pattern(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const signals::DeferInterrupts defer;
  fd_ = sys::calls().make_temporary(name.data());
  if (fd_ < 0) {
    throw CommandLineError(path_ + ": cannot create: " + system_message());
  }
  temporary_path_ = name.data();
  watched_slot_ = watch_temporary_file(temporary_path_);
}

OutputFile::~OutputFile() {
  if (way_ != Way::standard_output) {
    discard();
  }
}

// Closes the file, if it is still open, and removes the temporary file unless it has become
// the file itself.
void OutputFile::discard() {
  if (fd_ >= 0) {
    sys::calls().close(fd_);
    fd_ = -1;
  }
  if (!temporary_path_.empty() && !(committed_ && way_ == Way::replace)) {
    sys::calls().remove(temporary_path_.c_str());
  }
  stop_watching_temporary_file(watched_slot_);
  watched_slot_ = -1;
}

// A file system may write at the close, and fail there: the file is named only after it.
void OutputFile::close_written() {
  const int error = sys::close_file(fd_);
  fd_ = -1;
  if (error != 0) {
    errno = error;
    fail("write");
  }
}

void OutputFile::fail(const std::string &what) const {
  const std::string name = way_ == Way::standard_output ? "standard output" : path_;
  throw CommandLineError(name + ": cannot " + what + ": " + system_message());
}

void OutputFile::write(std::string_view bytes) {
  if (!write_all(fd_, bytes)) {
    fail("write");
  }
}

void OutputFile::finish() {
  if (!finished_ && way_ != Way::standard_output && !make_durable(fd_)) {
    fail("write");
  }
  finished_ = true;
}

void OutputFile::commit() {
  finish();
  if (way_ == Way::replace || way_ == Way::write_through) {
    close_written();
  }
  if (way_ == Way::replace && sys::calls().rename(temporary_path_.c_str(), target_.c_str()) != 0) {
    fail("rename the temporary file to it");
  }
  if (way_ == Way::copy_into) {
    copy_into_target();
  }
  committed_ = true;
}

// The file is truncated only now that the whole output is ready in the temporary file.
void OutputFile::copy_into_target() {
  const int into = sys::open_file(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (into < 0) {
    fail("open");
  }
  std::array<char, 65536> chunk{};
  off_t offset = 0;
  for (;;) {
    const ssize_t got = sys::read_some_at(fd_, chunk.data(), chunk.size(), offset);
    if (got == 0) {
      break;
    }
    if (got < 0 || !write_all(into, {chunk.data(), static_cast<std::size_t>(got)})) {
      const int error = errno;
      sys::calls().close(into);
      errno = error;
      fail("write");
    }
    offset += got;
  }
  if (!make_durable(into) || sys::calls().close(into) != 0) {
    fail("write");
  }
}

bool same_output_file(const std::string &first, const std::string &second) {
  if (first == second) {
    return true;
  }
  struct stat first_status {};
  struct stat second_status {};
  return sys::calls().path_status(first.c_str(), &first_status) == 0 &&
         sys::calls().path_status(second.c_str(), &second_status) == 0 &&
         first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
}

} // namespace cli
