// The whole transfers over the table of calls, against a table of this test's own: a file that
// takes a few bytes a call and fails the calls its script names.
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The file behind every handle of the scripted table.
struct ScriptedFile {
  std::deque<int> errors;      // the errno of each coming call, 0 for one that works
  std::size_t most_a_call = 3; // bytes a call moves at most
  std::string written;
  std::string to_read;
  bool seekable = true;
  std::vector<std::string> calls; // the calls made, in order
};

ScriptedFile file;

// The next call's errno from the script (0 when the script has run out).
int next_error(const char *call) {
  file.calls.emplace_back(call);
  if (file.errors.empty()) {
    return 0;
  }
  const int error = file.errors.front();
  file.errors.pop_front();
  return error;
}

ssize_t scripted_write(int, const void *bytes, std::size_t size) {
  if (const int error = next_error("write"); error != 0) {
    errno = error;
    return -1;
  }
  const std::size_t taken = std::min(size, file.most_a_call);
  file.written.append(static_cast<const char *>(bytes), taken);
  return static_cast<ssize_t>(taken);
}

ssize_t scripted_write_at(int handle, const void *bytes, std::size_t size, off_t offset) {
  if (!file.seekable) {
    file.calls.emplace_back("write_at");
    errno = ESPIPE;
    return -1;
  }
  if (file.written.size() != static_cast<std::size_t>(offset)) {
    ADD_FAILURE() << "written at " << offset << " after " << file.written.size() << " bytes";
  }
  return scripted_write(handle, bytes, size);
}

ssize_t scripted_read(int, void *into, std::size_t size) {
  if (const int error = next_error("read"); error != 0) {
    errno = error;
    return -1;
  }
  const std::size_t given = std::min({size, file.most_a_call, file.to_read.size()});
  std::memcpy(into, file.to_read.data(), given);
  file.to_read.erase(0, given);
  return static_cast<ssize_t>(given);
}

int scripted_close(int) {
  if (const int error = next_error("close"); error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

int scripted_wait_ready(int, sys::Readiness readiness, int) {
  file.calls.emplace_back(readiness == sys::Readiness::writable ? "wait writable"
                                                                : "wait readable");
  return 1;
}

sys::Calls scripted_calls() {
  sys::Calls calls = sys::native_calls();
  calls.write = &scripted_write;
  calls.write_at = &scripted_write_at;
  calls.read = &scripted_read;
  calls.close = &scripted_close;
  calls.wait_ready = &scripted_wait_ready;
  return calls;
}

class Transfers : public ::testing::Test {
protected:
  void SetUp() override { file = ScriptedFile{}; }
  const sys::Calls table_ = scripted_calls();
  const sys::CallsOverride scripted_{table_};
};

struct WriteCase {
  const char *name;
  std::deque<int> errors;
  int result;          // write_all's
  std::string written; // what the file got
  std::vector<std::string> calls;
};

void PrintTo(const WriteCase &c, std::ostream *out) { *out << c.name; }

class WriteAll : public Transfers, public ::testing::WithParamInterface<WriteCase> {};

// Short writes continue; a signal makes the call again at once; a handle that is not ready is
// waited for; any other error ends the write with it.
TEST_P(WriteAll, GoesOnOrStopsAsTheCallsSay) {
  const WriteCase &c = GetParam();
  file.errors = c.errors;
  EXPECT_EQ(sys::write_all(7, "abcdefgh"), c.result);
  EXPECT_EQ(file.written, c.written);
  EXPECT_EQ(file.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAll,
    ::testing::Values(
        WriteCase{"ShortWrites", {}, 0, "abcdefgh", {"write", "write", "write"}},
        WriteCase{"Interrupted", {0, EINTR}, 0, "abcdefgh", {"write", "write", "write", "write"}},
        WriteCase{"NotReady",
                  {EAGAIN},
                  0,
                  "abcdefgh",
                  {"write", "wait writable", "write", "write", "write"}},
        WriteCase{"DiskFullMidway", {0, ENOSPC}, ENOSPC, "abc", {"write", "write"}},
        WriteCase{"InputOutputError", {EIO}, EIO, "", {"write"}}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(Transfers, WriteAllAtMovesTheOffsetAndFallsBackWhereTheFileCannotSeek) {
  file.written = "xy";
  EXPECT_EQ(sys::write_all_at(7, "abcd", 4, 2), 0);
  EXPECT_EQ(file.written, "xyabcd");

  file = ScriptedFile{};
  file.seekable = false;
  EXPECT_EQ(sys::write_all_at(7, "abcd", 4, 0), 0);
  EXPECT_EQ(file.written, "abcd");
  EXPECT_EQ(file.calls, (std::vector<std::string>{"write_at", "write", "write"}));
}

TEST_F(Transfers, ReadSomeWaitsForAHandleNotReadyAndReturnsOtherFailures) {
  file.to_read = "data";
  file.errors = {EINTR, EAGAIN};
  char into[8] = {};
  EXPECT_EQ(sys::read_some(7, into, sizeof into), 3);
  EXPECT_EQ(std::string(into, 3), "dat");
  EXPECT_EQ(file.calls, (std::vector<std::string>{"read", "read", "wait readable", "read"}));

  file.errors = {EIO};
  errno = 0;
  EXPECT_EQ(sys::read_some(7, into, sizeof into), -1);
  EXPECT_EQ(errno, EIO);
}

// An interrupted close has closed the handle all the same: it is not made again.
TEST_F(Transfers, CloseCountsAnInterruptedCloseAsDone) {
  file.errors = {EINTR, EIO};
  EXPECT_EQ(sys::close_file(7), 0);
  EXPECT_EQ(sys::close_file(7), EIO);
  EXPECT_EQ(file.calls, (std::vector<std::string>{"close", "close"}));
}

// Overrides nest: each gives back the table that was in use before it.
TEST(CallsOverride, RestoresTheTableBeforeIt) {
  const sys::Calls outer_table = scripted_calls();
  sys::Calls inner_table = scripted_calls();
  inner_table.close = sys::native_calls().close;
  EXPECT_EQ(&sys::calls(), &sys::native_calls());
  {
    const sys::CallsOverride outer(outer_table);
    {
      const sys::CallsOverride inner(inner_table);
      EXPECT_EQ(&sys::calls(), &inner_table);
    }
    EXPECT_EQ(&sys::calls(), &outer_table);
  }
  EXPECT_EQ(&sys::calls(), &sys::native_calls());
}

} // namespace
