// The look-ahead scan of a data file: which lines it hands over and with what values (the very
// values the unit's own reads take), that it leaves the unit's reads alone, that it waits for
// room, and that the end of the run stops it. Every wait of these tests ends by a deadline.
#include "input_test_support.hpp"

#include "recio/input/look_ahead_scan.hpp"
#include "recio/input/read_free.hpp"
#include "recio/run/end_of_run.hpp"

#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace input_test;
using namespace std::chrono_literals;

constexpr auto deadline = 10s;
constexpr std::uint64_t wide_window = 1U << 20;

struct Handed {
  std::uint64_t line;
  float first;
  float second;
};

bool operator==(const Handed &a, const Handed &b) {
  return a.line == b.line &&
         std::bit_cast<std::uint32_t>(a.first) == std::bit_cast<std::uint32_t>(b.first) &&
         std::bit_cast<std::uint32_t>(a.second) == std::bit_cast<std::uint32_t>(b.second);
}

void PrintTo(const Handed &h, std::ostream *os) {
  *os << "{" << h.line << ", " << h.first << ", " << h.second << "}";
}

// What the scan hands over, as the consumer is told of it on the scan's thread.
class Collector {
public:
  recio::LeadingValuesConsumer consumer() {
    return [this](const recio::LeadingValues &values) {
      const std::lock_guard lock(mutex_);
      handed_.push_back({values.line, values.first, values.second});
      changed_.notify_all();
    };
  }

  // Waits until the line is handed over; false when the deadline passes first.
  bool wait_for_line(std::uint64_t line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline,
                             [&] { return !handed_.empty() && handed_.back().line >= line; });
  }

  std::vector<Handed> handed() {
    const std::lock_guard lock(mutex_);
    return handed_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Handed> handed_;
};

// Runs the step (which joins the scan's thread) by the deadline. One that does not finish fails
// the test and ends the suite, whose threads could no longer be joined.
void finishes_by_deadline(const std::function<void()> &step) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    step();
    done.set_value();
  });
  if (finished.wait_for(deadline) != std::future_status::ready) {
    ADD_FAILURE() << "the scan did not stop by the deadline";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  runner.join();
}

class LookAheadScanTest : public InputTest {
protected:
  std::unique_ptr<recio::LookAheadScan> start_scan(std::uint64_t window = wide_window) {
    return recio::LookAheadScan::start(15, window, collector_.consumer());
  }

  // Everything handed over before the file's last line, which must be the sentinel line.
  std::vector<Handed> handed_up_to(std::unique_ptr<recio::LookAheadScan> &scan,
                                   std::uint64_t last_line) {
    EXPECT_TRUE(collector_.wait_for_line(last_line)) << "line " << last_line << " never came";
    finishes_by_deadline([&] { scan->stop(); });
    return collector_.handed();
  }

  Collector collector_;
};

struct ScanCase {
  std::string lines;                 // followed by the sentinel line "7 7" without its end
  std::uint64_t sentinel_line;       // the sentinel's line number
  std::vector<Handed> handed_before; // what comes before the sentinel
};

void PrintTo(const ScanCase &c, std::ostream *os) { *os << shown(c.lines); }

class LookAheadScanLines : public LookAheadScanTest,
                           public ::testing::WithParamInterface<ScanCase> {};

TEST_P(LookAheadScanLines, HandsTheFirstTwoValuesOfPlainLines) {
  data_file_holds(GetParam().lines + "7 7");
  auto scan = start_scan();
  ASSERT_NE(scan, nullptr);
  std::vector<Handed> expected = GetParam().handed_before;
  expected.push_back({GetParam().sentinel_line, 7, 7});
  EXPECT_EQ(handed_up_to(scan, GetParam().sentinel_line), expected);
}

