#include "dialogue/evaluation_ahead.hpp"

#include "recio/input/look_ahead_scan.hpp"
#include "stats/evaluate_record.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dialogue {
namespace {

// Lines evaluated ahead of the main thread at most.
constexpr std::uint64_t ring_size = 1024;
// A record whose inputs were read a few lines later than counted (a record spread over lines,
// blank lines) is still found this far on.
constexpr std::uint64_t lines_searched = 4;
// The line of a slot that holds no evaluation.
constexpr std::uint64_t no_line = std::numeric_limits<std::uint64_t>::max();

// Inputs for which evaluate_record cannot fault: counts below 2^20, a positive E of at least
// 1e-6, a theoretical SMR from 0 to 1e12 and a zalpha within 1e6. (Should a fault happen
// anyway, the second thread discards it and the record is evaluated by the main thread.)
bool inside_faultless_range(const stats::StudyRecord &record) {
  return std::isfinite(record.zalpha) && std::fabs(record.zalpha) <= 1e6F &&
         record.smr_theor >= 0.0F && record.smr_theor <= 1e12F && record.observed >= 0.0F &&
         record.observed <= 1048576.0F && record.expected >= 1e-6F && record.expected <= 1048576.0F;
}

bool same_inputs(const stats::StudyRecord &a, const stats::StudyRecord &b) {
  return std::bit_cast<std::uint32_t>(a.zalpha) == std::bit_cast<std::uint32_t>(b.zalpha) &&
         std::bit_cast<std::uint32_t>(a.smr_theor) == std::bit_cast<std::uint32_t>(b.smr_theor) &&
         std::bit_cast<std::uint32_t>(a.observed) == std::bit_cast<std::uint32_t>(b.observed) &&
         std::bit_cast<std::uint32_t>(a.expected) == std::bit_cast<std::uint32_t>(b.expected);
}

// One evaluation, with the line its O and E were read from.
struct Slot {
  std::uint64_t line = no_line;
  stats::StudyRecord record{};
};

} // namespace

// The evaluations of one run. The slot of line n is n % ring_size; the scan's thread writes a
// line's slot only while n < consumed + ring_size (the scan waits for room until then) and
// publishes it by `produced`; the main thread reads only slots of lines from `consumed` on.
class EvaluationAhead::Pool {
public:
  Pool(int unit, const stats::StudyRecord &record)
      : zalpha_(record.zalpha), smr_theor_(record.smr_theor),
        scan_(recio::LookAheadScan::start(
            unit, ring_size, [this](const recio::LeadingValues &values) { store(values); })) {}

  // False when the file cannot be scanned (not a regular file): nothing is evaluated ahead.
  bool scanning() const { return scan_ != nullptr; }

  // On the main thread: the stored results of these inputs, if found on the next few lines.
  bool take(stats::StudyRecord &record) {
    const std::uint64_t ready = produced_.load(std::memory_order_acquire);
    for (std::uint64_t line = next_line_; line < next_line_ + lines_searched && line < ready;
         ++line) {
      const Slot &slot = ring_[line % ring_size];
      if (slot.line == line && same_inputs(slot.record, record)) {
        record = slot.record;
        move_past(line);
        return true;
      }
    }
    move_past(next_line_);
    return false;
  }

private:
  // On the scan's thread. A line the main thread is past already is not evaluated; a fault is
  // discarded: the main thread evaluates the record again and reports it.
  void store(const recio::LeadingValues &values) {
    if (values.line >= consumed_.load(std::memory_order_acquire)) {
      stats::StudyRecord record{};
      record.zalpha = zalpha_;
      record.smr_theor = smr_theor_;
      record.observed = values.first;
      record.expected = values.second;
      if (inside_faultless_range(record) && !stats::evaluate_record(record).has_value()) {
        ring_[values.line % ring_size] = Slot{values.line, record};
      }
    }
    produced_.store(values.line + 1, std::memory_order_release);
  }

  void move_past(std::uint64_t line) {
    next_line_ = line + 1;
    consumed_.store(next_line_, std::memory_order_release);
    scan_->release_lines_before(next_line_);
  }

  std::array<Slot, ring_size> ring_{};
  std::atomic<std::uint64_t> produced_{0}; // lines whose slots are written
  std::atomic<std::uint64_t> consumed_{0}; // the main thread is past these lines
  std::uint64_t next_line_ = 0; // the main thread's: the line the next record is expected on
  float zalpha_;
  float smr_theor_;
  // Last, so that it is stopped before anything it writes goes away.
  std::unique_ptr<recio::LookAheadScan> scan_;
};

EvaluationAhead::EvaluationAhead() = default;

EvaluationAhead::~EvaluationAhead() { stop(); }

void EvaluationAhead::start(int unit, const stats::StudyRecord &record) {
  stop();
  pool_ = std::make_unique<Pool>(unit, record);
  if (!pool_->scanning()) {
    pool_.reset();
  }
}

void EvaluationAhead::stop() { pool_.reset(); }

std::optional<stats::Fault> EvaluationAhead::evaluate_record_read(stats::StudyRecord &record) {
  if (pool_ && pool_->take(record)) {
    return std::nullopt;
  }
  return stats::evaluate_record(record);
}

} // namespace dialogue
