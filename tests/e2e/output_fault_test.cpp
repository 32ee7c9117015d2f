// Output that cannot be delivered: a results file on a device or beyond the file-size limit,
// and a console whose standard output is full or closed. Each ends the run with its report and
// status 1, or goes through where nothing is wrong; a results file keeps whole rows only.
#include "e2e_support.hpp"
#include "expected_text.hpp"
#include "support/report_texts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

using test_support::unit_report;

// Where a standard handle of the run goes: a file of the run's folder, a device, or nowhere.
struct Handle {
  enum class Kind { folder_file, device, closed, as_output } kind = Kind::folder_file;
  std::string path;
};
Handle folder_file(const std::string &name) { return {Handle::Kind::folder_file, name}; }
Handle device(const std::string &path) { return {Handle::Kind::device, path}; }
Handle closed() { return {Handle::Kind::closed, ""}; }
Handle as_output() { return {Handle::Kind::as_output, ""}; }

struct RunSetup {
  Handle output = folder_file("console.txt");
  Handle error = folder_file("errors.txt");
  rlim_t file_size_limit = RLIM_INFINITY;
};

void connect(const WorkDir &dir, const Handle &handle, int fd) {
  if (handle.kind == Handle::Kind::closed) {
    ::close(fd);
    return;
  }
  if (handle.kind == Handle::Kind::as_output) {
    ::dup2(STDOUT_FILENO, fd);
    return;
  }
  const std::string path =
      handle.kind == Handle::Kind::device ? handle.path : dir.file(handle.path);
  const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (opened < 0 || ::dup2(opened, fd) < 0) {
    ::_exit(125);
  }
  ::close(opened);
}

