/*
 * Starts the built program for end-to-end tests and collects what it prints, either through three
 * pipes or on a pseudo-terminal, with waits bounded by deadlines. smrpower_program makes a single
 * copy of the program in the parent before any fork. start_child forks and connects the pipes, and
 * collect_output then feeds standard input from a thread and polls output and error until both
 * close; wait_for_exit reaps the child or kills it. PtySession forks with the terminal's slave as
 * controlling terminal, and its pump gathers master and error bytes, driven by wait_for and
 * finish. Helpers for FIFOs, CSV lines and screen rendering complete the set.
 */
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

// The built program lies in the build folder, one level above the test programs; it is found
// from where this test program runs, so that a build folder copied or moved elsewhere still
// tests its own program.
std::filesystem::path built_program() {
  // /proc/self/exe names this test binary; the first parent_path gives its folder and the second
  // the folder above it, so build/tests/e2e_tests leads to build/smrpower.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "smrpower";
}

// A copy of the program in a folder of its own that every user may enter and read, removed when
// the test program ends: a run as an ordinary user must reach the program wherever the
// checkout is, even under a folder only its owner may enter (a home folder of mode 0700).
class ProgramCopy {
public:
  // The folder gets mode 0755 before the copy is placed in it, and the copy gets the same mode.
  ProgramCopy() {
    namespace fs = std::filesystem;
    const auto perms = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder_.path(), perms);
    path_ = folder_.file("smrpower");
    fs::copy_file(built_program(), path_);
    fs::permissions(path_, perms);
  }
  const std::string &path() const { return path_; }

private:
  test_support::TempDir folder_;
  std::string path_;
};

// The pointers refer to the strings in args and to the static copy's path, so the vector is usable
// only while both live; the trailing null ends the list for execv.
std::vector<char *> argv_for(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(smrpower_program().c_str()));
  for (const auto &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// Runs only in a forked child. _exit (126 when chdir fails, 127 when execv fails) skips the static
// destructors and stdio buffers inherited from the test process, so the child never removes the
// shared program copy.
[[noreturn]] void exec_smrpower(const WorkDir &dir, const std::vector<std::string> &args,
                                const std::function<void()> &before_start = {}) {
  if (::chdir(dir.path().c_str()) != 0) {
    ::_exit(126);
  }
  // Runs after chdir, so relative paths in the hook resolve inside the work directory.
  if (before_start) {
    before_start();
  }
  std::vector<char *> argv = argv_for(args);
  ::execv(smrpower_program().c_str(), argv.data());
  ::_exit(127);
}

// The descriptor must be non-blocking, or the loop would block once the data is drained instead of
// returning.
void read_available(int fd, std::string &into) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      into.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    return; // 0: end; EAGAIN: nothing more now; EIO: the terminal's other side is closed
  }
}

// Adds O_NONBLOCK and keeps the flags already set.
void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

using namespace std::chrono_literals;

constexpr auto poll_step = 2ms;

// A child that prints nothing for this long is taken as hung.
constexpr auto silence_limit = 10s;
// The longest whole run of run_piped, even one that keeps printing.
constexpr auto longest_piped_run = 120s;

// Polls with WNOHANG every poll_step. Returns false at the deadline or on a waitpid error other
// than EINTR, such as ECHILD for a child already reaped.
bool reap(pid_t pid, int &status, Deadline deadline) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      return true;
    }
    if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(poll_step);
  }
}

} // namespace

// A function-local static, built on the first call; forking helpers call this first so that a
// child only reads the path.
const std::string &smrpower_program() {
  static const ProgramCopy copy;
  return copy.path();
}

Deadline deadline_after(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

// Clamped for poll's int timeout: a passed deadline gives 0, so poll returns at once instead of
// waiting forever with a negative value.
int milliseconds_left(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// The result is filled only when the reap succeeds within 10 s and a result was given; it then
// records signal 9.
void kill_and_reap(pid_t pid, RunResult *result) {
  ::kill(pid, SIGKILL);
  int status = 0;
  if (reap(pid, status, deadline_after(10s)) && result != nullptr) {
    record_status(status, *result);
  }
}

// A child that outlives the deadline fails the test and is killed; its status then shows SIGKILL.
bool wait_for_exit(pid_t pid, RunResult &result, Deadline deadline) {
  int status = 0;
  if (reap(pid, status, deadline)) {
    record_status(status, result);
    return true;
  }
  ADD_FAILURE() << "smrpower (process " << pid << ") did not end in time: killed";
  kill_and_reap(pid, &result);
  return false;
}

// The descriptor must be non-blocking; a zero or EAGAIN write falls through to poll, and a poll
// that times out (0) ends the wait with false.
bool write_by(int fd, const std::string &bytes, Deadline deadline) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) {
      return true; // the reader has gone: what it did not take is its own business
    }
    pollfd fds{fd, POLLOUT, 0};
    if (::poll(&fds, 1, milliseconds_left(deadline)) == 0) {
      return false;
    }
  }
  return true;
}

