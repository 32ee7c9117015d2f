/*
 * Reads a named file or standard input line by line through one buffer: next_line returns views
 * into the buffer, calling fill to compact it and read more when no newline is held, and keeps the
 * line number and the bytes consumed. A returned view is valid only until the next call, because
 * fill moves bytes and may reallocate.
 */
#include "cli/line_reader.hpp"

#include "cli/command_line_error.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr std::size_t initial_buffer_size = std::size_t{1} << 20;

std::string system_message() { return std::strerror(errno); }

} // namespace

LineReader::LineReader(const std::string &path)
    : name_(path == "-" ? "(standard input)" : path), buffer_(initial_buffer_size) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw CommandLineError(path + ": cannot open: " + system_message());
    }
    owns_fd_ = true;
  }
  struct stat status {};
  // Only a regular file gives a size; if fstat fails, the zeroed status matches neither branch.
  if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    size_ = static_cast<std::uint64_t>(status.st_size);
  } else if (owns_fd_ && S_ISDIR(status.st_mode)) {
    ::close(fd_);
    throw CommandLineError(path + ": cannot read: it is a directory");
  }
}

LineReader::~LineReader() {
  if (owns_fd_) {
    ::close(fd_);
  }
}

// Moves the unread bytes to the front, grows the buffer when a single line fills it, and reads
// more. False when nothing more can come.
bool LineReader::fill() {
  if (at_end_) {
    return false;
  }
  if (begin_ > 0) {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= begin_;
    begin_ = 0;
  }
  // The buffer doubles only when one unfinished line fills all of it, e.g. from 1 MiB to 2 MiB.
  if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() * 2);
  }
  for (;;) {
    const ssize_t count = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) {
      at_end_ = true;
      return false;
    }
    // A read interrupted by a signal is retried.
    if (errno != EINTR) {
      throw CommandLineError(name_ + ": cannot read: " + system_message());
    }
  }
}

bool LineReader::next_line(std::string_view &line) {
  std::size_t searched = begin_;
  for (;;) {
    const char *start = buffer_.data() + searched;
    const auto *newline = static_cast<const char *>(std::memchr(start, '\n', end_ - searched));
    if (newline != nullptr) {
      const auto line_end = static_cast<std::size_t>(newline - buffer_.data());
      line = std::string_view(buffer_.data() + begin_, line_end - begin_);
      bytes_read_ += line_end + 1 - begin_;
      begin_ = line_end + 1;
      break;
    }
    // Counted before fill, which moves begin_ to 0.
    const std::size_t held = end_ - begin_;
    if (!fill()) {
      if (end_ == begin_) {
        return false;
      }
      // A last line without a newline is still returned.
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      bytes_read_ += end_ - begin_;
      begin_ = end_;
      break;
    }
    // The held bytes hold no newline, so only the newly read ones are searched.
    searched = begin_ + held;
  }
  // A CRLF ending loses its carriage return, which bytes_read_ has still counted.
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  ++line_number_;
  return true;
}

} // namespace cli
