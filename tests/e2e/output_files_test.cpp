// The command line's output files as users really have them: devices, FIFOs, symbolic and hard
// links, files with their own mode and owner, long names; and runs ended by a signal, by the
// file-size limit or by a failure of the process itself, which must leave no temporary file.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto deadline_of_a_run = 20s;

const std::string data = "cause,O,E\nLung,10,5\nStomach,3,5\n";

// The table the data gives on standard output: what every output file must receive.
std::string expected_table() {
  WorkDir dir;
  dir.write("data.csv", data);
  return run_piped(dir, "", {"--table", "data.csv"}).out;
}

struct stat status_of(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The names in the folder other than the expected ones: temporary files left behind.
std::vector<std::string> strays(const WorkDir &dir, const std::vector<std::string> &expected) {
  std::vector<std::string> found;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
      found.push_back(name);
    }
  }
  return found;
}

// Reads everything a writer puts into a FIFO, from a thread of the test: opened without waiting
// for the writer, and given up after a deadline, so that a program that never opens the FIFO
// fails the test instead of hanging it.
class FifoReader {
public:
  explicit FifoReader(const std::string &path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { read_until_end(); }) {}
  ~FifoReader() { text(); }
  FifoReader(const FifoReader &) = delete;
  FifoReader &operator=(const FifoReader &) = delete;

  const std::string &text() {
    if (thread_.joinable()) {
      thread_.join();
      ::close(fd_);
    }
    return text_;
  }

private:
  // Until a writer has come, the FIFO shows no hang-up: poll waits for the first one.
  void read_until_end() {
    const auto deadline = std::chrono::steady_clock::now() + deadline_of_a_run;
    while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd watched{fd_, POLLIN, 0};
      if (::poll(&watched, 1, 100) <= 0) {
        continue;
      }
      char chunk[4096];
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got > 0) {
        text_.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EAGAIN) {
        return;
      }
    }
  }

  int fd_;
  std::string text_;
  std::thread thread_;
};

bool is_root() { return ::geteuid() == 0; }

struct OutputCase {
  std::string name;
  bool needs_root = false;
  std::string output = "out.csv"; // the --output argument
  std::string fifo_to_read;       // a FIFO whose reader must get the table
  std::function<void(const WorkDir &)> prepare;
  std::function<void(const WorkDir &, const std::string &table)> check;
  std::vector<std::string> names; // every name the folder holds after the run, besides data.csv
};

std::ostream &operator<<(std::ostream &os, const OutputCase &c) { return os << c.name; }

class OutputFiles : public ::testing::TestWithParam<OutputCase> {};

// The run succeeds, the output's reader or file gets the table, the path keeps its kind, and no
// temporary file is left beside it.
TEST_P(OutputFiles, TakeTheTableAsARedirectionWouldAndKeepWhatTheyAre) {
  const OutputCase &c = GetParam();
  if (c.needs_root && !is_root()) {
    GTEST_SKIP() << "making a device node needs root";
  }
  const std::string table = expected_table();
  WorkDir dir;
  dir.write("data.csv", data);
  c.prepare(dir);
  std::optional<FifoReader> reader;
  if (!c.fifo_to_read.empty()) {
    reader.emplace(dir.file(c.fifo_to_read));
  }
  const RunResult result = run_piped(dir, "", {"--table", "data.csv", "--output", c.output});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  if (reader) {
    EXPECT_EQ(reader->text(), table);
  }
  c.check(dir, table);
  std::vector<std::string> expected = c.names;
  expected.push_back("data.csv");
  EXPECT_EQ(strays(dir, expected), std::vector<std::string>{});
}

void make_fifo(const WorkDir &dir, const std::string &name) {
  ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0600), 0);
}

void make_link(const WorkDir &dir, const std::string &target, const std::string &name) {
  ASSERT_EQ(::symlink(target.c_str(), dir.file(name).c_str()), 0);
}

void expect_kind(const WorkDir &dir, const std::string &name, mode_t kind) {
  EXPECT_EQ(status_of(dir.file(name)).st_mode & S_IFMT, kind) << name;
}

