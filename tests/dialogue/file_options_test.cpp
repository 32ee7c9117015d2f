// The file options driven in process: the results file's header and rows, the data file's
// pairs and its end, and the answers that choose them.
#include "dialogue/file_options.hpp"

#include "dialogue/state.hpp"
#include "recio/units/console.hpp"
#include "support/recio_test_support.hpp"

#include <string>
#include <unistd.h>

namespace {

using recio_test::read_file;
using recio_test::TempDir;
using recio_test::write_file;

class FileOptions : public recio_test::RecioTest {
protected:
  // The console reads these lines and writes to a scratch file.
  void console_reads(const std::string &lines) {
    input_ = recio_test::input_from(lines);
    output_ = recio_test::input_from("");
    recio::connect_console(input_, output_);
  }
  void TearDown() override {
    RecioTest::TearDown();
    ::close(input_);
    ::close(output_);
  }

  TempDir dir_;
  dialogue::DialogueState state_{};
  int input_ = -1;
  int output_ = -1;
};

TEST(Answers, OnlyALowerOrUpperYIsYes) {
  EXPECT_TRUE(dialogue::answered_yes('y'));
  EXPECT_TRUE(dialogue::answered_yes('Y'));
  for (const char answer : {'n', 'N', ' ', '\0', 'j', 'o'}) {
    EXPECT_FALSE(dialogue::answered_yes(answer)) << answer;
  }
}

TEST_F(FileOptions, ResultsFileGetsItsHeaderAndOneRowPerRecord) {
  const std::string path = dir_.file("out.txt");
  console_reads(path + "\n");
  state_.results_answer = 'y';
  dialogue::open_results_file(state_);
  state_.record = {1.64F, 2.0F, 10.0F, 5.0F, 2.0F, 0.96F, 3.678F, 0.0318F, 0.2124F, 0.5841F};
  dialogue::write_results_row(state_);
  dialogue::close_files(state_);
  EXPECT_EQ(read_file(path),
            "ZALPHA    SMR(theor) Power    Observed values\r\n"
            "                               O      E      SMR    95%CI         p\r\n"
            "\r\n"
            "  1.64      2.00     .5841     10.00   5.00   2.00    .96-  3.68  .0318\r\n");
}

TEST_F(FileOptions, DataFileGivesPairsUntilItsEnd) {
  const std::string path = dir_.file("data.txt");
  write_file(path, "10 5\n3 5\n");
  console_reads(path + "\n1.64 2\n");
  state_.data_answer = 'y';
  dialogue::open_data_file(state_);
  EXPECT_EQ(state_.reading_data_file, 1);
  EXPECT_EQ(state_.record.zalpha, 1.64F);
  EXPECT_EQ(state_.record.smr_theor, 2.0F);
  ASSERT_TRUE(dialogue::read_data_pair(state_));
  EXPECT_EQ(state_.record.observed, 10.0F);
  ASSERT_TRUE(dialogue::read_data_pair(state_));
  EXPECT_EQ(state_.record.observed, 3.0F);
  EXPECT_FALSE(dialogue::read_data_pair(state_));
  EXPECT_EQ(state_.record.expected, 5.0F); // the end of the file leaves the pair as it was
  dialogue::close_files(state_);
  EXPECT_EQ(read_file(path), "10 5\n3 5\n");
}

} // namespace
