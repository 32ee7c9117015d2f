// Whole transfers over the table of calls: a write that continues after short writes, a read
// or open that an interrupted call does not end, and a read or write whose handle is not ready
// (EAGAIN, a handle left non-blocking by another program sharing it) made again once it is.
//
// Owns the complete-write loop of both faces; called by recio and the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>

namespace sys {

// Hands all of the bytes to the handle. Returns 0, or the errno of the failure.
int write_all(int handle, const char *bytes, std::size_t size);
inline int write_all(int handle, std::string_view bytes) {
  return write_all(handle, bytes.data(), bytes.size());
}

// As write_all, at a file offset (or at the current offset where the file cannot seek).
int write_all_at(int handle, const char *bytes, std::size_t size, std::int64_t offset);

// Up to size bytes, at least one unless the input has ended (0). -1 with errno on failure.
ssize_t read_some(int handle, char *into, std::size_t size);
ssize_t read_some_at(int handle, char *into, std::size_t size, std::int64_t offset);

// open(2) begun again when a signal interrupts it (a FIFO waiting for its other end).
int open_file(const char *path, int flags, mode_t mode = 0);

// Closes the handle. Returns 0, or the errno of a failure that may have lost written bytes;
// an interrupted close has closed the handle all the same and counts as done.
int close_file(int handle);

} // namespace sys
