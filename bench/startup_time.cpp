// Start-up to the banner: starts the program with its standard input and output on pipes and
// measures the time until the first question has been written, median of 101 runs.
//
// Usage: startup_time SMRPOWER
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int runs = 101;
// The banner ends with the first question.
constexpr const char *first_question = "(y/n)?";

double seconds_to_banner(const char *program) {
  int to_program[2];
  int from_program[2];
  if (pipe(to_program) != 0 || pipe(from_program) != 0) {
    std::perror("pipe");
    return -1.0;
  }
  // posix_spawn starts the program without copying this process's page tables first (as a
  // fork would), so that the time is the program's own start-up.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_program[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_program[1], STDOUT_FILENO);
  // The report of the end of input is not wanted.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, to_program[1]);
  posix_spawn_file_actions_addclose(&actions, from_program[0]);
  char *const arguments[] = {const_cast<char *>(program), nullptr};
  pid_t child = -1;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1.0;
  }
  close(to_program[0]);
  close(from_program[1]);
  std::string seen;
  char buffer[4096];
  while (seen.find(first_question) == std::string::npos) {
    const ssize_t got = read(from_program[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(to_program[1]); // end of input: the program reports it and ends
  close(from_program[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return seen.find(first_question) == std::string::npos ? -1.0 : seconds;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: startup_time SMRPOWER\n", stderr);
    return 2;
  }
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const double seconds = seconds_to_banner(argv[1]);
    if (seconds < 0.0) {
      std::fputs("startup_time: the program wrote no banner\n", stderr);
      return 1;
    }
    times.push_back(seconds);
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up to the banner: %.2f ms (median of %d)\n", times[runs / 2] * 1000.0, runs);
  return 0;
}
