// The frame of every run: run-time error reports, floating-point faults, units, closing,
// the termination line and the end of the run.
#include "support/recio_test_support.hpp"

#include "recio/run/end_of_run.hpp"
#include "recio/run/runtime_error.hpp"
#include "recio/units/console.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace recio;
using recio_test::ChildResult;
using recio_test::read_file;
using recio_test::RecioTest;
using recio_test::report_of;
using recio_test::run_in_child;
using recio_test::RunEnded;
using recio_test::TempDir;
using recio_test::write_file;

// The path serves both as the file opened and as the name shown in reports, as the WRITE(path)
// texts below show; the default flags open for reading and writing and create a missing file.
UnitRecord &connect_file(int unit_number, const std::string &path, int flags = O_RDWR | O_CREAT) {
  return recio_test::connect_file_unit(unit_number, path, path, flags);
}

// Stores a record in a file unit's buffer as the output editor does.
void store_record(UnitRecord &unit, const std::string &text) {
  // begin_file_output goes first: the tests below show it is where an existing file gets cut and
  // where a read-only file is reported.
  begin_file_output(unit);
  // Bytes go in one at a time with CR LF appended, so one record can be split across two
  // hand-overs of the buffer.
  for (char c : text + "\r\n") {
    // A full buffer is handed to the file before the next byte goes in; the Units tests below put
    // its capacity at 1024 bytes.
    if (static_cast<std::size_t>(unit.buffer_fill) == unit.buffer_capacity) {
      flush_unit(unit);
    }
    unit.buffer[static_cast<std::size_t>(unit.buffer_fill++)] = c;
  }
}

class Report : public RecioTest {};

