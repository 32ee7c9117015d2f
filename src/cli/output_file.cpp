#include "cli/output_file.hpp"

#include "cli/command_line_error.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

// The temporary file being written, removed by the handler of a terminating signal so that an
// interrupted run leaves nothing behind. A fixed buffer: the handler may not allocate.
char pending_temporary[4096];

void remove_pending_and_die(int signal_number) {
  if (pending_temporary[0] != '\0') {
    ::unlink(pending_temporary);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void watch_for_interrupts(const std::string &temporary_path) {
  if (temporary_path.size() >= sizeof pending_temporary) {
    return;
  }
  std::memcpy(pending_temporary, temporary_path.c_str(), temporary_path.size() + 1);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal_number, remove_pending_and_die);
  }
}

void stop_watching() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(signal_number, SIG_DFL);
  }
  pending_temporary[0] = '\0';
}

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string system_message() { return std::strerror(errno); }

} // namespace

OutputFile::OutputFile(const std::string &path) : path_(path) {
  if (path.empty() || path == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  const auto slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = directory + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    throw CommandLineError(path + ": cannot create: " + system_message());
  }
  temporary_path_ = name.data();
  watch_for_interrupts(temporary_path_);
  ::fchmod(fd_, new_file_mode());
}

OutputFile::~OutputFile() {
  if (temporary_path_.empty()) {
    return;
  }
  ::close(fd_);
  if (!committed_) {
    ::unlink(temporary_path_.c_str());
  }
  stop_watching();
}

void OutputFile::fail(const std::string &what) {
  const std::string name = temporary_path_.empty() ? "standard output" : path_;
  throw CommandLineError(name + ": cannot " + what + ": " + system_message());
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      fail("write");
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void OutputFile::commit() {
  if (temporary_path_.empty()) {
    return;
  }
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    fail("write");
  }
  if (::rename(temporary_path_.c_str(), path_.c_str()) != 0) {
    fail("rename the temporary file to it");
  }
  committed_ = true;
}

} // namespace cli
