// Streams the lines of a file or of standard input through a fixed buffer, so that memory stays
// flat however long the input is: a line may hold at most max_line_length bytes. Lines end in
// LF, CR LF or a lone CR (old Mac exports); a UTF-8 byte-order mark at the start of the input is
// not part of its first line. Called by the table reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The longest line read, 1 MiB: a longer one is an error rather than a buffer without bound.
inline constexpr std::size_t max_line_length = std::size_t{1} << 20;

class LineReader {
public:
  // "-" is standard input. Throws CommandLineError when the file cannot be opened.
  explicit LineReader(const std::string &path);
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next line without its line end, valid until the next call; false at the end. A last
  // line without a line end is a line like the others. Throws CommandLineError on a read error
  // or a line longer than max_line_length.
  bool next_line(std::string_view &line);

  std::size_t line_number() const { return line_number_; } // of the line last returned
  std::uint64_t bytes_read() const { return bytes_read_; }
  std::uint64_t size() const { return size_; } // 0 when not known (a pipe)
  const std::string &name() const { return name_; }

private:
  bool fill();
  void skip_byte_order_mark();
  std::size_t find_line_end(std::size_t from) const;
  bool is_line_end(std::size_t at) const;
  void take_line(std::size_t line_end, std::string_view &line);
  std::string name_;
  int fd_ = -1;
  bool owns_fd_ = false;
  bool at_end_ = false;
  bool at_start_ = true; // nothing has been taken from the input yet
  std::vector<char> buffer_;
  std::size_t begin_ = 0; // first unread byte
  std::size_t end_ = 0;   // one past the last byte held
  std::size_t line_number_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::uint64_t size_ = 0;
};

} // namespace cli
