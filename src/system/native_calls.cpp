// The POSIX table of calls: each entry the system call of its name, or the few lines that
// make one of the operations out of them (a memory file, the creation mask, waiting for a
// handle to be ready).
#include "system/calls.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sys {
namespace {

int open_path(const char *path, int flags, mode_t mode) { return ::open(path, flags, mode); }

#if defined(__linux__)
int open_memory() { return ::memfd_create("smrpower-line", MFD_CLOEXEC); }
#else
// Without memfd_create (the web page's file system, other POSIX systems): a temporary file,
// unlinked at once so that it leaves nothing behind.
int open_memory() {
  char name[] = "/tmp/smrpower-line-XXXXXX";
  const int handle = ::mkstemp(name);
  if (handle != -1) {
    ::unlink(name);
  }
  return handle;
}
#endif

int check_handle(int handle) { return ::fcntl(handle, F_GETFD) == -1 ? -1 : 0; }

int wait_until_ready(int handle, Readiness readiness, int timeout_ms) {
  const short wanted = readiness == Readiness::readable ? POLLIN : POLLOUT;
  pollfd ready{handle, wanted, 0};
  const int count = ::poll(&ready, 1, timeout_ms);
  if (count <= 0) {
    return count;
  }
  if ((ready.revents & wanted) == 0) {
    errno = EPIPE; // in error or hung up: nothing can be read or written
    return -1;
  }
  return 1;
}

mode_t current_creation_mask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

constexpr Calls native{
    .open = &open_path,
    .path_status = &::stat,
    .link_status = &::lstat,
    .read_link = &::readlink,
    .rename = &::rename,
    .remove = &::unlink,
    .make_temporary = &::mkstemp,
    .open_memory_file = &open_memory,
    .read = &::read,
    .read_at = &::pread,
    .write = &::write,
    .write_at = &::pwrite,
    .close = &::close,
    .status = &::fstat,
    .truncate = &::ftruncate,
    .sync = &::fsync,
    .set_mode = &::fchmod,
    .set_owner = &::fchown,
    .is_terminal = &::isatty,
    .check_open = &check_handle,
    .duplicate = &::dup2,
    .wait_ready = &wait_until_ready,
    .creation_mask = &current_creation_mask,
};

} // namespace

const Calls &native_calls() { return native; }

} // namespace sys