const std::string long_name = std::string(250, 'n') + ".csv";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFiles,
    ::testing::Values(
        OutputCase{
            "Fifo",
            false,
            "out.fifo",
            "out.fifo",
            [](const WorkDir &dir) { make_fifo(dir, "out.fifo"); },
            [](const WorkDir &dir, const std::string &) { expect_kind(dir, "out.fifo", S_IFIFO); },
            {"out.fifo"}},
        OutputCase{"DeviceNode",
                   true,
                   "null",
                   "",
                   [](const WorkDir &dir) {
                     ASSERT_EQ(::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                   },
                   [](const WorkDir &dir, const std::string &) {
                     const struct stat status = status_of(dir.file("null"));
                     EXPECT_EQ(status.st_mode & S_IFMT, S_IFCHR);
                     EXPECT_EQ(status.st_rdev, makedev(1, 3));
                   },
                   {"null"}},
        OutputCase{"SymlinkToAFile",
                   false,
                   "link.csv",
                   "",
                   [](const WorkDir &dir) {
                     dir.write("real.csv", "earlier results\n");
                     make_link(dir, "real.csv", "middle.csv");
                     make_link(dir, "middle.csv", "link.csv");
                   },
                   [](const WorkDir &dir, const std::string &table) {
                     expect_kind(dir, "link.csv", S_IFLNK);
                     expect_kind(dir, "middle.csv", S_IFLNK);
                     EXPECT_EQ(dir.read("real.csv"), table);
                   },
                   {"link.csv", "middle.csv", "real.csv"}},
        OutputCase{"SymlinkToAFifo",
                   false,
                   "link",
                   "out.fifo",
                   [](const WorkDir &dir) {
                     make_fifo(dir, "out.fifo");
                     make_link(dir, dir.file("out.fifo"), "link");
                   },
                   [](const WorkDir &dir, const std::string &) {
                     expect_kind(dir, "link", S_IFLNK);
                     expect_kind(dir, "out.fifo", S_IFIFO);
                   },
                   {"link", "out.fifo"}},
        OutputCase{"SymlinkToANewFile",
                   false,
                   "link.csv",
                   "",
                   [](const WorkDir &dir) { make_link(dir, "new.csv", "link.csv"); },
                   [](const WorkDir &dir, const std::string &table) {
                     expect_kind(dir, "link.csv", S_IFLNK);
                     EXPECT_EQ(dir.read("new.csv"), table);
                   },
                   {"link.csv", "new.csv"}},
        OutputCase{"HardLink",
                   false,
                   "out.csv",
                   "",
                   [](const WorkDir &dir) {
                     dir.write("out.csv", "earlier results\n");
                     ASSERT_EQ(::link(dir.file("out.csv").c_str(), dir.file("other.csv").c_str()),
                               0);
                   },
                   [](const WorkDir &dir, const std::string &table) {
                     EXPECT_EQ(dir.read("out.csv"), table);
                     EXPECT_EQ(dir.read("other.csv"), table);
                     EXPECT_EQ(status_of(dir.file("out.csv")).st_ino,
                               status_of(dir.file("other.csv")).st_ino);
                   },
                   {"out.csv", "other.csv"}},
        OutputCase{"PrivateFile",
                   false,
                   "out.csv",
                   "",
                   [](const WorkDir &dir) {
                     dir.write("out.csv", "earlier results\n");
                     ASSERT_EQ(::chmod(dir.file("out.csv").c_str(), 0600), 0);
                   },
                   [](const WorkDir &dir, const std::string &table) {
                     EXPECT_EQ(dir.read("out.csv"), table);
                     EXPECT_EQ(status_of(dir.file("out.csv")).st_mode & 07777, 0600U);
                   },
                   {"out.csv"}},
        OutputCase{"AnotherUsersFile",
                   true,
                   "out.csv",
                   "",
                   [](const WorkDir &dir) {
                     dir.write("out.csv", "earlier results\n");
                     ASSERT_EQ(::chown(dir.file("out.csv").c_str(), 4321, 1234), 0);
                     ASSERT_EQ(::chmod(dir.file("out.csv").c_str(), 0640), 0);
                   },
                   [](const WorkDir &dir, const std::string &table) {
                     EXPECT_EQ(dir.read("out.csv"), table);
                     const struct stat status = status_of(dir.file("out.csv"));
                     EXPECT_EQ(status.st_uid, 4321U);
                     EXPECT_EQ(status.st_gid, 1234U);
                     EXPECT_EQ(status.st_mode & 07777, 0640U);
                   },
                   {"out.csv"}},
        OutputCase{"LongName",
                   false,
                   long_name,
                   "",
                   [](const WorkDir &) {},
                   [](const WorkDir &dir, const std::string &table) {
                     EXPECT_EQ(dir.read(long_name), table);
                   },
                   {long_name}}),
    [](const ::testing::TestParamInfo<OutputCase> &instance) { return instance.param.name; });

