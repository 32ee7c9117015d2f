#include "cli/files/progress.hpp"

#include "cli/tables/errors/error_line.hpp"
#include "system/calls.hpp"

#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

constexpr auto quiet_time = std::chrono::seconds(1);
constexpr auto redraw_interval = std::chrono::milliseconds(200);

unsigned percent(std::uint64_t done, std::uint64_t total) {
  return static_cast<unsigned>(done * 100 / total);
}

} // namespace

Progress::Progress()
    : enabled_(sys::calls().is_terminal(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

Progress::~Progress() { erase(); }

// Whether to draw now: a second into the run, and not again within the redraw interval.
bool Progress::due() {
  if (!enabled_) {
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < quiet_time || now - last_ < redraw_interval) {
    return false;
  }
  last_ = now;
  shown_ = true;
  return true;
}

void Progress::update(const std::string &name, std::uint64_t done, std::uint64_t total,
                      std::uint64_t records) {
  // A file name may hold any byte but NUL and '/': shown as the error lines show it, so that
  // it cannot command the terminal.
  if (name != last_name_) {
    last_name_ = name;
    name_ = with_control_bytes_shown(name);
  }
  done_ = done;
  total_ = total;
  update_records(records);
}

void Progress::update_records(std::uint64_t records) {
  records_ = records;
  if (due()) {
    show_input();
  }
}

void Progress::show_input() {
  if (total_ > 0) {
    std::fprintf(stderr, "\rsmrpower: %s: %3u%% (%llu records)\x1b[K", name_.c_str(),
                 percent(done_, total_), static_cast<unsigned long long>(records_));
  } else {
    std::fprintf(stderr, "\rsmrpower: %s: %llu records\x1b[K", name_.c_str(),
                 static_cast<unsigned long long>(records_));
  }
  std::fflush(stderr);
}

void Progress::update_steps(const std::string &what, std::uint64_t done, std::uint64_t total) {
  if (total > 0 && due()) {
    std::fprintf(stderr, "\rsmrpower: %s: %3u%%\x1b[K", what.c_str(), percent(done, total));
    std::fflush(stderr);
  }
}

void Progress::erase() {
  if (shown_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }
}

} // namespace cli