INSTANTIATE_TEST_SUITE_P(
    LookAheadScan, LookAheadScanLines,
    ::testing::Values(
        // Each kind of line end, as the unit's reads end lines.
        ScanCase{"12 8.4\n3 5\r\n60 40\r", 3, {{0, 12, 8.4F}, {1, 3, 5}, {2, 60, 40}}},
        ScanCase{"10 5\r\r\n\r\n3 5\r", 4, {{0, 10, 5}, {3, 3, 5}}},
        // Separators: blanks, tabs, commas, a comma after blanks; values past the second.
        ScanCase{"9,3\n9 , 3\n \t1.5e2\t2 \n5 6 7 x'y\n" + std::string(600, ' ') + "12 3.5\n",
                 5,
                 {{0, 9, 3}, {1, 9, 3}, {2, 150, 2}, {3, 5, 6}, {4, 12, 3.5F}}},
        // Passed over: fewer than two values, a null value, a slash, a repeat count.
        ScanCase{"\n12\n12 \t\n,8.4 3\n3,,4\n8/ 9\n8 9/\n2*7.5 3\n3 2*7.5\n1 2\n", 10, {{9, 1, 2}}},
        // Passed over: values that a read would report (text, a string, out of range, longer
        // than any number), and Ctrl-Z, an ordinary character in a file.
        ScanCase{"5 x\n'a' 3\n3 (1,2)\n1e999 3\n3 1e39\n" + std::string(600, '1') +
                     " 3\n\x1a\n4 4\n",
                 8,
                 {{7, 4, 4}}}));

// Lines of different widths over many blocks, with every kind of line end, so that values and
// line ends straddle the blocks: the scan hands over, line for line, the very values that the
// unit's own reads take, while those reads go on beside it.
TEST_F(LookAheadScanTest, SameValuesAsTheUnitsReads) {
  const std::array<const char *, 3> line_ends{"\r\n", "\n", "\r"};
  std::string contents;
  constexpr std::uint64_t lines = 3000;
  for (std::uint64_t i = 0; i < lines; ++i) {
    contents += std::to_string(i * 7919 % 100003) + "." + std::to_string(i % 97) + "e-" +
                std::to_string(i % 5) + std::string(i % 11, ' ') + " 0." +
                std::to_string(i * 104729 % 1000003) + line_ends[i % 3];
  }
  data_file_holds(contents);
  auto scan = start_scan();
  ASSERT_NE(scan, nullptr);
  std::vector<Handed> read;
  for (std::uint64_t line = 0; line < lines; ++line) {
    Handed pair{line, kept, kept};
    ASSERT_EQ(read_pair(15, pair.first, pair.second), recio::read_complete_status);
    read.push_back(pair);
  }
  float first = kept;
  float second = kept;
  EXPECT_EQ(read_pair(15, first, second), recio::end_of_file_status);
  EXPECT_EQ(handed_up_to(scan, lines - 1), read);
}

// The scan hands a line only while it is fewer than `window` lines past those released.
TEST_F(LookAheadScanTest, WaitsForRoom) {
  constexpr std::uint64_t window = 8;
  constexpr std::uint64_t lines = 40;
  data_file_holds(repeated("1 2\n", lines));
  std::atomic<std::uint64_t> released{0};
  std::atomic<bool> beyond_window{false};
  auto scan = recio::LookAheadScan::start(15, window, [&](const recio::LeadingValues &values) {
    if (values.line >= released.load() + window) {
      beyond_window = true;
    }
    collector_.consumer()(values);
  });
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(collector_.wait_for_line(window - 1));
  for (std::uint64_t line = 1; line <= lines; ++line) {
    released = line; // before the scan can know of it
    scan->release_lines_before(line);
  }
  EXPECT_EQ(handed_up_to(scan, lines - 1).size(), lines);
  EXPECT_FALSE(beyond_window);
}

// A scan waiting for room is stopped by the end of the run, before the files are closed.
TEST_F(LookAheadScanTest, EndOfRunStopsAScan) {
  data_file_holds(repeated("1 2\n", 10));
  auto scan = start_scan(1);
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(collector_.wait_for_line(0));
  finishes_by_deadline([] { recio::end_of_run(); });
  EXPECT_TRUE(scan->stopped());
  EXPECT_EQ(collector_.handed().size(), 1U);
}

// Only a regular file is scanned: not a pipe, the console, a unit on the console device or a
// unit that is not connected.
TEST_F(LookAheadScanTest, OnlyARegularFileIsScanned) {
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe(pipe_ends.data()), 0);
  recio::UnitRecord *piped = recio::claim_unit(16);
  ASSERT_NE(piped, nullptr);
  piped->handle = pipe_ends[0];
  data_file_holds("1 2\n");
  recio::find_unit(15)->is_console_device = true;
  for (const int unit : {16, 15, recio::console_unit_number, 17}) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(recio::LookAheadScan::start(unit, wide_window, collector_.consumer()), nullptr);
  }
  ::close(pipe_ends[1]);
}

} // namespace
