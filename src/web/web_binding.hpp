// The web page's way into the command line: plain C functions, exported from the WebAssembly
// module, that run the command line on arguments given as text inside Emscripten's in-memory
// file system and hand back what it wrote. The page's script is their only caller; the
// figures are the command line's own, through its options, table reader and writer.
#pragma once

#include <cstddef>

extern "C" {

// Puts a file of these bytes into the in-memory file system (a table pasted or dropped on the
// page), replacing any file of that name. Returns 0, or -1 when it cannot be written.
int smr_put_file(const char *path, const unsigned char *bytes, std::size_t size);

// Runs the command line with these arguments, one a line (the program's name not among them),
// standard output and standard error caught; returns its exit status.
int smr_run(const char *arguments);

// What the last run wrote on standard output and on standard error, and how many bytes.
const char *smr_standard_output();
std::size_t smr_standard_output_size();
const char *smr_standard_error();

// The bytes of a file the last run wrote (a plot), or none when there is no such file.
const char *smr_file_bytes(const char *path);
std::size_t smr_file_size();
}
