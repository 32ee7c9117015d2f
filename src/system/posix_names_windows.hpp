// The POSIX names the program's file code uses that the Windows C runtime lacks, each given its
// meaning there: handles are kept from child processes by _O_NOINHERIT, no file becomes a
// controlling terminal, stat never shows a symbolic link, and files have no owner to hand on.
// Errors Windows never gives get numbers of their own, so that a switch over them still holds.
//
// Owned by the table of calls (included by calls.hpp on Windows only); nothing else includes it.
#pragma once

#include <fcntl.h>

using uid_t = int;
using gid_t = int;

#define O_CLOEXEC _O_NOINHERIT
#define O_NOCTTY 0
#define S_ISLNK(mode) false
// The longest name in a folder, and the longest path the C runtime's calls take.
#define NAME_MAX 255
#ifndef PATH_MAX
#define PATH_MAX 260
#endif
// What a pipe takes at once without waiting: the Windows pipe's buffer.
#define PIPE_BUF 4096
#define EDQUOT 1001
