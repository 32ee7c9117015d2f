// Whole runs under faults of the files and the console: names that cannot be opened as given,
// files that cannot be written, a data file that is a pipe, a results file that is the
// console's own file, unusual line ends and a program with few descriptors left. Each run
// shows the console bytes, the report on standard error, the exit status and every file left
// in the working directory.
#include "e2e_support.hpp"
#include "expected_text.hpp"
#include "support/report_texts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;
using namespace known;

// How the program is started besides its pipes.
enum class Start {
  on_pipes,
  output_to_log,       // standard output redirected to log.txt
  input_from_answers,  // standard input read from answers.txt
  as_ordinary_user,    // the superuser's writes ignore permissions
  one_descriptor_left, // every descriptor but one in use: enough to start and open one file
  data_on_descriptor_3 // a pipe on descriptor 3 holding "10 5\n3 5\n", as a shell's <(...) gives
};

struct FaultRun {
  std::string name{};
  Files before{};
  std::string input{};
  std::vector<std::string> args{};
  Start start = Start::on_pipes;
  int exit_status = 0;
  std::string out{};
  std::string err{};
  Files after{};
};

// Lets the test framework print a row by its name.
std::ostream &operator<<(std::ostream &os, const FaultRun &r) { return os << r.name; }

const std::string data_pipe_bytes = "10 5\n3 5\n";

// Runs in the child before the program starts; a failed open or dup2 ends the child with status
// 125, which no row expects.
void redirect(int fd, const char *name, int flags) {
  const int file = ::open(name, flags, 0644);
  if (file < 0 || ::dup2(file, fd) < 0) {
    ::_exit(125);
  }
  ::close(file);
}

// The limit of 16 allows descriptors 0 to 15; copies of standard error fill 3 to 14 (twelve of
// them) and 15 is closed, so exactly one descriptor is left for the program.
void use_every_descriptor_but_one() {
  constexpr rlim_t limit = 16;
  const rlimit lowered{limit, limit};
  // If the limit cannot be lowered the child ends with status 125 rather than running with
  // descriptors to spare.
  if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
    ::_exit(125);
  }
  for (int fd = STDERR_FILENO + 1; fd < static_cast<int>(limit) - 1; ++fd) {
    ::dup2(STDERR_FILENO, fd);
  }
  ::close(static_cast<int>(limit) - 1);
}

// Returns the step to run in the child before the program; on_pipes and any value outside the enum
// give an empty function, so nothing is done.
std::function<void()> before_start(const FaultRun &run, int data_pipe) {
  switch (run.start) {
  case Start::on_pipes:
    return {};
  case Start::output_to_log:
    return [] { redirect(STDOUT_FILENO, "log.txt", O_WRONLY | O_CREAT | O_TRUNC); };
  case Start::input_from_answers:
    return [] { redirect(STDIN_FILENO, "answers.txt", O_RDONLY); };
  case Start::as_ordinary_user:
    return [] {
      // Switches to user id 65534 only when running as the superuser, so the 0444 modes set by the
      // test are honoured; an ordinary user is left as it is.
      if (::geteuid() == 0 && ::setuid(65534) != 0) {
        ::_exit(125);
      }
    };
  case Start::one_descriptor_left:
    return &use_every_descriptor_but_one;
  case Start::data_on_descriptor_3:
    // The read end is captured by value and copied to descriptor 3 in the child.
    return [data_pipe] { ::dup2(data_pipe, 3); };
  }
  return {};
}

// For data_on_descriptor_3 the nine bytes are written and the write end is closed before the
// start, so the program reads them and then meets end of file; the parent closes its own read end
// after the run. For other starts data_pipe[0] stays -1 and nothing is closed.
RunResult run(const WorkDir &dir, const FaultRun &r) {
  int data_pipe[2] = {-1, -1};
  if (r.start == Start::data_on_descriptor_3) {
    if (::pipe(data_pipe) != 0) {
      std::abort();
    }
    (void)!::write(data_pipe[1], data_pipe_bytes.data(), data_pipe_bytes.size());
    ::close(data_pipe[1]);
  }
  RunResult result = run_piped(dir, r.input, r.args, before_start(r, data_pipe[0]));
  if (data_pipe[0] >= 0) {
    ::close(data_pipe[0]);
  }
  return result;
}