TEST_F(Report, BytesForEachStatementKind) {
  struct Case {
    int number;
    StatementKind kind;
    std::string unit;
    std::string message;
    std::string expected;
  };
  // Each report opens with CR LF and shows F or M with the number, then the statement kind and the
  // unit in parentheses, then the message after '- '; an empty message still ends with an empty
  // line, and kind none shows neither kind nor unit.
  const Case cases[] = {
      {6501, StatementKind::read, "CON", "end of file encountered",
       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
      {6416, StatementKind::open, "data.txt", "file not found",
       "\r\nrun-time error F6416: OPEN(data.txt)\r\n- file not found\r\n"},
      {6422, StatementKind::close, "out.txt", "",
       "\r\nrun-time error F6422: CLOSE(out.txt)\r\n\r\n"},
      {6421, StatementKind::write, "out.txt", "x",
       "\r\nrun-time error F6421: WRITE(out.txt)\r\n- x\r\n"},
      {6201, StatementKind::math, "", "sqrt: DOMAIN error",
       "\r\nrun-time error M6201: MATH\r\n- sqrt: DOMAIN error\r\n"},
      {6700, StatementKind::none, "", "out of memory",
       "\r\nrun-time error F6700\r\n- out of memory\r\n"},
      // Control characters of a name are shown as ^ and a letter; a name shows at most 259.
      {6416, StatementKind::open, std::string("a\nb\x1b[7m\x7f\0\t\x1f", 11), "file not found",
       "\r\nrun-time error F6416: OPEN(a^Jb^[[7m^?^@^I^_)\r\n- file not found\r\n"},
      {6412, StatementKind::open, std::string(300, 'n'), "",
       "\r\nrun-time error F6412: OPEN(" + std::string(259, 'n') + ")\r\n\r\n"},
  };
  for (const auto &c : cases) {
    // Compared byte for byte with the report text that report_of collects for the call.
    EXPECT_EQ(report_of([&] { report_runtime_error(c.number, c.kind, c.unit, c.message); }),
              c.expected);
  }
}

TEST_F(Report, TheEndOfRunWritesAReportWithoutEndingTheRun) {
  recio_test::CapturedFd err(STDERR_FILENO);
  // This call returns, so the test can still read what went to standard error; report_io_error in
  // the child test ends the process instead.
  write_io_error_report(error_number::end_of_file, StatementKind::read, "CON");
  EXPECT_EQ(err.text(), "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

// The real exit path, in a child process: exact bytes and exit status.
TEST(ReportInChild, EndsTheProcessWithStatusOne) {
  // A child process lets the real exit happen without ending the test; each child body starts with
  // runtime_startup.
  const ChildResult result = run_in_child([] {
    runtime_startup();
    report_io_error(error_number::end_of_file, StatementKind::read, "CON");
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
  EXPECT_EQ(result.out, "");
}

TEST(ReportInChild, BufferedFileOutputReachesTheFileAfterAReport) {
  TempDir dir;
  const std::string path = dir.file("results.txt");
  const ChildResult result = run_in_child([&] {
    runtime_startup();
    // The record 'header' is still in unit 1's buffer when the report comes; finding it in the
    // file afterwards shows that the exit path hands buffered output over.
    store_record(connect_file(1, path), "header");
    report_io_error(error_number::not_a_number, StatementKind::read, "data.txt");
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(path), "header\r\n");
}

class Units : public RecioTest {
protected:
  // Each test's files live in its own temporary directory.
  TempDir dir;
};

TEST_F(Units, ConsoleRecordsDependOnWhetherBothEndsAreTerminals) {
  // With input taken from an empty text, console output gets a separate record, named CON like the
  // input unit, and the console unit's buffer holds console_buffer_size bytes.
  const int in = recio_test::input_from("");
  connect_console(in, STDOUT_FILENO);
  EXPECT_TRUE(console_output_is_separate());
  EXPECT_EQ(&console_output_record(), &console_output_unit);
  EXPECT_EQ(console_unit.name(), "CON");
  EXPECT_EQ(console_output_unit.name(), "CON");
  EXPECT_EQ(console_unit.buffer_capacity, console_buffer_size);
  ::close(in);
}

TEST_F(Units, AnExistingFileIsCutAtItsFirstWriteNotBefore) {
  const std::string path = dir.file("old.txt");
  write_file(path, "a much longer earlier content of the results file\r\n");
  UnitRecord &unit = connect_file(1, path);
  // Connecting leaves the earlier 51 bytes in place; the first stored record empties the file
  // while 'new' stays buffered, and only closing writes it.
  EXPECT_EQ(read_file(path).size(), 51u);
  store_record(unit, "new");
  EXPECT_EQ(read_file(path), "");
  close_unit(1, recio::CloseStatus::keep);
  EXPECT_EQ(read_file(path), "new\r\n");
  // Closing also disconnects: the unit number no longer finds a record.
  EXPECT_EQ(find_unit(1), nullptr);
}

TEST_F(Units, FullBufferIsHandedOverAndARecordMaySpanTwoWrites) {
  const std::string path = dir.file("big.txt");
  UnitRecord &unit = connect_file(1, path);
  const std::string row(70, 'x'); // 72 bytes a line with CR LF
  for (int i = 0; i < 14; ++i) {
    store_record(unit, row);
  }
  EXPECT_EQ(read_file(path), ""); // 1008 bytes held
  store_record(unit, row);        // its 17th byte finds the buffer full
  // 14 rows of 72 bytes hold 1008; 16 more bytes fill 1024, which are written, and the remaining
  // 56 bytes wait for closing.
  EXPECT_EQ(read_file(path).size(), 1024u);
  close_unit(1, CloseStatus::keep);
  std::string expected;
  for (int i = 0; i < 15; ++i) {
    expected += row + "\r\n";
  }
  EXPECT_EQ(read_file(path), expected);
}

TEST_F(Units, ClosingAnUnconnectedUnitDoesNothing) {
  recio_test::CapturedFd err(STDERR_FILENO);
  // Unit 7 was never connected, so nothing is written to standard error.
  close_unit(7, recio::CloseStatus::keep);
  EXPECT_EQ(err.text(), "");
}

TEST_F(Units, DeleteStatusRemovesTheFile) {
  const std::string path = dir.file("scratch.txt");
  store_record(connect_file(3, path), "x");
  close_unit(3, CloseStatus::delete_file);
  // access failing shows that the delete_file status removed the file on closing.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(Units, ReadOnlyFileCannotBeCut) {
  const std::string path = dir.file("locked.txt");
  write_file(path, "keep me\r\n");
  UnitRecord &unit = connect_file(1, path, O_RDONLY);
  // A read-only unit refuses output: the report is F6421 with the file's path, and the content is
  // left as it was.
  const std::string report = report_of([&] { begin_file_output(unit); });
  EXPECT_EQ(report,
            "\r\nrun-time error F6421: WRITE(" + path + ")\r\n- access denied or file locked\r\n");
  EXPECT_EQ(read_file(path), "keep me\r\n");
}

// A file-size limit counts as a full disk, instead of killing the process or losing rows.
TEST(UnitsInChild, FileSizeLimitIsReportedAsDiskFull) {
  TempDir dir;
  const std::string path = dir.file("limited.txt");
  const ChildResult result = run_in_child([&] {
    runtime_startup();
    // Twenty rows of 72 bytes, 1440 in all, cannot fit under a 100-byte limit; the test expects a
    // disk-full report and exit status 1.
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    UnitRecord &unit = connect_file(1, path);
    for (int i = 0; i < 20; ++i) {
      store_record(unit, std::string(70, 'r'));
    }
    stop_run();
  });
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "\r\nrun-time error F6422: WRITE(" + path + ")\r\n- disk full\r\n");
}

TEST(StopRun, WritesTheTerminationLineAndClosesFiles) {
  TempDir dir;
  const std::string first = dir.file("first.txt");
  const std::string second = dir.file("second.txt");
  const ChildResult result = run_in_child([&] {
    runtime_startup();
    store_record(connect_file(1, first), "one");
    store_record(connect_file(15, second), "two");
    // Marks a line end as owed on the console, as if a record had been left open.
    console_output_record().line_open = true;
    // Ending the run closes units 1 and 15, so both buffered records reach their files.
    stop_run();
  });
  EXPECT_EQ(result.exit_status, 0);
  // The owed line end, the termination line, and the line end still owed at the end of the run.
  EXPECT_EQ(result.out, "\r\nStop - Program terminated.\r\n\r\n");
  EXPECT_EQ(read_file(first), "one\r\n");
  EXPECT_EQ(read_file(second), "two\r\n");
}

TEST(StopRun, WithNoLineOwedEndsWithOneLineEnd) {
  const ChildResult result = run_in_child([] {
    runtime_startup();
    stop_run();
  });
  EXPECT_EQ(result.exit_status, 0);
  // No line end is owed, so none comes before the termination line.
  EXPECT_EQ(result.out, "Stop - Program terminated.\r\n");
  EXPECT_EQ(result.err, "");
}

// A failure while end_of_run closes the units is reported, stops the closing (later units
// are not closed, the console's line end is skipped) and keeps the exit status.
TEST(EndOfRun, StopsAtAFailureAndKeepsTheStatus) {
  TempDir dir;
  const std::string later = dir.file("later.txt");
  const ChildResult result = run_in_child([&] {
    runtime_startup();
    // Every write to /dev/full fails, so closing unit 1 fails with disk full.
    UnitRecord &full = connect_file(1, "/dev/full", O_WRONLY);
    full.writing = true;
    store_record(full, "lost");
    store_record(connect_file(2, later), "never handed over");
    console_output_record().line_open = true;
    // Unit 1 is closed first and fails; the text 'never handed over' stays in unit 2's buffer, so
    // later.txt is still empty.
    exit_run(0);
  });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "\r\nrun-time error F6422: CLOSE(/dev/full)\r\n- disk full\r\n");
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read_file(later), "");
}

} // namespace
