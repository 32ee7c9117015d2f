// The table of calls on Windows. Handles are the C runtime's numbers, each over a Win32 handle;
// files are opened by CreateFile, sharing reading, writing and deletion with other handles as a
// POSIX file is shared, and every transfer is a ReadFile or WriteFile of its own, so that the C
// runtime neither translates line ends nor holds bytes back: what the program writes is what the
// file, pipe or console gets. The standard handles are put in binary mode before the run starts,
// for what reaches them through the C library's streams.
//
// A positioned read opens the file again for itself (ReOpenFile), because a positioned ReadFile
// on the program's own handle would move the position that the handle's next plain read starts
// from (the look-ahead scan reads by position while the dialogue reads on). Failures of Win32
// calls are given as the errno values the POSIX table gives for the same failures.
#include "system/calls.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <limits>

namespace sys {
namespace {

int errno_of(DWORD error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_NET_NAME:
  case ERROR_BAD_PATHNAME:
    return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_NETWORK_ACCESS_DENIED:
  case ERROR_CURRENT_DIRECTORY:
    return EACCES;
  case ERROR_WRITE_PROTECT:
    return EROFS;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS:
    return EEXIST;
  case ERROR_INVALID_NAME:
  case ERROR_DIRECTORY:
  case ERROR_INVALID_PARAMETER:
    return EINVAL;
  case ERROR_FILENAME_EXCED_RANGE:
    return ENAMETOOLONG;
  case ERROR_TOO_MANY_OPEN_FILES:
    return EMFILE;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL:
    return ENOSPC;
  case ERROR_FILE_TOO_LARGE:
    return EFBIG;
  case ERROR_BROKEN_PIPE:
  case ERROR_NO_DATA:
  case ERROR_PIPE_NOT_CONNECTED:
    return EPIPE;
  case ERROR_INVALID_HANDLE:
    return EBADF;
  case ERROR_OPERATION_ABORTED:
    return EINTR; // a console read that Ctrl-C broke off: made again while the handler acts
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY:
    return ENOMEM;
  default:
    return EIO;
  }
}

// -1 with errno set from the thread's last Win32 error.
int fail_from_last_error() {
  errno = errno_of(GetLastError());
  return -1;
}

HANDLE system_handle(int handle) { return reinterpret_cast<HANDLE>(_get_osfhandle(handle)); }

bool is_disk_file(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// The Win32 access and disposition of POSIX open flags.
DWORD access_of(int flags) {
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
  case O_WRONLY:
    return GENERIC_WRITE;
  case O_RDWR:
    return GENERIC_READ | GENERIC_WRITE;
  default:
    return GENERIC_READ;
  }
}

DWORD disposition_of(int flags) {
  if ((flags & O_CREAT) != 0) {
    if ((flags & O_EXCL) != 0) {
      return CREATE_NEW;
    }
    return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  }
  return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// A C runtime number for the Win32 handle, which it then owns.
int runtime_handle(HANDLE handle, int flags) {
  const int runtime_flags = (flags & (O_RDONLY | O_WRONLY | O_RDWR)) == O_RDONLY ? _O_RDONLY : 0;
  const int number = _open_osfhandle(reinterpret_cast<intptr_t>(handle), runtime_flags);
  if (number < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return number;
}

constexpr DWORD shared_as_posix = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int open_path(const char *path, int flags, mode_t) {
  SECURITY_ATTRIBUTES inheritance{sizeof(SECURITY_ATTRIBUTES), nullptr,
                                  (flags & O_CLOEXEC) == 0 ? TRUE : FALSE};
  const HANDLE handle = CreateFileA(path, access_of(flags), shared_as_posix, &inheritance,
                                    disposition_of(flags), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(path);
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    errno = folder ? EISDIR : errno_of(error);
    return -1;
  }
  return runtime_handle(handle, flags);
}

// A file in the temporary folder that is deleted when its handle is closed.
int open_memory() {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "smr", 0, name) == 0) {
    return fail_from_last_error();
  }
  const HANDLE handle = CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, shared_as_posix, nullptr, CREATE_ALWAYS,
      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = fail_from_last_error();
    DeleteFileA(name);
    return error;
  }
  return runtime_handle(handle, O_RDWR);
}