// ---- Expected console text ----

std::string results_name_failed() {
  // The run stops at the results name, and failed() adds only the owed line end.
  return ConsoleText().banner().results_name_question().failed();
}

std::string data_name_failed() {
  return ConsoleText().banner().second_question().data_name_question().failed();
}

// One block per record read, then the termination text from stopped().
std::string data_run(const std::vector<ResultBlock> &blocks) {
  ConsoleText console;
  console.banner().second_question().data_name_question().data_prompt();
  for (const auto &block : blocks) {
    console.block(block);
  }
  return console.stopped();
}

const std::string invalid = "invalid file name";
const std::string connected = "file already connected to another unit";

// A name of 263 characters whose first 259 name the file res.txt.
const std::string long_name = [] {
  std::string name;
  // 126 copies of "./" make 252 characters; with "res.txt.old" the name is 263 long, and cutting
  // it at 259 leaves 252 characters followed by "res.txt".
  for (int i = 0; i < 126; ++i) {
    name += "./";
  }
  return name + "res.txt.old";
}();

// ---- The table ----

std::vector<FaultRun> open_faults() {
  // Each row's after lists every file left in the folder, so a row without it expects the run to
  // leave none; a directory appears there as "(not a file)". In TooManyOpenFiles the results file
  // is opened and gets its header, and the data file then finds no descriptor free.
  return {
      {.name = "ReadOnlyResultsFile",
       .before = {{"res.txt", "keep\r\n"}},
       .input = "y\nres.txt\nn\n-1/\n",
       .start = Start::as_ordinary_user,
       .exit_status = 1,
       .out = results_name_failed(),
       .err =
           test_support::unit_report("F6421", "WRITE", "res.txt", "access denied or file locked"),
       .after = {{"res.txt", "keep\r\n"}}},
      {.name = "ResultsFileIsADirectory",
       .before = {{"folder/inside.txt", ""}},
       .input = "y\nfolder\nn\n-1/\n",
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6414", "folder", "access denied"),
       .after = {{"folder", "(not a file)"}}},
      {.name = "MissingFolder",
       .input = "y\nnodir/res.txt\nn\n-1/\n",
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6416", "nodir/res.txt", "file not found")},
      {.name = "TooManyOpenFiles",
       .before = {{"data.txt", "10 5\n"}},
       .input = "y\nres.txt\ny\ndata.txt\n1.64 2\n",
       .start = Start::one_descriptor_left,
       .exit_status = 1,
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .second_question()
                  .data_name_question()
                  .failed(),
       .err = open_error("F6417", "data.txt", "too many open files"),
       .after = {{"data.txt", "10 5\n"}, {"res.txt", results_header()}}},
  };
}

// A name that would be cut, or that holds a NUL byte, opens nothing: the file its first part
// names stays as it was.
std::vector<FaultRun> names_that_would_be_cut() {
  // The typed name has 46 characters; a file named by its first 40 is written beforehand and must
  // keep its bytes.
  const std::string typed = "results_of_the_big_cohort_study_2024_final.txt";
  const std::string first_40 = typed.substr(0, 40);
  // Blanks after a name are dropped and the run goes on with res.txt, while a NUL byte is shown in
  // the report as ^@ and nothing is opened.
  return {
      {.name = "TypedNameLongerThanItsField",
       .before = {{first_40, "keep\r\n"}},
       .input = "y\n" + typed + "\nn\n-1/\n",
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6412", typed, invalid),
       .after = {{first_40, "keep\r\n"}}},
      {.name = "TypedNameWithBlanksBeyondItsField",
       .input = "y\n  res.txt" + std::string(60, ' ') + "\nn\n-1/\n",
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .second_question()
                  .keyboard_prompt()
                  .stopped(),
       .after = {{"res.txt", results_header()}}},
      {.name = "TypedNameHoldingNul",
       .before = {{"res.txt", "keep\r\n"}},
       .input = "y\nres.txt" + std::string(1, '\0') + ".bak\nn\n-1/\n",
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6412", "res.txt^@.bak", invalid),
       .after = {{"res.txt", "keep\r\n"}}},
      {.name = "ArgumentLongerThan259",
       .before = {{"res.txt", "keep\r\n"}},
       .input = "y\n\nn\n-1/\n",
       .args = {long_name},
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6412", long_name.substr(0, 259), invalid),
       .after = {{"res.txt", "keep\r\n"}}},
      {.name = "PromptAnswerLongerThan259",
       .before = {{"res.txt", "keep\r\n"}},
       .input = "y\n\n" + long_name + "\nn\n-1/\n",
       .exit_status = 1,
       .out = ConsoleText().banner().results_name_question().name_prompt(1).failed(),
       .err = open_error("F6412", long_name.substr(0, 259), invalid),
       .after = {{"res.txt", "keep\r\n"}}},
  };
}

// The results file may not be the file behind standard output or standard input.
std::vector<FaultRun> console_files() {
  // Standard output goes to log.txt, which keeps the console output written before the report.
  const auto log_run = [](const std::string &name, const std::string &results_name) {
    // Standard output goes to log.txt, so out stays empty and the log must hold the console text
    // written before the report; the rows name the log directly and through /dev/stdout.
    return FaultRun{.name = name,
                    .input = "y\n" + results_name + "\nn\n-1/\n",
                    .start = Start::output_to_log,
                    .exit_status = 1,
                    .err = open_error("F6413", results_name, connected),
                    .after = {{"log.txt", results_name_failed()}}};
  };
  // The answers file is both standard input and the name typed, so the row's input is empty and
  // the file must stay unchanged.
  return {
      log_run("ResultsFileIsTheOutputLog", "log.txt"),
      log_run("ResultsFileIsStandardOutput", "/dev/stdout"),
      {.name = "ResultsFileIsTheAnswersFile",
       .before = {{"answers.txt", "y\nanswers.txt\nn\n-1/\n"}},
       .start = Start::input_from_answers,
       .exit_status = 1,
       .out = results_name_failed(),
       .err = open_error("F6413", "answers.txt", connected),
       .after = {{"answers.txt", "y\nanswers.txt\nn\n-1/\n"}}},
  };
}

std::vector<FaultRun> data_sources() {
  const std::string two_records = data_run({r_164_2_10_5, r_164_2_3_5});
  // The first row's data name is /dev/fd/3 and it leaves no file, since no results file is asked
  // for. In CarriageReturnsMixed the trailing "12" gives no block of its own.
  return {
      {.name = "DataFromProcessSubstitution",
       .input = "n\ny\n/dev/fd/3\n1.64 2\n",
       .start = Start::data_on_descriptor_3,
       .out = two_records},
      {.name = "CarriageReturnsAlone",
       .before = {{"data.txt", "10 5\r3 5\r60 40\r"}},
       .input = "n\ny\ndata.txt\n1.64 2\n",
       .out = data_run({r_164_2_10_5, r_164_2_3_5, r_164_2_60_40}),
       .after = {{"data.txt", "10 5\r3 5\r60 40\r"}}},
      {.name = "CarriageReturnsMixed",
       .before = {{"data.txt", "10 5\r\n3 5\r60 40\r\n12"}},
       .input = "n\ny\ndata.txt\n1.64 2\n",
       .out = data_run({r_164_2_10_5, r_164_2_3_5, r_164_2_60_40}),
       .after = {{"data.txt", "10 5\r\n3 5\r60 40\r\n12"}}},
      {.name = "ConsoleCarriageReturnKeepsItsRule",
       .input = "n\nn\n1.64 2 10 5\r-1/\n",
       .exit_status = 1,
       .out = ConsoleText()
                  .banner()
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt()
                  .failed(),
       .err = end_of_console_input()},
  };
}

std::vector<FaultRun> console_lines() {
  // Whatever the number of blanks before the control-Z, the line shows no block and the run ends
  // with the end-of-console-input report and status 1; the row without control-Z shows its block
  // and stops normally.
  const auto ctrl_z_run = [](const std::string &name, const std::string &line) {
    return FaultRun{.name = name,
                    .input = "n\nn\n" + line + "\n-1/\n",
                    .exit_status = 1,
                    .out = ConsoleText().banner().second_question().keyboard_prompt().failed(),
                    .err = end_of_console_input()};
  };
  return {
      ctrl_z_run("CtrlZAfterTenBlanks", "1.64 2 10 5" + std::string(10, ' ') + "\x1a"),
      ctrl_z_run("CtrlZAfter1100Blanks", "1.64 2 10 5" + std::string(1100, ' ') + "\x1a"),
      ctrl_z_run("CtrlZCrAfter5000Blanks", "1.64 2 10 5" + std::string(5000, ' ') + "\x1a\r"),
      {.name = "LongLineWithoutCtrlZ",
       .input = "n\nn\n1.64 2 10 5" + std::string(5000, ' ') + "\n-1/\n",
       .out = ConsoleText()
                  .banner()
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt()
                  .stopped()},
  };
}

// Control characters of a name are shown in the report as ^ and a letter.
std::vector<FaultRun> shown_names() {
  // Both rows fail on a missing folder, so the report must show the name with each control
  // character as ^ and a letter.
  return {
      {.name = "LineFeedAndEscapeInArgument",
       .input = "n\ny\n\n1.64 2\n",
       .args = {"nodir\n/x\x1b[7mX"},
       .exit_status = 1,
       .out = data_name_failed(),
       .err = open_error("F6416", "nodir^J/x^[[7mX", "file not found")},
      {.name = "DeleteAndTabTyped",
       .input = "n\ny\nno\x7f/x\t\x01\n1.64 2\n",
       .exit_status = 1,
       .out = data_name_failed(),
       .err = open_error("F6416", "no^?/x^I^A", "file not found")},
  };
}

class FaultRuns : public ::testing::TestWithParam<FaultRun> {};

// One work folder per row; parent folders are created first, so "folder/inside.txt" also makes
// "folder".
TEST_P(FaultRuns, LeaveTheExpectedBytes) {
  const FaultRun &r = GetParam();
  WorkDir dir;
  for (const auto &[name, contents] : r.before) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    dir.write(name, contents);
  }
  // The folder gets 0755 and each prepared file 0444, so once the child has dropped to an ordinary
  // user it can still enter the folder but cannot write those files.
  if (r.start == Start::as_ordinary_user) {
    ::chmod(dir.path().c_str(), 0755);
    for (const auto &[name, contents] : r.before) {
      ::chmod(dir.file(name).c_str(), 0444);
    }
  }
  const RunResult result = run(dir, r);
  // A signal would mean the run did not end by itself, whatever its status.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, r.exit_status);
  EXPECT_EQ(result.out, r.out);
  EXPECT_EQ(result.err, r.err);
  // The whole folder is compared, so any extra or missing file fails the row.
  EXPECT_EQ(files_in(dir), r.after);
}

