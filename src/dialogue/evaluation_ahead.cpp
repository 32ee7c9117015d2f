#include "dialogue/evaluation_ahead.hpp"

#include "numbers/free_format_number.hpp"
#include "recio/regular_file_handle.hpp"
#include "stats/evaluate_record.hpp"
#include "system/calls.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pthread.h>
#include <signal.h>
#include <string_view>
#include <unistd.h>

namespace dialogue {
namespace {

// Lines evaluated ahead of the main thread at most.
constexpr std::uint64_t ring_size = 1024;
// The main thread wakes a second thread waiting for room every this many lines.
constexpr std::uint64_t wake_interval = ring_size / 4;
// A record whose inputs were read a few lines later than counted (a record spread over lines,
// blank lines) is still found this far on.
constexpr std::uint64_t lines_searched = 4;
constexpr std::size_t read_size = 65536;
// Longer lines are passed over (not evaluated ahead).
constexpr std::size_t longest_line = 512;

struct Slot {
  bool usable = false;
  stats::StudyRecord record{};
};

struct Run {
  int handle = -1;
  float zalpha = 0.0F;
  float smr_theor = 0.0F;
};

// Shared by the two threads. The ring slot of line n is n % ring_size; the second thread
// writes a line's slot only while n < consumed + ring_size, and publishes it by produced.
std::array<Slot, ring_size> ring;
std::atomic<std::uint64_t> produced{0}; // lines whose slots are written
std::atomic<std::uint64_t> consumed{0}; // the main thread is past these lines
std::atomic<std::uint32_t> wake{0};     // bumped to wake a second thread waiting for room
std::atomic<std::uint32_t> starts{0};   // bumped to start a run
std::atomic<std::uint32_t> running{0};  // 1 from a run's start until the second thread is done
std::atomic<bool> stop_requested{false};
Run current_run;

// The main thread's own.
bool thread_started = false;
bool active = false;
std::uint64_t next_line = 0; // the line the next record is expected on

// Inputs for which evaluate_record cannot fault: counts below 2^20, a positive E of at least
// 1e-6, a theoretical SMR from 0 to 1e12 and a zalpha within 1e6. (Should a fault happen
// anyway, the second thread discards it and the record is evaluated by the main thread.)
bool inside_faultless_range(const stats::StudyRecord &record) {
  return std::isfinite(record.zalpha) && std::fabs(record.zalpha) <= 1e6F &&
         record.smr_theor >= 0.0F && record.smr_theor <= 1e12F && record.observed >= 0.0F &&
         record.observed <= 1048576.0F && record.expected >= 1e-6F && record.expected <= 1048576.0F;
}

// The first plain number of the text from `position` on, after blanks and at most one comma.
bool take_number(std::string_view line, std::size_t &position, float &value, bool after_value) {
  const auto skip_blanks = [&] {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) {
      ++position;
    }
  };
  skip_blanks();
  if (after_value && position < line.size() && line[position] == ',') {
    ++position;
    skip_blanks();
  }
  const std::size_t start = position;
  while (position < line.size() && line[position] != ' ' && line[position] != '\t' &&
         line[position] != ',' && line[position] != '/' && line[position] != '*') {
    ++position;
  }
  if (position == start || (position < line.size() && line[position] == '*')) {
    return false; // no value, or a repeat count
  }
  const numbers::ConvertedNumber number =
      numbers::convert_free_format_real(line.substr(start, position - start));
  value = number.value;
  return number.status == numbers::NumberStatus::ok;
}

void evaluate_line(std::string_view line, Slot &slot) {
  slot.usable = false;
  slot.record.zalpha = current_run.zalpha;
  slot.record.smr_theor = current_run.smr_theor;
  std::size_t position = 0;
  if (!take_number(line, position, slot.record.observed, false) ||
      !take_number(line, position, slot.record.expected, true) ||
      !inside_faultless_range(slot.record)) {
    return;
  }
  // A fault is discarded here: the main thread evaluates the record again and reports it.
  slot.usable = !stats::evaluate_record(slot.record).has_value();
}

// Waits until line n has room in the ring; false when the run is to stop.
bool wait_for_room(std::uint64_t line) {
  for (;;) {
    if (stop_requested.load(std::memory_order_acquire)) {
      return false;
    }
    const std::uint32_t ticket = wake.load(std::memory_order_acquire);
    if (line < consumed.load(std::memory_order_acquire) + ring_size) {
      return true;
    }
    wake.wait(ticket, std::memory_order_acquire);
  }
}

// Publishes one line, passed over (not evaluated) when it is too long to hold; false when the
// run is to stop.
bool publish_line(std::string_view line, bool passed_over, std::uint64_t number) {
  if (!wait_for_room(number)) {
    return false;
  }
  Slot &slot = ring[number % ring_size];
  if (passed_over || number < consumed.load(std::memory_order_acquire)) {
    slot.usable = false; // the main thread is past it already
  } else {
    evaluate_line(line, slot);
  }
  produced.store(number + 1, std::memory_order_release);
  return true;
}

std::array<char, read_size + longest_line> file_bytes;

// Reads the file from its start and publishes its lines. Lines end at LF, at CR LF, or at a
// lone CR, as the data file's reads end them; the last may have no end.
void read_ahead() {
  std::uint64_t line_number = 0;
  std::size_t held = 0;  // bytes of an unfinished line at the front of file_bytes
  bool too_long = false; // the unfinished line outgrew longest_line and was dropped
  std::int64_t offset = 0;
  for (;;) {
    const ssize_t count =
        sys::calls().read_at(current_run.handle, file_bytes.data() + held, read_size, offset);
    if (count <= 0) {
      if (held > 0 || too_long) {
        publish_line(std::string_view(file_bytes.data(), held), too_long, line_number);
      }
      return;
    }
    offset += count;
    const std::size_t filled = held + static_cast<std::size_t>(count);
    std::size_t begin = 0;
    for (std::size_t index = 0; index < filled; ++index) {
      const char c = file_bytes[index];
      if (c != '\n' && c != '\r') {
        continue;
      }
      if (c == '\r' && index + 1 == filled) {
        break; // whether an LF follows is known with the next bytes
      }
      const std::string_view line(file_bytes.data() + begin, index - begin);
      if (!publish_line(line, too_long, line_number++)) {
        return;
      }
      too_long = false;
      if (c == '\r' && file_bytes[index + 1] == '\n') {
        ++index;
      }
      begin = index + 1;
    }
    held = filled - begin;
    if (held > longest_line) {
      too_long = true;
      held = 0;
    }
    std::copy_n(file_bytes.begin() + static_cast<std::ptrdiff_t>(begin), held, file_bytes.begin());
  }
}

void *second_thread(void *) {
  std::uint32_t seen = 0;
  for (;;) {
    starts.wait(seen, std::memory_order_acquire);
    seen = starts.load(std::memory_order_acquire);
    read_ahead();
    running.store(0, std::memory_order_release);
    running.notify_all();
  }
  return nullptr;
}

// The second thread takes no signals: they keep going to the main thread, as before.
bool start_second_thread() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread{};
  const bool started = pthread_create(&thread, nullptr, second_thread, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started) {
    pthread_detach(thread);
  }
  return started;
}

