/*
 * Draws a single self-overwriting status line on standard error while a long input is read. update
 * draws nothing unless standard error was a terminal at construction, a second has passed since
 * then, and 200 ms have passed since the last draw. Each draw returns to the line start with a
 * carriage return and clears the rest of the line with ESC[K. erase clears the line only if
 * something was drawn, and the destructor calls it.
 */
#include "cli/progress.hpp"

#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

constexpr auto quiet_time = std::chrono::seconds(1);
constexpr auto redraw_interval = std::chrono::milliseconds(200);

} // namespace

Progress::Progress()
    : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { erase(); }

void Progress::update(const std::string &name, std::uint64_t done, std::uint64_t total,
                      std::uint64_t records) {
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // last_ starts equal to start_, so the first draw comes after one second at the earliest.
  if (now - start_ < quiet_time || now - last_ < redraw_interval) {
    return;
  }
  last_ = now;
  shown_ = true;
  // The share is done*100/total, rounded down. For example, 512 of 2048 bytes shows " 25%". A
  // total of 0 shows the record count alone.
  if (total > 0) {
    std::fprintf(stderr, "\rsmrpower: %s: %3u%% (%llu records)\x1b[K", name.c_str(),
                 static_cast<unsigned>(done * 100 / total),
                 static_cast<unsigned long long>(records));
  } else {
    std::fprintf(stderr, "\rsmrpower: %s: %llu records\x1b[K", name.c_str(),
                 static_cast<unsigned long long>(records));
  }
  std::fflush(stderr);
}

void Progress::erase() {
  if (shown_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }
}

} // namespace cli
