// Records of a data file are evaluated ahead on a second thread when the data file is a
// regular file, never when it is a pipe. The same data read both ways must give the same
// bytes: standard output, standard error, exit status and results file, whatever the lines
// hold (records spread over lines, repeats, extra values, long lines, values a fault comes
// from, each kind of line end).
#include "e2e/e2e_support.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace e2e {
namespace {

const std::string answers = "y\nresults.txt\ny\ndata.txt\n1.64 2\n";

struct Outcome {
  RunResult run;
  std::string results;
};

Outcome finished(const WorkDir &dir, RunResult run) {
  return {std::move(run), dir.exists("results.txt") ? dir.read("results.txt") : "(none)"};
}

Outcome run_with_regular_file(const std::string &data) {
  WorkDir dir;
  dir.write("data.txt", data);
  return finished(dir, run_piped(dir, answers));
}

// The data through a FIFO, written by a thread of the test once the program opens it.
Outcome run_with_pipe(const std::string &data) {
  WorkDir dir;
  const std::string fifo = dir.file("data.txt");
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo failed";
    return {};
  }
  std::thread writer = feed_fifo(fifo, data);
  RunResult run = run_piped(dir, answers);
  writer.join();
  return finished(dir, std::move(run));
}

std::string cohort_lines(int count, const std::string &line_end) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += std::to_string(i % 3001) + " " + std::to_string((i * 37) % 200000 / 100.0) + line_end;
  }
  return lines;
}

struct DataCase {
  const char *name;
  std::string data;
};

class EvaluationAhead : public ::testing::TestWithParam<DataCase> {};

TEST_P(EvaluationAhead, SameBytesAsTheDataThroughAPipe) {
  const Outcome from_file = run_with_regular_file(GetParam().data);
  const Outcome from_pipe = run_with_pipe(GetParam().data);
  EXPECT_EQ(from_file.run.exit_status, from_pipe.run.exit_status);
  EXPECT_EQ(from_file.run.err, from_pipe.run.err);
  EXPECT_EQ(from_file.run.out, from_pipe.run.out);
  EXPECT_EQ(from_file.results, from_pipe.results);
  EXPECT_NE(from_file.results, "(none)");
}

const std::string long_line = std::string(600, ' ') + "12 3.5\n";

INSTANTIATE_TEST_SUITE_P(
    DataFiles, EvaluationAhead,
    ::testing::Values(
        // Over three thousand lines: the ring of lines evaluated ahead is reused several times.
        DataCase{"many_lines", cohort_lines(3500, "\n")},
        DataCase{"cr_lf_lines", cohort_lines(1500, "\r\n")},
        DataCase{"lone_cr_lines", cohort_lines(1500, "\r")},
        DataCase{"no_final_line_end", "3 4.5\n7 2.25\n1500 1200"},
        // Records over two lines, blank lines, repeats, commas, extra values, slashes, a long
        // line, values outside the range evaluated ahead; and ordinary lines between them, whose
        // results must again come from the right line.
        DataCase{"mixed_lines", "3\n4.5\n12 6\n\n\n40 20\n2*7.5\n9,3\n5 6 7\n8 9 / note\n" +
                                    long_line + "2000000 1e-7\n0 1e-9\n" + cohort_lines(200, "\n") +
                                    "31\n\n17\n" + cohort_lines(200, "\r\n")},
        // Lines whose records keep a value of the record before them (a null value, a slash)
        // or take a repeated one, between ordinary lines.
        DataCase{"nulls_slashes_and_repeats", cohort_lines(100, "\n") +
                                                  ",3 4\n3,,4\n8/ 9\n8 9/\n2*7.5 3\n3 2*7.5\n" +
                                                  cohort_lines(100, "\n")},
        // A fault part way: E = 0 gives a division by zero after the records before it.
        DataCase{"fault_part_way", cohort_lines(600, "\n") + "5 0\n" + cohort_lines(50, "\n")},
        // Text where a number should be: the read's own report.
        DataCase{"bad_number", cohort_lines(300, "\n") + "5 x\n" + cohort_lines(10, "\n")}),
    [](const ::testing::TestParamInfo<DataCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace e2e