std::string run_name(const ::testing::TestParamInfo<FaultRun> &info) { return info.param.name; }

// Each table is a separate instantiation, and its prefix is added to the row names.
INSTANTIATE_TEST_SUITE_P(Opens, FaultRuns, ::testing::ValuesIn(open_faults()), run_name);
INSTANTIATE_TEST_SUITE_P(CutNames, FaultRuns, ::testing::ValuesIn(names_that_would_be_cut()),
                         run_name);
INSTANTIATE_TEST_SUITE_P(ConsoleFiles, FaultRuns, ::testing::ValuesIn(console_files()), run_name);
INSTANTIATE_TEST_SUITE_P(DataSources, FaultRuns, ::testing::ValuesIn(data_sources()), run_name);
INSTANTIATE_TEST_SUITE_P(ConsoleLines, FaultRuns, ::testing::ValuesIn(console_lines()), run_name);
INSTANTIATE_TEST_SUITE_P(ShownNames, FaultRuns, ::testing::ValuesIn(shown_names()), run_name);

// A data file that is a named pipe: its records are read, then it ends as a data file does,
// although the writer may come after the program has asked for the name.
TEST(FaultRunsFifo, DataFileThatIsANamedPipeEnds) {
  // The writer thread blocks until the program opens the pipe, and it is joined only after the run
  // has ended.
  WorkDir dir;
  ASSERT_EQ(::mkfifo(dir.file("dp").c_str(), 0600), 0);
  std::thread writer = feed_fifo(dir.file("dp"), data_pipe_bytes);
  const RunResult result = run_piped(dir, "n\ny\ndp\n1.64 2\n");
  writer.join();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, data_run({r_164_2_10_5, r_164_2_3_5}));
  // A pipe that ends must give no report, just as a data file does.
  EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace e2e
