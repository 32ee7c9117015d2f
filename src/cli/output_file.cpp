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

// The temporary files being written (a table and a plot at most), removed by the handler of a
// terminating signal so that an interrupted run leaves nothing behind. Fixed buffers: the
// handler may not allocate.
constexpr std::size_t watched_slots = 4;
constexpr std::size_t longest_watched_path = 4096;
char watched_paths[watched_slots][longest_watched_path];

void remove_watched_and_die(int signal_number) {
  for (auto &path : watched_paths) {
    if (path[0] != '\0') {
      ::unlink(path);
    }
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// The slot now holding the path, or -1 when none is free (the file is then not watched).
int watch_for_interrupts(const std::string &temporary_path) {
  if (temporary_path.size() >= longest_watched_path) {
    return -1;
  }
  for (std::size_t slot = 0; slot < watched_slots; ++slot) {
    if (watched_paths[slot][0] == '\0') {
      std::memcpy(watched_paths[slot], temporary_path.c_str(), temporary_path.size() + 1);
      for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal_number, remove_watched_and_die);
      }
      return static_cast<int>(slot);
    }
  }
  return -1;
}

void stop_watching(int slot) {
  if (slot >= 0) {
    watched_paths[slot][0] = '\0';
  }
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
  watched_slot_ = watch_for_interrupts(temporary_path_);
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
  stop_watching(watched_slot_);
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
