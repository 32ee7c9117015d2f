/*
 * Opens a pseudo-terminal pair sized 50 rows by 132 columns and sets the slave side's terminal
 * settings to the mode asked for. The object owns both descriptors and closes them on destruction;
 * the slave can be closed earlier through close_slave.
 */
#include "support/pseudo_terminal.hpp"

#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace test_support {
namespace {

// Starts from the slave's current settings, so cooked changes nothing.
void set_mode(int slave, TerminalMode mode) {
  termios settings{};
  ::tcgetattr(slave, &settings);
  switch (mode) {
  case TerminalMode::cooked:
    break;
  case TerminalMode::lines_without_echo:
    // ICANON is set so input still arrives in lines; clearing ISIG stops typed control keys
    // raising signals.
    settings.c_lflag |= ICANON;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    break;
  case TerminalMode::without_echo:
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    break;
  case TerminalMode::raw:
    ::cfmakeraw(&settings);
    break;
  }
  ::tcsetattr(slave, TCSANOW, &settings);
}

} // namespace

PseudoTerminal::PseudoTerminal(TerminalMode mode) {
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 132;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  set_mode(slave_, mode);
}

PseudoTerminal::~PseudoTerminal() {
  close_slave();
  ::close(master_);
}

void PseudoTerminal::close_slave() {
  if (slave_ >= 0) {
    ::close(slave_);
    // Marked -1 so a second call and the destructor do not close it again.
    slave_ = -1;
  }
}

} // namespace test_support
