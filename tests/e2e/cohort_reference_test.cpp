// --cohort against Epi's Lexis splitting on a generated cohort of 3000 persons (late entry,
// four causes and "All causes", follow-up before the rates' first age and period): the R
// script tests/r/cohort_reference.R writes the roster and rates, runs smrpower, computes the
// same person-years, O and E per stratum and per cause with Epi, and requires agreement within
// 1e-9 relative. Skipped, saying so, when Rscript or the package is missing.
#include "e2e_support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// R starts, generates, splits and merges in a few seconds; a loaded machine gets ample room.
constexpr auto r_deadline = 300s;
constexpr int skipped_status = 77;

bool rscript_is_installed() { return ::system("command -v Rscript >/dev/null 2>&1") == 0; }

// Runs Rscript on the script with the arguments, its output and errors into the file; the exit
// status, or -1 when it was killed at the deadline.
int run_rscript(const std::vector<std::string> &args, const std::string &log) {
  // Everything the child needs is made before the fork: it only redirects and starts R.
  std::vector<char *> argv{const_cast<char *>("Rscript")};
  for (const auto &arg : args) {
    argv.push_back(const_cast<char *>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::execvp("Rscript", argv.data());
    ::_exit(127);
  }
  ::close(fd);
  const auto deadline = std::chrono::steady_clock::now() + r_deadline;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(50ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CohortReference, AgreesWithEpiPerStratumAndCause) {
  if (!rscript_is_installed()) {
    GTEST_SKIP() << "Rscript is not installed (r-base-core): the comparison with Epi is skipped";
  }
  WorkDir dir;
  const std::string log = dir.file("r.log");
  const int status = run_rscript(
      {std::string(SMR_R_DIR) + "/cohort_reference.R", smrpower_program(), dir.path()}, log);
  const std::string said = dir.read("r.log");
  if (status == skipped_status) {
    GTEST_SKIP() << said;
  }
  EXPECT_EQ(status, 0) << (status == -1 ? "Rscript did not end in time: killed\n" : "") << said;
  EXPECT_NE(said.find("agree with Epi"), std::string::npos) << said;
  std::cout << said;
}

} // namespace
} // namespace e2e
