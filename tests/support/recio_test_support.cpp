/*
 * Supports record I/O tests two ways: in process, where SetUp and TearDown reset the unit table
 * and swap the termination step for one that throws RunEnded, and in a forked child, where the
 * real termination path runs with the standard streams redirected to temporary files the parent
 * reads back. Output is captured by duplicating a temporary file over a descriptor and reading it
 * with pread.
 */
#include "support/recio_test_support.hpp"

#include "recio/units/console.hpp"
#include "recio/units/unit_table.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace recio_test {
namespace {

[[noreturn]] void throw_run_ended(int status) { throw RunEnded{status}; }

// Returns the unit state to that of a new run: no unit connected, the console records on
// standard input and output.
void reset_units() {
  recio::for_each_connected_unit([](int, recio::UnitRecord &unit) {
    // Standard streams stay open; only handles the units opened themselves are closed.
    if (unit.handle > STDERR_FILENO) {
      ::close(unit.handle);
    }
    recio::release_unit(unit);
    return true;
  });
  recio::connect_console(STDIN_FILENO, STDOUT_FILENO);
}

int temporary_file() {
  char name[] = "/tmp/recio-capture-XXXXXX";
  // Unlinking right after mkstemp leaves a nameless file that disappears when its last descriptor
  // closes.
  const int fd = ::mkstemp(name);
  ::unlink(name);
  return fd;
}

} // namespace

// saved_ duplicates the original before dup2 replaces it, so the destructor can restore it.
CapturedFd::CapturedFd(int fd) : fd_(fd), saved_(::dup(fd)), file_(temporary_file()) {
  ::dup2(file_, fd_);
}

CapturedFd::~CapturedFd() {
  ::dup2(saved_, fd_);
  ::close(saved_);
  ::close(file_);
}

std::string CapturedFd::text() const { return read_whole(file_); }

std::string read_whole(int fd) {
  std::string result;
  char chunk[4096];
  off_t offset = 0;
  ssize_t got = 0;
  // pread from offset 0 reads everything without moving the offset writers share.
  while ((got = ::pread(fd, chunk, sizeof chunk, offset)) > 0) {
    result.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
  return result;
}

std::string report_of(const std::function<void()> &body) {
  CapturedFd err(STDERR_FILENO);
  try {
    body();
  } catch (const RunEnded &ended) {
    // Any status other than 1 fails the test, but the report is still returned.
    EXPECT_EQ(ended.status, 1);
    return err.text();
  }
  return "";
}

recio::UnitRecord &connect_file_unit(int unit_number, const std::string &path,
                                     std::string_view name, int flags) {
  recio::UnitRecord *unit = recio::claim_unit(unit_number);
  if (unit == nullptr) {
    throw std::runtime_error("unit table full");
  }
  unit->handle = ::open(path.c_str(), flags, 0644);
  unit->kind = recio::UnitKind::text_file;
  unit->buffer_capacity = recio::file_buffer_size;
  unit->set_name(name);
  return *unit;
}

int input_from(const std::string &bytes) {
  const int fd = temporary_file();
  (void)!::write(fd, bytes.data(), bytes.size());
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

ChildResult run_in_child(const std::function<void()> &body, const std::string &input) {
  const int out_file = temporary_file();
  const int err_file = temporary_file();
  const int in_file = input_from(input);
  // Flushing before fork stops buffered output being written once by each process.
  std::fflush(nullptr); // the child must not write this process's buffered output again
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in_file, STDIN_FILENO);
    ::dup2(out_file, STDOUT_FILENO);
    ::dup2(err_file, STDERR_FILENO);
    // Clears the test's throwing step so the child ends through the program's real termination.
    recio::set_termination_step(nullptr);
    reset_units();
    body();
    ::_exit(99);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildResult result;
  result.out = read_whole(out_file);
  result.err = read_whole(err_file);
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  ::close(out_file);
  ::close(err_file);
  ::close(in_file);
  return result;
}

void RecioTest::SetUp() {
  reset_units();
  recio::set_termination_step(&throw_run_ended);
}

void RecioTest::TearDown() {
  reset_units();
  recio::set_termination_step(nullptr);
}

} // namespace recio_test
