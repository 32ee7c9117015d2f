/*
 * Loops POSIX write and pwrite until every byte is handed over, retries calls cut short by a
 * signal, and returns errno on any other failure. Also wraps isatty and memfd_create.
 */
#include "recio/platform.hpp"

#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

namespace recio {

int write_all(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int write_all_at(int fd, const char *data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      // ESPIPE means the descriptor takes no offsets, so the remaining bytes go at its current
      // position.
      if (errno == ESPIPE) {
        return write_all(fd, data, size); // pipes and devices: no offsets
      }
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return 0;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

int open_memory_file() { return ::memfd_create("smrpower-line", MFD_CLOEXEC); }

} // namespace recio