// The pattern's last six characters replaced until a name is free, as mkstemp does.
int make_temporary_file(char *pattern) {
  const std::size_t length = std::strlen(pattern);
  if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static std::atomic<unsigned long long> counter{0};
  constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long long seed = GetTickCount64() * 2654435761ULL + GetCurrentProcessId() * 40503ULL +
                              counter.fetch_add(1) * 7919ULL;
    for (std::size_t at = length - 6; at < length; ++at) {
      pattern[at] = letters[seed % (sizeof letters - 1)];
      seed /= sizeof letters - 1;
    }
    const int handle = open_path(pattern, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle >= 0 || errno != EEXIST) {
      return handle;
    }
  }
  errno = EEXIST;
  return -1;
}

// A disk file's identity and its count of names, which the C runtime's stat leaves out (st_ino
// is 0 there, st_dev the drive, st_nlink 1): from the volume's serial number and the file's
// 64-bit index. st_ino takes the index's low 16 bits, st_dev the next 16 and, in its high half, a
// mix of the volume's serial and the index's high 32 bits, so that two files of one volume
// whose indexes are below 2^32 (NTFS numbers its files from 0 up) never share an identity.
void give_identity(HANDLE file, struct stat *status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) {
    return;
  }
  const std::uint32_t high_mix =
      (information.dwVolumeSerialNumber ^ information.nFileIndexHigh) * 2654435761U;
  status->st_ino = static_cast<_ino_t>(information.nFileIndexLow & 0xffffU);
  status->st_dev =
      static_cast<_dev_t>((information.nFileIndexLow >> 16) | (high_mix & 0xffff0000U));
  status->st_nlink = static_cast<short>(std::min<DWORD>(information.nNumberOfLinks, 0x7fff));
}

int path_status(const char *path, struct stat *status) {
  if (::stat(path, status) != 0) {
    return -1;
  }
  const HANDLE file = CreateFileA(path, 0, shared_as_posix, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    if (is_disk_file(file)) {
      give_identity(file, status);
    }
    CloseHandle(file);
  }
  return 0;
}

int handle_status(int handle, struct stat *status) {
  if (::fstat(handle, status) != 0) {
    return -1;
  }
  const HANDLE file = system_handle(handle);
  if (is_disk_file(file)) {
    give_identity(file, status);
  }
  return 0;
}

ssize_t no_link(const char *, char *, std::size_t) {
  errno = EINVAL; // stat never shows a symbolic link here
  return -1;
}

int rename_over(const char *from, const char *to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
             ? 0
             : fail_from_last_error();
}

int remove_path(const char *path) { return DeleteFileA(path) != 0 ? 0 : fail_from_last_error(); }

// One transfer is at most what a DWORD counts, and on a console at most 32 KiB, which every
// console takes in one call (older ones fail larger ones); the callers go on with the rest.
DWORD piece_of(HANDLE handle, std::size_t size) {
  constexpr std::size_t console_piece = 32768;
  const std::size_t most =
      GetFileType(handle) == FILE_TYPE_CHAR ? console_piece : std::numeric_limits<DWORD>::max() / 2;
  return static_cast<DWORD>(std::min(size, most));
}

OVERLAPPED at_offset(off_t offset) {
  OVERLAPPED where{};
  const auto position = static_cast<unsigned long long>(offset);
  where.Offset = static_cast<DWORD>(position & 0xffffffffULL);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

// The end of a pipe whose writer has gone is the end of the input.
ssize_t read_from(HANDLE handle, void *into, std::size_t size, OVERLAPPED *where) {
  DWORD got = 0;
  if (ReadFile(handle, into, piece_of(handle, size), &got, where) == 0) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
      return 0;
    }
    errno = errno_of(error);
    return -1;
  }
  return static_cast<ssize_t>(got);
}

ssize_t write_to(HANDLE handle, const void *bytes, std::size_t size, OVERLAPPED *where) {
  DWORD written = 0;
  if (WriteFile(handle, bytes, piece_of(handle, size), &written, where) == 0) {
    return fail_from_last_error();
  }
  return static_cast<ssize_t>(written);
}

ssize_t read_handle(int handle, void *into, std::size_t size) {
  const HANDLE file = system_handle(handle);
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return read_from(file, into, size, nullptr);
}

