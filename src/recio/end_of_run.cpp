#include "recio/end_of_run.hpp"

#include "recio/console.hpp"
#include "recio/interrupts.hpp"
#include "recio/runtime_error.hpp"
#include "recio/unit_table.hpp"
#include "recio/units.hpp"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace recio {

void runtime_startup() {
  connect_console(STDIN_FILENO, STDOUT_FILENO);
  // A write beyond the file-size limit then fails with EFBIG and is reported as a full disk,
  // instead of the signal ending the process with the buffered rows lost.
  std::signal(SIGXFSZ, SIG_IGN);
  install_interrupt_handlers();
  std::atexit(&end_of_run);
}

void stop_run() {
  write_owed_line_end();
  write_console_text("Stop - Program terminated.\r\n");
  exit_run(0);
}

void end_of_run() {
  // Closing writes its failures without ending the run, so nothing here can call back into
  // the exit path; the guard keeps it so should that ever change.
  static bool running = false;
  if (running) {
    return;
  }
  running = true;
  bool closed_every_unit = true;
  for_each_connected_unit([&closed_every_unit](int, UnitRecord &unit) {
    closed_every_unit = close_unit_at_end_of_run(unit);
    return closed_every_unit;
  });
  if (closed_every_unit) {
    write_owed_line_end();
  }
  running = false;
}

} // namespace recio
