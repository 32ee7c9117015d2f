/*
 * Implements the helpers that the input tests share. read_four and read_pair call recio::read_free
 * with items preset to kept; read_four asks the read to end the run at end of file, while
 * read_pair asks for a status back. Terminal writes typed bytes to the pseudo-terminal's master
 * side and drains what the program wrote to it. InputTest connects the console to descriptors it
 * then owns and closes in TearDown, and connects unit 15 to a data file in its temporary
 * directory.
 */
#include "input_test_support.hpp"

#include "recio/input/console_answer.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"
#include "support/report_texts.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace input_test {

using recio_test::RunEnded;

Four read_four(int unit) {
  // Items start at kept, so a caller can tell which of them the read left unchanged.
  Four values{kept, kept, kept, kept};
  const std::array<float *, 4> items{&values[0], &values[1], &values[2], &values[3]};
  // The status is dropped, so tests observe an end of file only through report_of.
  recio::read_free(unit, items, recio::AtEndOfFile::end_the_run);
  return values;
}

int read_pair(int unit, float &first, float &second) {
  const std::array<float *, 2> items{&first, &second};
  return recio::read_free(unit, items, recio::AtEndOfFile::return_status);
}

std::string repeated(const std::string &text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

std::string shown(const std::string &bytes) {
  constexpr std::size_t longest = 60;
  // Input of up to 60 bytes is shown whole. For 2000 bytes, the first 60 are shown, followed by "
  // ... (2000 bytes)".
  if (bytes.size() <= longest) {
    return ::testing::PrintToString(bytes);
  }
  return ::testing::PrintToString(bytes.substr(0, longest)) + " ... (" +
         std::to_string(bytes.size()) + " bytes)";
}

std::string read_report_head(int number, const std::string &unit_name) {
  return test_support::unit_report_head("F" + std::to_string(number), "READ", unit_name);
}

void Terminal::type(const std::string &bytes) const {
  (void)!::write(pty_.master(), bytes.data(), bytes.size());
}

std::string Terminal::shown() const {
  std::string text;
  pollfd ready{pty_.master(), POLLIN, 0};
  // Stops after 100 ms pass with no byte arriving, so only output written before that pause is
  // returned.
  while (::poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN) != 0) {
    char chunk[256];
    const ssize_t got = ::read(pty_.master(), chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

void InputTest::TearDown() {
  recio_test::RecioTest::TearDown();
  for (const int fd : {input_, output_}) {
    // A descriptor still at -1 was never connected and is skipped.
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void InputTest::console_reads(const std::string &bytes) {
  console_reads_from(recio_test::input_from(bytes));
}

void InputTest::console_reads_from(int fd) {
  input_ = fd;
  // Console output goes to an empty file that console_output reads back.
  output_ = recio_test::input_from("");
  recio::connect_console(input_, output_);
}

void InputTest::console_is(const Terminal &terminal) {
  recio::connect_console(terminal.device(), terminal.device());
}

std::string InputTest::data_file_holds(const std::string &bytes) {
  // Every call writes the same data.txt path and connects unit 15 to it read-only.
  const std::string path = dir_.file("data.txt");
  recio_test::write_file(path, bytes);
  recio_test::connect_file_unit(15, path, path, O_RDONLY);
  return path;
}

std::string InputTest::console_output() const { return recio_test::read_whole(output_); }

} // namespace input_test