ssize_t read_handle_at(int handle, void *into, std::size_t size, off_t offset) {
  const HANDLE file = system_handle(handle);
  if (file == INVALID_HANDLE_VALUE || !is_disk_file(file)) {
    errno = file == INVALID_HANDLE_VALUE ? EBADF : ESPIPE;
    return -1;
  }
  const HANDLE own = ReOpenFile(file, GENERIC_READ, shared_as_posix, 0);
  OVERLAPPED where = at_offset(offset);
  if (own == INVALID_HANDLE_VALUE) {
    // A file that cannot be opened again (one deleted on close) is read by this handle alone.
    return read_from(file, into, size, &where);
  }
  const ssize_t got = read_from(own, into, size, &where);
  const int error = errno;
  CloseHandle(own);
  errno = error;
  return got;
}

ssize_t write_handle(int handle, const void *bytes, std::size_t size) {
  const HANDLE file = system_handle(handle);
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return write_to(file, bytes, size, nullptr);
}

ssize_t write_handle_at(int handle, const void *bytes, std::size_t size, off_t offset) {
  const HANDLE file = system_handle(handle);
  if (file == INVALID_HANDLE_VALUE || !is_disk_file(file)) {
    errno = file == INVALID_HANDLE_VALUE ? EBADF : ESPIPE;
    return -1;
  }
  OVERLAPPED where = at_offset(offset);
  return write_to(file, bytes, size, &where);
}

int close_handle(int handle) { return ::_close(handle); }

int truncate_handle(int handle, off_t size) {
  const errno_t error = ::_chsize_s(handle, size);
  errno = error;
  return error == 0 ? 0 : -1;
}

int sync_handle(int handle) {
  const HANDLE file = system_handle(handle);
  if (file == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (!is_disk_file(file)) {
    errno = EINVAL; // consoles and pipes have nothing to make durable
    return -1;
  }
  return FlushFileBuffers(file) != 0 ? 0 : fail_from_last_error();
}

// Windows files have a read-only attribute, no POSIX mode and no owner to hand on.
int keep_mode(int, mode_t) { return 0; }
int keep_owner(int, uid_t, gid_t) { return 0; }

// A console, not any character device: the null device is no terminal.
int console_test(int handle) {
  const HANDLE file = system_handle(handle);
  DWORD mode = 0;
  if (file != INVALID_HANDLE_VALUE && GetConsoleMode(file, &mode) != 0) {
    return 1;
  }
  errno = file == INVALID_HANDLE_VALUE ? EBADF : ENOTTY;
  return 0;
}

int check_handle(int handle) {
  if (system_handle(handle) == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int duplicate_handle(int handle, int onto) { return ::_dup2(handle, onto) == 0 ? onto : -1; }

// Windows handles are never non-blocking, so a transfer never finds one not ready.
int always_ready(int, Readiness, int) { return 1; }

mode_t current_creation_mask() {
  const int mask = ::_umask(0);
  ::_umask(mask);
  return static_cast<mode_t>(mask);
}

constexpr Calls native{
    .open = &open_path,
    .path_status = &path_status,
    .link_status = &path_status,
    .read_link = &no_link,
    .rename = &rename_over,
    .remove = &remove_path,
    .make_temporary = &make_temporary_file,
    .open_memory_file = &open_memory,
    .read = &read_handle,
    .read_at = &read_handle_at,
    .write = &write_handle,
    .write_at = &write_handle_at,
    .close = &close_handle,
    .status = &handle_status,
    .truncate = &truncate_handle,
    .sync = &sync_handle,
    .set_mode = &keep_mode,
    .set_owner = &keep_owner,
    .is_terminal = &console_test,
    .check_open = &check_handle,
    .duplicate = &duplicate_handle,
    .wait_ready = &always_ready,
    .creation_mask = &current_creation_mask,
};

// The standard handles in binary mode from the start: the C library's streams never turn a line
// feed into CR LF, so the dialogue's own CR LF and the command line's LF reach them unchanged.
// A console on standard error takes the escape sequence that erases the progress line.
const bool standard_handles_prepared = [] {
  for (FILE *stream : {stdin, stdout, stderr}) {
    (void)_setmode(_fileno(stream), _O_BINARY);
  }
  const HANDLE error_console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error_console, &mode) != 0) {
    (void)SetConsoleMode(error_console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  return true;
}();

} // namespace

const Calls &native_calls() { return native; }

} // namespace sys