// A run that ends by a report ends through std::exit, whose handlers close the data file
// (recio::end_of_run, registered when the run started). Exit handlers run in the reverse order
// of their registration, so this one, registered later, stops the reading ahead first: the
// second thread never reads a descriptor being closed.
void stop_before_the_files_close() { std::atexit(&stop_evaluating_ahead); }

bool same_inputs(const stats::StudyRecord &a, const stats::StudyRecord &b) {
  return std::bit_cast<std::uint32_t>(a.zalpha) == std::bit_cast<std::uint32_t>(b.zalpha) &&
         std::bit_cast<std::uint32_t>(a.smr_theor) == std::bit_cast<std::uint32_t>(b.smr_theor) &&
         std::bit_cast<std::uint32_t>(a.observed) == std::bit_cast<std::uint32_t>(b.observed) &&
         std::bit_cast<std::uint32_t>(a.expected) == std::bit_cast<std::uint32_t>(b.expected);
}

void move_past(std::uint64_t line) {
  next_line = line + 1;
  consumed.store(next_line, std::memory_order_release);
  if (next_line % wake_interval == 0) {
    wake.fetch_add(1, std::memory_order_release);
    wake.notify_all();
  }
}

} // namespace

void start_evaluating_ahead(int unit, const stats::StudyRecord &record) {
  stop_evaluating_ahead();
  const int handle = recio::regular_file_handle(unit);
  if (handle < 0) {
    return;
  }
  if (!thread_started) {
    thread_started = start_second_thread();
    if (!thread_started) {
      return;
    }
    stop_before_the_files_close();
  }
  current_run = Run{handle, record.zalpha, record.smr_theor};
  produced.store(0, std::memory_order_relaxed);
  consumed.store(0, std::memory_order_relaxed);
  stop_requested.store(false, std::memory_order_relaxed);
  next_line = 0;
  running.store(1, std::memory_order_relaxed);
  starts.fetch_add(1, std::memory_order_release);
  starts.notify_all();
  active = true;
}

void stop_evaluating_ahead() {
  if (!active) {
    return;
  }
  stop_requested.store(true, std::memory_order_release);
  wake.fetch_add(1, std::memory_order_release);
  wake.notify_all();
  while (running.load(std::memory_order_acquire) != 0) {
    running.wait(1, std::memory_order_acquire);
  }
  active = false;
}

std::optional<stats::Fault> evaluate_record_read(stats::StudyRecord &record) {
  if (active) {
    const std::uint64_t ready = produced.load(std::memory_order_acquire);
    for (std::uint64_t line = next_line; line < next_line + lines_searched && line < ready;
         ++line) {
      const Slot &slot = ring[line % ring_size];
      if (slot.usable && same_inputs(slot.record, record)) {
        record = slot.record;
        move_past(line);
        return std::nullopt;
      }
    }
    move_past(next_line);
  }
  return stats::evaluate_record(record);
}

} // namespace dialogue
