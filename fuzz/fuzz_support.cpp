/*
 * Gives the fuzz targets a run that ends by exception rather than process exit: start_fuzzing
 * installs a termination step that throws RunEnded and moves the process into a fresh scratch
 * folder, so relative file names land there. Inputs reach the record layer through in-memory
 * descriptors, and after each input end_run_in_process closes and releases every unit and empties
 * the folder, so the next input starts from an empty table.
 */
#include "fuzz_support.hpp"

#include "recio/run/end_of_run.hpp"
#include "recio/units/unit_table.hpp"
#include "support/termination_step.hpp"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz_support {
namespace {

[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

void remove_scratch_files() {
  DIR *folder = ::opendir(".");
  if (folder == nullptr) {
    return;
  }
  while (const dirent *entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      ::unlink(entry->d_name);
    }
  }
  ::closedir(folder);
}

} // namespace

void start_fuzzing() {
  recio::set_termination_step(&throw_run_ended);
  // mkdtemp replaces the trailing Xs in place, so the name must be a writable array.
  char folder[] = "/tmp/smrpower-fuzz-XXXXXX";
  if (::mkdtemp(folder) == nullptr || ::chdir(folder) != 0) {
    std::perror("scratch folder");
    std::abort();
  }
}

std::string_view as_text(const std::uint8_t *data, std::size_t size) {
  return {reinterpret_cast<const char *>(data), size};
}

int descriptor_reading(std::string_view bytes) {
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  check(fd >= 0, "memfd_create");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

int null_descriptor() {
  // Opened once and shared by every run, which is why end_run_in_process never closes it.
  static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

void write_scratch_file(const char *name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(fd >= 0, "scratch file");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
  ::close(fd);
}

std::string read_scratch_file(const char *name) {
  std::string text;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return text;
  }
  char chunk[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

void end_run_in_process() {
  try {
    recio::end_of_run();
  } catch (const RunEnded &) {
    // a report while closing ends nothing more
  }
  // Units that failed to close are let go, so that the next run starts from an empty table.
  recio::for_each_connected_unit([](int, recio::UnitRecord &unit) {
    // Standard descriptors and the shared null device stay open; any other handle belongs to the
    // run.
    if (unit.handle > STDERR_FILENO && unit.handle != null_descriptor()) {
      ::close(unit.handle);
    }
    recio::release_unit(unit);
    return true;
  });
  remove_scratch_files();
}

void check(bool condition, const char *message) {
  if (!condition) {
    std::fprintf(stderr, "fuzz check failed: %s\n", message);
    std::abort();
  }
}

} // namespace fuzz_support