struct RefusalCase {
  std::string name;
  bool needs_root = false;
  std::function<void(const WorkDir &)> prepare; // makes "out", the --output argument
  std::string err;
};

std::ostream &operator<<(std::ostream &os, const RefusalCase &c) { return os << c.name; }

class OutputRefusals : public ::testing::TestWithParam<RefusalCase> {};

// An output that cannot take the table is an error like any file's (one line, status 2), and
// the folder is left as it was: "out" keeps its kind, and no temporary file is left.
TEST_P(OutputRefusals, AreOneLineAndChangeNothing) {
  const RefusalCase &c = GetParam();
  if (c.needs_root && !is_root()) {
    GTEST_SKIP() << "making a device node needs root";
  }
  WorkDir dir;
  dir.write("data.csv", data);
  c.prepare(dir);
  const mode_t kind = status_of(dir.file("out")).st_mode & S_IFMT;
  const RunResult result = run_piped(dir, "", {"--table", "data.csv", "--output", "out"});
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.exit_status, 2);
  expect_kind(dir, "out", kind);
  EXPECT_EQ(strays(dir, {"data.csv", "out"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputRefusals,
    ::testing::Values(
        RefusalCase{"FullDevice", true,
                    [](const WorkDir &dir) {
                      ASSERT_EQ(::mknod(dir.file("out").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
                    },
                    "smrpower: out: cannot write: No space left on device\n"},
        RefusalCase{
            "Folder", false,
            [](const WorkDir &dir) { ASSERT_EQ(::mkdir(dir.file("out").c_str(), 0755), 0); },
            "smrpower: out: cannot write to a folder\n"},
        RefusalCase{"SymlinkLoop", false, [](const WorkDir &dir) { make_link(dir, "out", "out"); },
                    "smrpower: out: cannot write: Too many levels of symbolic links\n"}),
    [](const ::testing::TestParamInfo<RefusalCase> &instance) { return instance.param.name; });

// /dev/stdout leads to the pipe through a link whose text names no file: the table goes down
// the pipe, and nothing is made anywhere.
TEST(OutputFiles, StandardOutputByItsNameIsWrittenThrough) {
  WorkDir dir;
  dir.write("data.csv", data);
  const RunResult result = run_piped(dir, "", {"--table", "data.csv", "--output", "/dev/stdout"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, expected_table());
  EXPECT_EQ(strays(dir, {"data.csv"}), std::vector<std::string>{});
}

// --- Runs that end before their table is complete ---

// Waits for the child with a deadline; a child still running then is killed and fails the test.
RunResult wait_for_end(pid_t pid) {
  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + deadline_of_a_run;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end";
      return result;
    }
    std::this_thread::sleep_for(10ms);
  }
  record_status(status, result);
  return result;
}

// Waits until a temporary file shows beside data.csv: the run has begun its output.
bool temporary_appears(const WorkDir &dir) {
  const auto deadline = std::chrono::steady_clock::now() + deadline_of_a_run;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!strays(dir, {"data.csv"}).empty()) {
      return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

void write_all(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(count, 0);
    done += static_cast<std::size_t>(count);
  }
}

void no_core_dump() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

class EndedBySignal : public ::testing::TestWithParam<int> {};

// The table is read from standard input, which the test holds open: the run waits there with
// its temporary file made until the signal comes. The signal then ends it, by its own default
// action, and the temporary file is gone.
TEST_P(EndedBySignal, LeavesNoTemporaryFile) {
  const int signal_number = GetParam();
  WorkDir dir;
  dir.write("data.csv", data);
  const PipedChild child = start_piped(dir, {"--table", "-", "--output", "out.csv"}, no_core_dump);
  write_all(child.input, "cause,O,E\nLung,10,5\n");
  ASSERT_TRUE(temporary_appears(dir));
  ::kill(child.pid, signal_number);
  const RunResult result = wait_for_end(child.pid);
  for (const int fd : {child.input, child.output, child.error}) {
    ::close(fd);
  }
  EXPECT_EQ(result.signal, signal_number);
  EXPECT_EQ(strays(dir, {"data.csv"}), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int> &instance) {
                           const char *name = sigabbrev_np(instance.param);
                           return name != nullptr ? std::string(name)
                                                  : "Signal" + std::to_string(instance.param);
                         });

// A signal ignored when the run starts (nohup, a script's background job) stays ignored: the
// run goes on to its complete table.
TEST(EndedBySignal, NotByOneIgnoredAtStart) {
  WorkDir dir;
  const PipedChild child =
      start_piped(dir, {"--table", "-", "--output", "out.csv"}, [] { ::signal(SIGHUP, SIG_IGN); });
  write_all(child.input, "cause,O,E\nLung,10,5\n");
  ASSERT_TRUE(temporary_appears(dir));
  ::kill(child.pid, SIGHUP);
  write_all(child.input, "Stomach,3,5\n");
  ::close(child.input);
  const RunResult result = wait_for_end(child.pid);
  ::close(child.output);
  ::close(child.error);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(dir.read("out.csv"), expected_table());
  EXPECT_EQ(strays(dir, {"out.csv"}), std::vector<std::string>{});
}

std::string many_rows(std::size_t count) {
  std::string rows = "cause,O,E\n";
  for (std::size_t i = 0; i < count; ++i) {
    rows += "Lung,10,5\n";
  }
  return rows;
}

// The file-size limit makes the write fail, as a full disk would: a message and status 2.
TEST(OutputFiles, BeyondTheFileSizeLimitIsAWriteError) {
  WorkDir dir;
  dir.write("data.csv", many_rows(20000));
  const RunResult result = run_piped(dir, "", {"--table", "data.csv", "--output", "out.csv"}, [] {
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(result.err, "smrpower: out.csv: cannot write: File too large\n");
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(strays(dir, {"data.csv"}), std::vector<std::string>{});
}

// A run that runs out of memory (an endless line under a small address-space limit) says so in
// one line and leaves no temporary file.
TEST(OutputFiles, OutOfMemoryIsOneLineAndLeavesNoTemporaryFile) {
  if (!address_space_can_be_limited) {
    GTEST_SKIP() << "built with a sanitizer, which needs the whole address space";
  }
  WorkDir dir;
  const RunResult result = run_piped(dir, "", {"--table", "/dev/zero", "--output", "out.csv"}, [] {
    no_core_dump();
    const rlimit small{256 << 20, 256 << 20};
    ::setrlimit(RLIMIT_AS, &small);
  });
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_EQ(result.err.rfind("smrpower: ", 0), 0U) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(strays(dir, {}), std::vector<std::string>{});
}

// A helper thread that cannot start (its stack, as large as the stack limit, does not fit in
// the address space) leaves the work to the calling thread: the same table.
TEST(OutputFiles, WithoutAHelperThreadTheTableIsTheSame) {
  if (!address_space_can_be_limited) {
    GTEST_SKIP() << "built with a sanitizer, which needs the whole address space";
  }
  WorkDir dir;
  dir.write("data.csv", data);
  const RunResult result = run_piped(dir, "", {"--table", "data.csv"}, [] {
    no_core_dump();
    const rlimit huge_stacks{std::size_t{1} << 30, std::size_t{1} << 30};
    ::setrlimit(RLIMIT_STACK, &huge_stacks);
    const rlimit small{256 << 20, 256 << 20};
    ::setrlimit(RLIMIT_AS, &small);
  });
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, expected_table());
}

} // namespace
} // namespace e2e