// wchan holds the name of the kernel function the process sleeps in; an ended process reads as
// something else, so this returns false.
bool waits_for_fifo_partner(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  const std::string text((std::istreambuf_iterator<char>(wchan)), std::istreambuf_iterator<char>());
  return text == "wait_for_partner";
}

// Opened without O_NONBLOCK's wait, a FIFO's reading end reports no end of file before a writer
// has come: poll waits for the writer's bytes or its close.
std::string read_fifo(const std::string &path, Deadline deadline) {
  std::string received;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path << " for reading";
    return received;
  }
  for (;;) {
    pollfd fds{fd, POLLIN, 0};
    const int ready = ::poll(&fds, 1, milliseconds_left(deadline));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      ADD_FAILURE() << "no writer wrote and closed " << path << " in time";
      break;
    }
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      received.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  ::close(fd);
  return received;
}

// A map keyed by file name, so a test can compare a whole directory regardless of listing order.
std::map<std::string, std::string> files_in(const WorkDir &dir) {
  std::map<std::string, std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_regular_file() ? dir.read(name) : std::string("(not a file)");
  }
  return files;
}

// A stopped status matches neither case and leaves both fields as they were.
void record_status(int status, RunResult &result) {
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

namespace {

// A child with standard input, output and error on pipes, running exec_in_child (which does not
// return) after connecting them.
PipedChild start_child(const std::function<void()> &exec_in_child) {
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
    std::abort();
  }
  // The child closes all six original descriptors after dup2, and the parent closes the child's
  // ends below, so output and error reach end of file exactly when the child's standard output and
  // error close.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
      ::close(fd);
    }
    ::signal(SIGPIPE, SIG_DFL);
    exec_in_child();
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent keeps the write end of input and the read ends of output and error.
  return {pid, in[1], out[0], err[0]};
}

RunResult collect_output(const PipedChild &child, const std::string &input);

} // namespace

PipedChild start_piped(const WorkDir &dir, const std::vector<std::string> &args,
                       const std::function<void()> &before_start) {
  (void)smrpower_program(); // copied here, not in the child
  return start_child([&] { exec_smrpower(dir, args, before_start); });
}

RunResult run_piped(const WorkDir &dir, const std::string &input,
                    const std::vector<std::string> &args,
                    const std::function<void()> &before_start) {
  return collect_output(start_piped(dir, args, before_start), input);
}

// argv is built before the fork, so the child only calls chdir and execvp; execvp looks up
// command's first word on the PATH, and 127 reports a failed chdir or exec.
RunResult run_program(const WorkDir &dir, const std::vector<std::string> &command) {
  std::vector<char *> argv;
  for (const auto &arg : command) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  return collect_output(start_child([&] {
                          if (::chdir(dir.path().c_str()) == 0) {
                            ::execvp(argv[0], argv.data());
                          }
                          ::_exit(127);
                        }),
                        "");
}

