#include "recio/run/end_of_run.hpp"

#include "recio/input/look_ahead_scan.hpp"
#include "recio/run/interrupts.hpp"
#include "recio/run/runtime_error.hpp"
#include "recio/units/console.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"
#include "system/calls.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace recio {
namespace {

// A standard handle that is closed at start-up gets the null device opened the wrong way round,
// so that its use fails as a closed handle's would (and is reported), and no file that the run
// opens later takes its number and receives the console's bytes.
void occupy_closed_standard_handles() {
  constexpr std::array handles{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  for (const int handle : handles) {
    if (sys::calls().check_open(handle) == -1 && errno == EBADF) {
      const int opened =
          sys::calls().open(sys::null_device, handle == STDIN_FILENO ? O_WRONLY : O_RDONLY, 0);
      if (opened >= 0 && opened != handle) {
        sys::calls().duplicate(opened, handle);
        sys::calls().close(opened);
      }
    }
  }
}

} // namespace

void runtime_startup() {
  occupy_closed_standard_handles();
  connect_console(STDIN_FILENO, STDOUT_FILENO);
  if (sys::calls().is_terminal(STDOUT_FILENO) != 1) {
    hold_console_output();
  }
  set_before_report_step(&hand_over_console_output_before_report);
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
  stop_look_ahead_scans(); // no scan reads a file that is being closed
  bool closed_every_unit = true;
  for_each_connected_unit([&closed_every_unit](int, UnitRecord &unit) {
    closed_every_unit = close_unit_at_end_of_run(unit);
    return closed_every_unit;
  });
  if (closed_every_unit) {
    write_owed_line_end();
  }
  hand_over_console_output();
  running = false;
}

} // namespace recio
