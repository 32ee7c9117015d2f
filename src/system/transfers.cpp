#include "system/transfers.hpp"

#include "system/calls.hpp"

#include <cerrno>

namespace sys {
namespace {

// Whether a failed call is to be made again: after a signal at once, and when the handle was
// not ready (EAGAIN: a handle left non-blocking by another program that shares it) once it is.
bool worth_again(int handle, Readiness readiness) {
  if (errno == EINTR) {
    return true;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    const int error = errno;
    (void)calls().wait_ready(handle, readiness, -1);
    errno = error;
    return true;
  }
  return false;
}

} // namespace

int write_all(int handle, const char *bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = calls().write(handle, bytes, size);
    if (written == 0) {
      return EIO; // a file that takes nothing and says nothing
    }
    if (written < 0) {
      if (worth_again(handle, Readiness::writable)) {
        continue;
      }
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int write_all_at(int handle, const char *bytes, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t written = calls().write_at(handle, bytes, size, static_cast<off_t>(offset));
    if (written == 0) {
      return EIO;
    }
    if (written < 0) {
      if (errno == ESPIPE) {
        return write_all(handle, bytes, size); // pipes and devices: no offsets
      }
      if (worth_again(handle, Readiness::writable)) {
        continue;
      }
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return 0;
}

ssize_t read_some(int handle, char *into, std::size_t size) {
  for (;;) {
    const ssize_t got = calls().read(handle, into, size);
    if (got >= 0 || !worth_again(handle, Readiness::readable)) {
      return got;
    }
  }
}

ssize_t read_some_at(int handle, char *into, std::size_t size, std::int64_t offset) {
  for (;;) {
    const ssize_t got = calls().read_at(handle, into, size, static_cast<off_t>(offset));
    if (got >= 0 || !worth_again(handle, Readiness::readable)) {
      return got;
    }
  }
}

int open_file(const char *path, int flags, mode_t mode) {
  for (;;) {
    const int handle = calls().open(path, flags, mode);
    if (handle >= 0 || errno != EINTR) {
      return handle;
    }
  }
}

int close_file(int handle) {
  if (calls().close(handle) == 0 || errno == EINTR) {
    return 0;
  }
  return errno;
}

} // namespace sys