namespace {

// Feeds the input and reads standard output and error until both close, then reaps the child;
// a child silent too long, or running beyond the longest run, is killed and the test fails.
RunResult collect_output(const PipedChild &child, const std::string &input) {
  // Feed the input from a thread, so that a program that stops reading early cannot block us.
  std::thread feeder([fd = child.input, &input] {
    // Signal dispositions belong to the whole process, so this ignores SIGPIPE for the entire test
    // process; start_child resets it in each child. A write that fails (EPIPE once the child
    // closes its input) ends the loop, and close gives the child end of file; empty input closes
    // at once.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  RunResult result;
  // Each poll waits at most the smaller of the time left of 120 s and the 10 s silence limit;
  // after 115 s of running, for example, the wait is 5000 ms.
  const Deadline deadline = deadline_after(longest_piped_run);
  pollfd fds[2] = {{child.output, POLLIN, 0}, {child.error, POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const int wait = std::min(milliseconds_left(deadline), static_cast<int>(silence_limit / 1ms));
    if (::poll(fds, 2, wait) <= 0) {
      ADD_FAILURE() << "the program did not close its output in time: killed";
      ::kill(child.pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed pipe is set to -1, which poll skips.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char chunk[4096];
      // A read of 0 after POLLHUP, or a failed read, closes that pipe.
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Only pipes left open after a kill still need closing here.
  for (const pollfd &pipe : fds) {
    if (pipe.fd >= 0) {
      ::close(pipe.fd);
    }
  }
  // A child can close its output and keep running; it gets 10 s more to end.
  wait_for_exit(child.pid, result, deadline_after(silence_limit));
  // The child is reaped, so its input's read end is closed and a blocked write in the feeder fails
  // with EPIPE.
  feeder.join(); // the child is gone: its input's writes end
  return result;
}

} // namespace

// terminal_ is declared before master_, so it exists when master_ is read from it.
PtySession::PtySession(const WorkDir &dir, bool raw, const std::vector<std::string> &args)
    : terminal_(raw ? test_support::TerminalMode::without_echo
                    : test_support::TerminalMode::cooked),
      master_(terminal_.master()) {
  const int slave = terminal_.slave();
  int err[2];
  if (::pipe(err) != 0) {
    std::abort();
  }
  (void)smrpower_program(); // copied here, not in the child
  pid_ = ::fork();
  // setsid leaves the child without a controlling terminal, which TIOCSCTTY needs before it can
  // make the slave one; terminal signals then reach the program.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(slave);
    ::close(master_);
    ::close(err[0]);
    ::close(err[1]);
    exec_smrpower(dir, args);
  }
  // With the parent's slave closed, reads on the master report EIO once the child's side closes.
  terminal_.close_slave();
  ::close(err[1]);
  err_ = err[0];
  // Non-blocking, so read_available returns once the data is drained.
  set_nonblocking(master_);
  set_nonblocking(err_);
}

// finish sets pid_ to -1, so a reaped child is never killed again here.
PtySession::~PtySession() {
  if (pid_ > 0) {
    kill_and_reap(pid_);
  }
  ::close(err_);
}

// One poll, then both descriptors are drained whichever of them woke it.
void PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (::poll(fds, 2, static_cast<int>(timeout.count())) > 0) {
    read_available(master_, out_);
    read_available(err_, err_text_);
  }
}

// Matches only a suffix of everything read: a prompt followed by more output no longer matches.
// Waits in slices of at most 50 ms.
bool PtySession::wait_for(const std::string &text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!(out_.size() >= text.size() &&
           out_.compare(out_.size() - text.size(), text.size(), text) == 0)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pump(std::min(left, std::chrono::milliseconds(50)));
  }
  return true;
}

// Enter sends a carriage return, not a line feed.
void PtySession::type_line(const std::string &line) { send_bytes(line + "\r"); }

void PtySession::send_bytes(const std::string &bytes) {
  (void)!::write(master_, bytes.data(), bytes.size());
}

void PtySession::send_signal(int signal) { ::kill(pid_, signal); }

// Pumps between waitpid checks so that a child blocked on a full terminal buffer can keep writing.
// After 10 s, wait_for_exit receives the passed deadline, tries one reap, then kills.
RunResult PtySession::finish() {
  RunResult result;
  int status = 0;
  const Deadline deadline = deadline_after(silence_limit);
  for (;;) {
    pump(std::chrono::milliseconds(20));
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      record_status(status, result);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      wait_for_exit(pid_, result, deadline);
      break;
    }
  }
  // Marks the child reaped so the destructor leaves it alone.
  pid_ = -1;
  pump(std::chrono::milliseconds(20));
  read_available(master_, out_);
  read_available(err_, err_text_);
  result.out = out_;
  result.err = err_text_;
  return result;
}

// Escape sequences are placed as ordinary characters. For example, "ab\rX\n" renders as the single
// line "Xb".
std::vector<std::string> render_screen(const std::string &bytes) {
  std::vector<std::string> lines(1);
  std::size_t row = 0, column = 0;
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      ++row;
      if (row == lines.size()) {
        lines.emplace_back();
      }
    } else {
      std::string &line = lines[row];
      if (line.size() <= column) {
        line.resize(column + 1, ' ');
      }
      line[column++] = c;
    }
  }
  for (auto &line : lines) {
    // A line of only spaces gives npos, and npos + 1 wraps to 0, which empties the line.
    line.erase(line.find_last_not_of(' ') + 1);
  }
  // Trailing empty lines are dropped.
  while (!lines.empty() && lines.back().empty()) {
    lines.pop_back();
  }
  return lines;
}

std::thread feed_fifo(const std::string &path, std::string bytes) {
  return std::thread([path, bytes = std::move(bytes)] {
    // One 10 s deadline covers both waiting for a reader and the writing.
    const Deadline deadline = deadline_after(silence_limit);
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
      // A non-blocking write-only open fails until a reader has the FIFO open, so it is retried
      // every poll_step.
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // ENXIO until a reader opens it
      if (fd < 0) {
        std::this_thread::sleep_for(poll_step);
      }
    }
    if (fd < 0) {
      ADD_FAILURE() << "nobody opened " << path << " for reading in time";
      return;
    }
    if (!write_by(fd, bytes, deadline)) {
      ADD_FAILURE() << "the reader of " << path << " did not take its bytes in time";
    }
    ::close(fd);
  });
}

// A final line break gives no empty last line; carriage returns stay in the lines.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) {
    lines.push_back(line);
  }
  return lines;
}

// getline drops a trailing empty cell: "a,b," gives two cells, and an empty line gives none.
std::vector<std::string> cells_of(const std::string &line) {
  std::vector<std::string> cells;
  std::istringstream stream(line);
  std::string cell;
  while (std::getline(stream, cell, ',')) {
    cells.push_back(cell);
  }
  return cells;
}

} // namespace e2e