// Starts smrpower in the folder with the answers on standard input (a file) and the standard
// handles and file-size limit of the setup.
pid_t start_with(const WorkDir &dir, const std::string &answers, const RunSetup &setup) {
  dir.write("answers.txt", answers);
  const std::string &program = smrpower_program();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0 || !::freopen("answers.txt", "r", stdin)) {
      ::_exit(126);
    }
    connect(dir, setup.output, STDOUT_FILENO);
    connect(dir, setup.error, STDERR_FILENO);
    const rlimit limit{setup.file_size_limit, setup.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Waits for the run started by start_with; returns the exit status or the signal, and the
// standard handles that went to files.
RunResult finish_with(pid_t pid, const WorkDir &dir, const RunSetup &setup) {
  RunResult result;
  wait_for_exit(pid, result);
  if (setup.output.kind == Handle::Kind::folder_file) {
    result.out = dir.read(setup.output.path);
  }
  if (setup.error.kind == Handle::Kind::folder_file) {
    result.err = dir.read(setup.error.path);
  }
  return result;
}

RunResult run_with(const WorkDir &dir, const std::string &answers, const RunSetup &setup) {
  return finish_with(start_with(dir, answers, setup), dir, setup);
}

std::string repeated(const std::string &text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

const std::string keyboard_run = "n\nn\n1.64 2 10 5\n-1/\n";

struct ConsoleFault {
  const char *name;
  std::string answers;
  RunSetup setup;
  std::string report; // on standard error, when it is a file
};

void PrintTo(const ConsoleFault &fault, std::ostream *out) { *out << fault.name; }

class ConsoleOutputFault : public ::testing::TestWithParam<ConsoleFault> {};

// Every result of such a run is lost: it must not end as a success.
TEST_P(ConsoleOutputFault, EndsTheRunWithAWriteReport) {
  const ConsoleFault &fault = GetParam();
  WorkDir dir;
  const RunResult result = run_with(dir, fault.answers, fault.setup);

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, fault.report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleOutputFault,
    ::testing::Values(
        ConsoleFault{"OutputClosed", keyboard_run, RunSetup{closed()},
                     unit_report("F6421", "WRITE", "CON", "access denied or file locked")},
        ConsoleFault{"ResultsFileNamedConOnAFullDevice", "y\nCON\nn\n1.64 2 10 5\n-1/\n",
                     RunSetup{device("/dev/full")},
                     unit_report("F6422", "WRITE", "CON", "disk full")},
        // Nowhere to report either: the status alone says that the run failed.
        ConsoleFault{"OutputAndErrorOnAFullDevice", keyboard_run,
                     RunSetup{device("/dev/full"), device("/dev/full")}, ""},
        ConsoleFault{"OutputAndErrorClosed", keyboard_run, RunSetup{closed(), closed()}, ""}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// The console's output up to a failed read still comes before the read's report, and a run
// that ends well on a redirected console leaves exactly what it wrote.
TEST(ConsoleOutputHeld, ComesWholeAndBeforeTheReport) {
  WorkDir dir;
  const RunResult ended = run_with(dir, "n\nn\n1.64 2 10 5\n", RunSetup{});
  EXPECT_EQ(ended.exit_status, 1);
  EXPECT_EQ(ended.out, ConsoleText()
                           .banner()
                           .read()
                           .second_question()
                           .read()
                           .keyboard_prompt()
                           .read()
                           .block(known::r_164_2_10_5)
                           .keyboard_prompt()
                           .read_failed()
                           .failed());
  EXPECT_EQ(ended.err, end_of_console_input());

  // Standard output and error on one file: the report follows the last prompt, and the line
  // end the prompt owes comes at the very end of the run.
  const RunResult shared = run_with(dir, "n\nn\n", RunSetup{folder_file("both.txt"), as_output()});
  EXPECT_EQ(shared.exit_status, 1);
  EXPECT_EQ(shared.out,
            ConsoleText().banner().read().second_question().read().keyboard_prompt().so_far() +
                end_of_console_input() + "\r\n");
}

struct ResultsDevice {
  const char *name;
  std::string results_name;
  int records;
  int exit_status;
  std::string report;
};

void PrintTo(const ResultsDevice &device_case, std::ostream *out) { *out << device_case.name; }

class ResultsOnADevice : public ::testing::TestWithParam<ResultsDevice> {};

// A device cannot be cut; it takes the rows, or refuses them when they are handed over.
TEST_P(ResultsOnADevice, IsNotCutAndReportsAFullDeviceWhenItsRowsAreHandedOver) {
  const ResultsDevice &device_case = GetParam();
  WorkDir dir;
  dir.write("data.txt", repeated("10 5\n", device_case.records));
  const RunResult result =
      run_with(dir, "y\n" + device_case.results_name + "\ny\ndata.txt\n1.64 2\n", RunSetup{});

  EXPECT_EQ(result.exit_status, device_case.exit_status);
  EXPECT_EQ(result.err, device_case.report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultsOnADevice,
    ::testing::Values(
        ResultsDevice{"NullDevice", "/dev/null", 20, 0, ""},
        // Twenty rows fill the 1024-byte buffer: it is handed over while the run writes.
        ResultsDevice{"FullDeviceWhileWriting", "/dev/full", 20, 1,
                      unit_report("F6422", "WRITE", "/dev/full", "disk full")},
        // One row: the buffer is handed over when the file is closed.
        ResultsDevice{"FullDeviceAtClosing", "/dev/full", 1, 1,
                      unit_report("F6422", "CLOSE", "/dev/full", "disk full")}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// A results file that is a FIFO is written as a shell redirection writes it: the run waits
// until a reader holds the other end, and every row reaches that reader.
class ResultsOnAFifo : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    dir_.write("data.txt", repeated("10 5\n", 20));
  }
  pid_t start_run() { return start_with(dir_, "y\nrows.fifo\ny\ndata.txt\n1.64 2\n", {}); }
  void expect_whole_run(const RunResult &result, const std::string &received) {
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, results_header() + repeated(row_164_2_10_5(), 20));
  }

  WorkDir dir_;
  const std::string fifo_ = dir_.file("rows.fifo");
};

TEST_F(ResultsOnAFifo, GoesToItsReaderWhole) {
  const pid_t run = start_run();
  const std::string received = read_fifo(fifo_);
  expect_whole_run(finish_with(run, dir_, {}), received);
}

// No reader until the run has got to the FIFO: the run waits for one, and its rows are not
// lost in the pipe's buffer.
TEST_F(ResultsOnAFifo, WaitsForAReaderThatComesLate) {
  const pid_t run = start_run();
  const Deadline deadline = deadline_after();
  bool ended = false;
  while (!ended && !waits_for_fifo_partner(run) && std::chrono::steady_clock::now() < deadline) {
    ended = ::waitpid(run, nullptr, WNOHANG) == run;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(ended) << "the run ended, its rows lost, before anybody read them";
  EXPECT_TRUE(waits_for_fifo_partner(run)) << "the run is not waiting at the FIFO's open";
  const std::string received = read_fifo(fifo_);
  expect_whole_run(finish_with(run, dir_, {}), received);
}

// Beyond the file-size limit: the rows that fit stay whole, the rest is reported.
TEST(ResultsBeyondTheFileSizeLimit, KeepWholeRowsAndReportADiskFull) {
  WorkDir dir;
  dir.write("data.txt", repeated("10 5\n", 60));
  const std::string header = results_header();
  const std::string row = row_164_2_10_5();
  for (const rlim_t limit : {rlim_t{700}, rlim_t{1500}, rlim_t{2500}}) {
    const RunResult result =
        run_with(dir, "y\nres.txt\ny\ndata.txt\n1.64 2\n",
                 RunSetup{.output = device("/dev/null"), .file_size_limit = limit});
    const auto whole_rows = static_cast<int>((limit - header.size()) / row.size());

    EXPECT_EQ(result.exit_status, 1) << limit;
    EXPECT_EQ(result.err, unit_report("F6422", "WRITE", "res.txt", "disk full")) << limit;
    EXPECT_EQ(dir.read("res.txt"), header + repeated(row, whole_rows)) << limit;
  }
}

} // namespace
} // namespace e2e
