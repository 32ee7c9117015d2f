#include "recio/input/look_ahead_scan.hpp"

#include "numbers/free_format_number.hpp"
#include "recio/input/free_format_values.hpp"
#include "recio/input/line_source.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"
#include "signals/interrupts.hpp"
#include "system/transfers.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace recio {
namespace {

// The scans not yet destroyed, newest first. Only the main thread touches the list.
LookAheadScan *running_scans = nullptr;

// The file's bytes from its start, by positioned reads: the unit's own position stays where
// its reads left it. The line source asks for a buffer's worth at a time; the file is read in
// larger pieces, for fewer system calls. A failed read ends the scan's input there.
class PositionedReads final : public ByteRequests {
public:
  explicit PositionedReads(int handle) : handle_(handle) {}

  std::size_t request(char *into, std::size_t size) override {
    if (next_ == held_ && !read_piece()) {
      return 0;
    }
    const std::size_t count = std::min(size, held_ - next_);
    std::copy_n(piece_.begin() + static_cast<std::ptrdiff_t>(next_), count, into);
    next_ += count;
    return count;
  }

private:
  bool read_piece() {
    const ssize_t got = sys::read_some_at(handle_, piece_.data(), piece_.size(), offset_);
    if (got < 0) {
      return false;
    }
    offset_ += got;
    held_ = static_cast<std::size_t>(got);
    next_ = 0;
    return got > 0;
  }

  int handle_;
  std::int64_t offset_ = 0;
  std::array<char, 65536> piece_{};
  std::size_t held_ = 0; // bytes of piece_ read
  std::size_t next_ = 0; // the first of them not yet handed over
};

// The handle of the unit's regular file, or -1.
int regular_file_of(int unit_number) {
  const UnitRecord *unit = find_unit(unit_number);
  if (unit == nullptr || unit->kind != UnitKind::text_file || unit->is_console_device ||
      unit->handle < 0 || !is_regular_file(unit->handle)) {
    return -1;
  }
  return unit->handle;
}

// A value of the line that a read would take as a plain number: not null, not repeated, not
// followed by a slash, and a number within the range of a 32-bit real.
std::optional<float> plain_value(const CollectedValue &collected, const FreeFormatState &state,
                                 const ValueText &value) {
  if (collected.outcome != Collected::value || value.length == 0 || value.after_repeat_count ||
      state.last_separator == Separator::slash) {
    return std::nullopt;
  }
  const numbers::ConvertedNumber number = numbers::convert_free_format_real(value.text());
  if (number.status != numbers::NumberStatus::ok) {
    return std::nullopt;
  }
  return number.value;
}

enum class LineRead { two_values, passed_over, end_of_input };

// Passes what is left of the line, unless the last value's line end passed it already. False
// if the input ends first.
bool pass_rest_of_line(LineSource &source, const FreeFormatState &state) {
  return state.line_consumed || source.finish_line();
}

// Reads the line's first two values into `values`, then passes the rest of the line. `value`
// is room for a value's text, kept from line to line.
LineRead read_leading_values(LineSource &source, ValueText &value, std::array<float, 2> &values) {
  FreeFormatState state;
  state.lines = ValueLines::current_line;
  for (std::size_t index = 0; index < values.size(); ++index) {
    const CollectedValue collected = collect_value(source, state, value);
    if (collected.outcome == Collected::end_of_input) {
      return LineRead::end_of_input;
    }
    const std::optional<float> number = plain_value(collected, state, value);
    const bool line_ended_early = state.line_consumed && index + 1 < values.size();
    if (!number || line_ended_early) {
      return pass_rest_of_line(source, state) ? LineRead::passed_over : LineRead::end_of_input;
    }
    values[index] = *number;
  }
  return pass_rest_of_line(source, state) ? LineRead::two_values : LineRead::end_of_input;
}

} // namespace

std::unique_ptr<LookAheadScan> LookAheadScan::start(int unit, std::uint64_t window,
                                                    LeadingValuesConsumer consumer) {
  const int handle = regular_file_of(unit);
  if (handle < 0) {
    return nullptr;
  }
  try {
    return std::unique_ptr<LookAheadScan>(new LookAheadScan(handle, window, std::move(consumer)));
  } catch (const std::system_error &) {
    return nullptr; // no thread to be had: the caller reads as it always has
  }
}

LookAheadScan::LookAheadScan(int handle, std::uint64_t window, LeadingValuesConsumer consumer)
    : handle_(handle), window_(window), wake_interval_(std::max<std::uint64_t>(window / 4, 1)),
      next_wake_(wake_interval_), consumer_(std::move(consumer)) {
  {
    const signals::ThreadsStartedWithoutSignals blocked;
    thread_ = std::thread([this] { scan_lines(); });
  }
  next_running_ = running_scans;
  running_scans = this;
}

LookAheadScan::~LookAheadScan() {
  stop();
  for (LookAheadScan **link = &running_scans; *link != nullptr; link = &(*link)->next_running_) {
    if (*link == this) {
      *link = next_running_;
      break;
    }
  }
}

void LookAheadScan::release_lines_before(std::uint64_t line) {
  released_.store(line, std::memory_order_release);
  // A scan waiting for room is woken once for every wake_interval_ lines released.
  if (line >= next_wake_) {
    next_wake_ = line + wake_interval_;
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
  }
}

void LookAheadScan::stop() {
  if (!thread_.joinable()) {
    return;
  }
  stop_requested_.store(true, std::memory_order_release);
  wake_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
  thread_.join();
}

bool LookAheadScan::wait_for_room(std::uint64_t line) {
  for (;;) {
    if (stop_requested_.load(std::memory_order_acquire)) {
      return false;
    }
    const std::uint32_t ticket = wake_.load(std::memory_order_acquire);
    if (line < released_.load(std::memory_order_acquire) + window_) {
      return true;
    }
    wake_.wait(ticket, std::memory_order_acquire);
  }
}

void LookAheadScan::scan_lines() {
  PositionedReads reads(handle_);
  UnitRecord lines;
  LineSource source(lines, reads);
  ValueText value;
  std::array<float, 2> values{};
  for (std::uint64_t line = 0; !stop_requested_.load(std::memory_order_relaxed); ++line) {
    const LineRead read = read_leading_values(source, value, values);
    if (read == LineRead::end_of_input) {
      return;
    }
    if (read == LineRead::two_values) {
      if (!wait_for_room(line)) {
        return;
      }
      consumer_(LeadingValues{line, values[0], values[1]});
    }
  }
}

void stop_look_ahead_scans() {
  for (LookAheadScan *scan = running_scans; scan != nullptr; scan = scan->next_running_) {
    scan->stop();
  }
}

} // namespace recio
