// Running the built smrpower as a user would: through pipes, or in a pseudo-terminal.
#pragma once

#include "support/pseudo_terminal.hpp"
#include "support/temp_dir.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// The run-times of AddressSanitizer and ThreadSanitizer reserve terabytes of address space: a
// program built with either cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SMR_WHOLE_ADDRESS_SPACE_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SMR_WHOLE_ADDRESS_SPACE_SANITIZER 1
#endif
#endif

namespace e2e {

#ifdef SMR_WHOLE_ADDRESS_SPACE_SANITIZER
inline constexpr bool address_space_can_be_limited = false;
#else
inline constexpr bool address_space_can_be_limited = true;
#endif

struct RunResult {
  std::string out;
  std::string err;
  int exit_status = -1; // -1 when a signal ended the process
  int signal = 0;
};

// A fresh directory for the files of one run, removed afterwards.
using WorkDir = test_support::TempDir;

// The program under test: a copy of the build's smrpower that every user can run. Call it once
// before forking (the helpers below do), so that a child never makes the copy.
const std::string &smrpower_program();

// smrpower started in the directory with standard input, output and error on pipes: the
// test's ends of the three pipes. SIGPIPE has its default action in the child, whatever the
// test process has chosen for itself.
struct PipedChild {
  pid_t pid;
  int input;
  int output;
  int error;
};
// before_start, if given, runs in the child just before smrpower starts, in its directory, with
// the three pipes connected: to redirect one of them, lower a limit or change the user.
PipedChild start_piped(const WorkDir &dir, const std::vector<std::string> &args = {},
                       const std::function<void()> &before_start = {});

// Fills the exit status, or the signal that ended the process, from a waitpid status.
void record_status(int status, RunResult &result);

// Every blocking step of a test ends by a deadline, so that a program or a thread that never
// ends fails its test instead of hanging the suite.
using Deadline = std::chrono::steady_clock::time_point;
Deadline deadline_after(std::chrono::milliseconds wait = std::chrono::seconds(10));
// Milliseconds left before the deadline, for poll: 0 once it has passed.
int milliseconds_left(Deadline deadline);

// Waits for the child to end by the deadline and fills the result's status. A child still
// running then is killed, reaped, and the test fails. Returns whether it ended by itself.
bool wait_for_exit(pid_t pid, RunResult &result, Deadline deadline = deadline_after());

// Ends the child with SIGKILL and reaps it, giving up after a few seconds: for a child whose
// test has already failed or ended.
void kill_and_reap(pid_t pid, RunResult *result = nullptr);

// Writes the bytes to a non-blocking handle as its reader takes them. False when the deadline
// passes first; true when everything is written or the reader has gone.
bool write_by(int fd, const std::string &bytes, Deadline deadline = deadline_after());

// Whether the process sleeps in opening a FIFO whose other end nobody holds (the kernel's wait
// for a partner, as /proc shows it). False once the process has ended.
bool waits_for_fifo_partner(pid_t pid);

// Everything written into the FIFO at path by one writer, read until that writer closes it. The
// reading end is opened at once, without waiting for a writer; the test fails, and what came so
// far is returned, when the deadline passes first.
std::string read_fifo(const std::string &path, Deadline deadline = deadline_after());

// Runs smrpower in the directory with the given standard input (a pipe, closed after the
// bytes) and arguments; standard output and error are pipes too.
RunResult run_piped(const WorkDir &dir, const std::string &input,
                    const std::vector<std::string> &args = {},
                    const std::function<void()> &before_start = {});

// Runs another program (found on the PATH) in the directory, with an empty standard input, as
// run_piped runs smrpower: command is its name and arguments.
RunResult run_program(const WorkDir &dir, const std::vector<std::string> &command);

// smrpower with standard input and output on a pseudo-terminal (standard error on a pipe).
class PtySession {
public:
  // raw: no echo and no output translation, so the master sees the program's bytes exactly.
  PtySession(const WorkDir &dir, bool raw, const std::vector<std::string> &args = {});
  ~PtySession();
  PtySession(const PtySession &) = delete;
  PtySession &operator=(const PtySession &) = delete;

  // Waits until everything read so far ends with the text (or the timeout passes).
  bool wait_for(const std::string &text,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Types a line and Enter.
  void type_line(const std::string &line);
  void send_bytes(const std::string &bytes);
  void send_signal(int signal);
  // Waits for the process to end and collects the rest of its output.
  RunResult finish();
  const std::string &screen_bytes() const { return out_; }
  pid_t pid() const { return pid_; }

private:
  void pump(std::chrono::milliseconds timeout);
  test_support::PseudoTerminal terminal_;
  int master_ = -1; // the terminal's master side
  int err_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  std::string err_text_;
};

// Writes the bytes into the FIFO at path from a thread of the test, once the program opens it
// for reading; the thread ends when everything is written, the reader has gone, or 10 s have
// passed (then the test fails). Join it after the run.
std::thread feed_fifo(const std::string &path, std::string bytes);

// The lines of a program's output, and the cells of a CSV line (no quoting).
std::vector<std::string> lines_of(const std::string &text);
std::vector<std::string> cells_of(const std::string &line);

// Every entry of the directory with its bytes; a folder shows as "(not a file)".
std::map<std::string, std::string> files_in(const WorkDir &dir);

// Renders terminal bytes as the lines a screen would show (CR returns to column 1, LF moves
// down, other bytes overwrite at the cursor); trailing blanks are dropped.
std::vector<std::string> render_screen(const std::string &bytes);

} // namespace e2e
