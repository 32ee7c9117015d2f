/*
 * Gives output tests places to catch console bytes: unnamed temporary files, a console wired to
 * them, and a console wired to a pseudo-terminal whose master side is drained. Also builds
 * expected WRITE report texts.
 */
#include "output_test_support.hpp"

#include "recio/units/console.hpp"
#include "support/report_texts.hpp"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace recio_test {

ScratchFd::ScratchFd() {
  char name[] = "/tmp/recio-output-XXXXXX";
  fd_ = ::mkstemp(name);
  if (fd_ < 0) {
    throw std::runtime_error("no temporary file");
  }
  ::unlink(name);
}

ScratchFd::~ScratchFd() { ::close(fd_); }

std::string ScratchFd::text() const { return read_whole(fd_); }

RedirectedConsole::RedirectedConsole() { recio::connect_console(input_.fd(), output_.fd()); }

// Raw: bytes pass unchanged, with no CR LF translation and no echo.
TerminalConsole::TerminalConsole() { recio::connect_console(pty_.slave(), pty_.slave()); }

// Waits up to 2 seconds for the first bytes, then 100 ms for each further chunk. It returns what
// it has gathered on a timeout, an error or end of file.
std::string TerminalConsole::take_text() {
  std::string result;
  std::array<char, 4096> chunk{};
  int wait_ms = 2000;
  for (;;) {
    pollfd ready{pty_.master(), POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0 || (ready.revents & POLLIN) == 0) {
      return result;
    }
    const ssize_t got = ::read(pty_.master(), chunk.data(), chunk.size());
    if (got <= 0) {
      return result;
    }
    result.append(chunk.data(), static_cast<std::size_t>(got));
    wait_ms = 100;
  }
}

std::string report_text(std::string_view number, std::string_view unit_name,
                        std::string_view message) {
  return test_support::unit_report(std::string(number), "WRITE", std::string(unit_name),
                                   std::string(message));
}

} // namespace recio_test
