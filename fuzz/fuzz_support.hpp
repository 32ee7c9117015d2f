// What the fuzz targets share: a run of the record I/O layer that ends in an exception instead
// of the process, a scratch folder for the files a run creates, and standard input from bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz_support {

// Thrown by the termination step in place of ending the process.
struct RunEnded {
  int status;
};

// Once, at start-up: run-time reports and stop_run throw RunEnded; the process works in a new
// scratch folder under /tmp.
void start_fuzzing();

// The bytes as text.
std::string_view as_text(const std::uint8_t *data, std::size_t size);

// A descriptor reading the bytes from their start (an unnamed file in memory).
int descriptor_reading(std::string_view bytes);

// A descriptor on the null device.
int null_descriptor();

// Writes the bytes to a file of the scratch folder; reads one back whole.
void write_scratch_file(const char *name, std::string_view bytes);
std::string read_scratch_file(const char *name);

// After a run: end_of_run's closing of every connected unit, as the process-exit path would
// do, then every file the run left in the scratch folder is removed.
void end_run_in_process();

// Aborts with the message when the condition fails, so that libFuzzer keeps the input.
void check(bool condition, const char *message);

} // namespace fuzz_support
