#include "web/web_binding.hpp"

#include "cli/command_line.hpp"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where a run's standard output and error go, so that the page can show them. Standard input
// is empty: the page never gives a table as "-".
constexpr const char *output_path = "/tmp/smrpower-standard-output";
constexpr const char *error_path = "/tmp/smrpower-standard-error";
// The folder of the tables the page puts in place, so that a table's name is all that the
// command line's messages show of it, and no name meets the system's folders.
constexpr const char *table_folder = "/tables";

std::string last_output;
std::string last_error;
std::string last_file;

std::string whole_file(const char *path) {
  std::string text;
  std::FILE *file = std::fopen(path, "rb");
  if (file == nullptr) {
    return text;
  }
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    text.append(chunk, got);
  }
  std::fclose(file);
  return text;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Once, before the first file: the folder of the tables, and the file-creation mask a process
// usually starts with. Emscripten 3.1.6 starts with 0777, under which the files the command line
// creates (an output, a plot) could not be opened again to read them.
void prepare_process() {
  static const bool prepared = [] {
    ::umask(022);
    ::mkdir(table_folder, 0755);
    return ::chdir(table_folder) == 0;
  }();
  (void)prepared;
}

// A descriptor of the process sent to a file for the length of a run, and back afterwards.
// Standard error on a file is no terminal, so the command line shows no progress line.
class Redirection {
public:
  Redirection(int fd, const char *path, int flags) : fd_(fd), saved_(::dup(fd)) {
    const int file = ::open(path, flags, 0600);
    if (file >= 0) {
      ::dup2(file, fd_);
      ::close(file);
    }
  }
  ~Redirection() {
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirection(const Redirection &) = delete;
  Redirection &operator=(const Redirection &) = delete;

private:
  int fd_;
  int saved_;
};

// argv ends with a null pointer, as a program's does.
int run_redirected(std::vector<char *> &argv) {
  std::fflush(stdout);
  std::fflush(stderr);
  const Redirection input(STDIN_FILENO, "/dev/null", O_RDONLY);
  const Redirection output(STDOUT_FILENO, output_path, O_WRONLY | O_CREAT | O_TRUNC);
  const Redirection error(STDERR_FILENO, error_path, O_WRONLY | O_CREAT | O_TRUNC);
  const int status = cli::run_command_line(static_cast<int>(argv.size()) - 1, argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

} // namespace

extern "C" {

int smr_put_file(const char *path, const unsigned char *bytes, std::size_t size) {
  prepare_process();
  std::FILE *file = std::fopen(path, "wb");
  if (file == nullptr) {
    return -1;
  }
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written ? 0 : -1;
}

int smr_run(const char *arguments) {
  prepare_process();
  std::vector<std::string> words = lines_of(arguments);
  words.insert(words.begin(), "smrpower");
  std::vector<char *> argv;
  for (auto &word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int status = run_redirected(argv);
  last_output = whole_file(output_path);
  last_error = whole_file(error_path);
  return status;
}

const char *smr_standard_output() { return last_output.c_str(); }

std::size_t smr_standard_output_size() { return last_output.size(); }

const char *smr_standard_error() { return last_error.c_str(); }

const char *smr_file_bytes(const char *path) {
  last_file = whole_file(path);
  return last_file.c_str();
}

std::size_t smr_file_size() { return last_file.size(); }
}
