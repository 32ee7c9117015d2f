#include "cli/tables/line_reader.hpp"

#include "cli/command_line_error.hpp"
#include "system/calls.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

// A longest line with its CR LF.
constexpr std::size_t buffer_size = max_line_length + 2;

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string system_message() { return std::strerror(errno); }

} // namespace

LineReader::LineReader(const std::string &path)
    : name_(path == "-" ? "(standard input)" : path), buffer_(buffer_size) {
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = sys::open_file(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw CommandLineError(path + ": cannot open: " + system_message());
    }
    owns_fd_ = true;
  }
  struct stat status {};
  if (sys::calls().status(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    size_ = static_cast<std::uint64_t>(status.st_size);
  } else if (owns_fd_ && S_ISDIR(status.st_mode)) {
    sys::calls().close(fd_);
    throw CommandLineError(path + ": cannot read: it is a directory");
  }
}

LineReader::~LineReader() {
  if (owns_fd_) {
    sys::calls().close(fd_);
  }
}

// Moves the unread bytes to the front and reads more. False when nothing more can come. The
// caller keeps the unread bytes shorter than the buffer.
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
  const ssize_t count = sys::read_some(fd_, buffer_.data() + end_, buffer_.size() - end_);
  if (count < 0) {
    throw CommandLineError(name_ + ": cannot read: " + system_message());
  }
  if (count == 0) {
    at_end_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(count);
  return true;
}

void LineReader::skip_byte_order_mark() {
  at_start_ = false;
  while (end_ - begin_ < byte_order_mark.size() && fill()) {
  }
  const std::string_view start(buffer_.data() + begin_, end_ - begin_);
  if (start.starts_with(byte_order_mark)) {
    begin_ += byte_order_mark.size();
    bytes_read_ += byte_order_mark.size();
  }
}

// The first LF or CR from `from` on, or end_.
std::size_t LineReader::find_line_end(std::size_t from) const {
  const char *const data = buffer_.data();
  const char *const found =
      std::find_if(data + from, data + end_, [](char c) { return c == '\n' || c == '\r'; });
  return static_cast<std::size_t>(found - data);
}

// Whether the byte found by find_line_end ends a line as far as is known: a CR as the last byte
// held may be the first half of a CR LF still to be read.
bool LineReader::is_line_end(std::size_t at) const {
  if (at == end_) {
    return at_end_;
  }
  return buffer_[at] == '\n' || at + 1 < end_ || at_end_;
}

// Takes the line from begin_ to line_end and its line end (LF, CR LF or CR).
void LineReader::take_line(std::size_t line_end, std::string_view &line) {
  line = std::string_view(buffer_.data() + begin_, line_end - begin_);
  std::size_t next = line_end;
  if (next < end_) {
    next += buffer_[next] == '\r' && next + 1 < end_ && buffer_[next + 1] == '\n' ? 2 : 1;
  }
  bytes_read_ += next - begin_;
  begin_ = next;
  ++line_number_;
}

bool LineReader::next_line(std::string_view &line) {
  if (at_start_) {
    skip_byte_order_mark();
  }
  std::size_t searched = 0; // bytes after begin_ known to hold no line end
  for (;;) {
    const std::size_t line_end = find_line_end(begin_ + searched);
    searched = line_end - begin_;
    if (searched > max_line_length) {
      throw CommandLineError(name_ + ":" + std::to_string(line_number_ + 1) +
                             ": the line is longer than 1 MiB");
    }
    if (is_line_end(line_end)) {
      if (line_end == end_ && begin_ == end_) {
        return false;
      }
      take_line(line_end, line);
      return true;
    }
    fill();
  }
}

} // namespace cli
