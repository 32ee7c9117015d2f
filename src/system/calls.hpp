// The table of the system's calls for files and the console: every call the record I/O layer
// and the command line make to open, read, write, inspect, sync, rename and remove files, and
// to ask whether a handle is a terminal, goes through calls(). A test installs a table of its
// own (CallsOverride) to count the calls of a run or to fail one of them, as SQLite's os_unix.c
// lets its I/O-error tests replace its system calls.
//
// The table names operations rather than one system's calls, so that another platform's
// equivalents can fill it: a memory file, a temporary file from a pattern, the creation mask.
// The system's own table is native_calls.cpp (POSIX) or native_calls_windows.cpp (Win32), the
// build taking one of them. Signal handling is not in it.
//
// The namespace is sys: a namespace named system would clash with the C library's system().
// Owns the table and its installation; called by recio and the command line.
#pragma once

#include <cstdint>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include "system/posix_names_windows.hpp"
#endif

namespace sys {

// The name that opens the null device, and the characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr const char *null_device = "NUL";
inline constexpr const char *folder_separators = "/\\:";
#else
inline constexpr const char *null_device = "/dev/null";
inline constexpr const char *folder_separators = "/";
#endif

// What wait_ready waits for.
enum class Readiness { readable, writable };

struct Calls {
  // Files by name.
  int (*open)(const char *path, int flags, mode_t mode);
  int (*path_status)(const char *path, struct stat *status); // follows symbolic links
  int (*link_status)(const char *path, struct stat *status); // the link itself
  ssize_t (*read_link)(const char *path, char *text, std::size_t size);
  int (*rename)(const char *from, const char *to);
  int (*remove)(const char *path);
  // A new file from the pattern's name, its last six characters "XXXXXX" replaced; the
  // pattern receives the name. The handle, or -1.
  int (*make_temporary)(char *pattern);
  // A file held in memory, with no name; -1 when none can be had.
  int (*open_memory_file)();

  // Handles.
  ssize_t (*read)(int handle, void *into, std::size_t size);
  ssize_t (*read_at)(int handle, void *into, std::size_t size, off_t offset);
  ssize_t (*write)(int handle, const void *bytes, std::size_t size);
  ssize_t (*write_at)(int handle, const void *bytes, std::size_t size, off_t offset);
  int (*close)(int handle);
  int (*status)(int handle, struct stat *status);
  int (*truncate)(int handle, off_t size);
  int (*sync)(int handle);
  int (*set_mode)(int handle, mode_t mode);
  int (*set_owner)(int handle, uid_t owner, gid_t group);
  // 1 for a terminal, 0 otherwise (errno tells why).
  int (*is_terminal)(int handle);
  // 0 when the handle is open, -1 with errno EBADF when it is not.
  int (*check_open)(int handle);
  // Makes `onto` a second handle of `handle`'s file.
  int (*duplicate)(int handle, int onto);
  // Waits up to timeout_ms (-1: without end) until the handle can be read or written without
  // waiting: 1 when it can, 0 when the time passed, -1 on failure or when the handle is in
  // error or hung up.
  int (*wait_ready)(int handle, Readiness readiness, int timeout_ms);

  // The process's file-creation mask.
  mode_t (*creation_mask)();
};

// The table in use. Safe from any thread and from a signal handler.
const Calls &calls();

// The system's own table, for an override that hands calls on.
const Calls &native_calls();

// Installs a table for its lifetime and restores the one before it. For tests; installed from
// one thread while no other thread makes calls.
class CallsOverride {
public:
  explicit CallsOverride(const Calls &replacement);
  ~CallsOverride();
  CallsOverride(const CallsOverride &) = delete;
  CallsOverride &operator=(const CallsOverride &) = delete;

private:
  const Calls *previous_;
};

} // namespace sys
