// A pseudo-terminal pair (50 rows, 132 columns) in the mode a test needs.
#pragma once

namespace test_support {

enum class TerminalMode {
  cooked,             // as a new terminal starts: line editing, echo, output processing
  without_echo,       // line editing, no echo, bytes written pass unchanged
  lines_without_echo, // as without_echo, and no signals from typed keys
  raw                 // no line editing, no echo, bytes pass unchanged both ways
};

class PseudoTerminal {
public:
  explicit PseudoTerminal(TerminalMode mode);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal &) = delete;
  PseudoTerminal &operator=(const PseudoTerminal &) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // Closes the slave side in this process, once a child holds it.
  void close_slave();

private:
  int master_ = -1;
  int slave_ = -1;
};

} // namespace test_support
