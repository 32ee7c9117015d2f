// Fault sweeps: a standard run of the real program (app::run_program in a forked child, its
// standard handles on files) is made once with every call of the table counted, then once for
// each of those calls failed in turn with each of ENOSPC, EIO, EINTR and EAGAIN. Every run
// must end, by itself, either exactly as the run without a fault did (which an interrupted or
// not-ready read, write or open must, being begun again) or with the report of the call that
// failed: the dialogue's run-time error report and status 1, or the command line's one line
// and status 2. Its files hold whole rows only, and no temporary file is left.
#include "e2e_support.hpp"
#include "expected_text.hpp"

#include "app/program.hpp"
#include "support/call_faults.hpp"
#include "support/report_texts.hpp"
#include "support/termination_step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace e2e {
namespace {

using test_support::Call;
using test_support::call_name;
using test_support::CallLedger;
using test_support::Lane;

// Which call of the run to fail, and how.
struct Fault {
  Lane lane = Lane::main_thread;
  std::uint32_t number = 0; // from 1; 0: none
  int error = 0;
};

constexpr std::array swept_errors{ENOSPC, EIO, EINTR, EAGAIN};

// The console's files lie in a folder of their own, so that the run's folder shows only the
// files the run made.
struct Console {
  WorkDir dir;
  std::string input() const { return dir.file("input"); }
  std::string output() const { return dir.file("output"); }
  std::string error() const { return dir.file("error"); }
};

// What one run left: its status, its console bytes, the files of its folder and their modes.
struct Outcome {
  RunResult result;
  std::map<std::string, std::string> files;
  std::map<std::string, mode_t> modes;
  bool failed_a_call = false;
  Call failed_call = Call::open;
  std::string failed_target;
};

void redirect(const std::string &path, int handle, int flags) {
  const int opened = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (opened < 0 || ::dup2(opened, handle) < 0) {
    ::_exit(125);
  }
  ::close(opened);
}

// The child's exit status, kept by the exit path's termination step.
int child_status = 0;

void keep_status(int status) { child_status = status; }

// Run by std::exit after the program's own exit handlers (registered later, run earlier): the
// child ends there, so that the test program's static objects (among them the copy of the
// program that the other tests start) are not destroyed by the child.
void end_child() {
  std::fflush(nullptr);
  std::_Exit(child_status);
}

[[noreturn]] void run_program_in_child(const WorkDir &dir, const Console &console,
                                       std::vector<std::string> args, CallLedger &ledger) {
  if (::chdir(dir.path().c_str()) != 0) {
    ::_exit(126);
  }
  redirect(console.input(), STDIN_FILENO, O_RDONLY);
  redirect(console.output(), STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  redirect(console.error(), STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  args.insert(args.begin(), "smrpower");
  std::vector<char *> argv;
  for (std::string &arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  recio::set_termination_step(&keep_status);
  std::atexit(&end_child);
  const test_support::FaultingCalls faults(ledger);
  child_status = app::run_program(static_cast<int>(args.size()), argv.data());
  std::exit(child_status);
}

// Runs the program in the folder with the console's input, failing the call of the fault.
Outcome run_once(const WorkDir &dir, const std::string &input, const std::vector<std::string> &args,
                 const Fault &fault) {
  Console console;
  console.dir.write("input", input);
  CallLedger &ledger = test_support::shared_call_ledger();
  ledger.reset(fault.lane, fault.number, fault.error);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    run_program_in_child(dir, console, args, ledger);
  }
  Outcome outcome;
  wait_for_exit(pid, outcome.result);
  outcome.result.out = console.dir.read("output");
  outcome.result.err = console.dir.read("error");
  outcome.files = files_in(dir);
  for (const auto &[name, bytes] : outcome.files) {
    struct stat status {};
    if (::stat(dir.file(name).c_str(), &status) == 0) {
      outcome.modes[name] = status.st_mode & 07777;
    }
  }
  outcome.failed_a_call = ledger.failed.load();
  outcome.failed_call = ledger.failed_call;
  outcome.failed_target = ledger.target();
  return outcome;
}

// Every fault of the sweep: each call of the run without a fault (as the ledger counted it),
// of either lane, failed with each error.
std::vector<Fault> sweep_faults() {
  const CallLedger &ledger = test_support::shared_call_ledger();
  std::vector<Fault> faults;
  for (const int error : swept_errors) {
    for (const Lane lane : {Lane::main_thread, Lane::other_threads}) {
      // How far a second thread gets before the run ends depends on the machine's load: its
      // first calls are swept whether or not the counting run saw them.
      const std::uint32_t calls = lane == Lane::main_thread
                                      ? ledger.count(lane)
                                      : std::max<std::uint32_t>(ledger.count(lane), 4);
      for (std::uint32_t number = 1; number <= calls; ++number) {
        faults.push_back({lane, number, error});
      }
    }
  }
  return faults;
}

// Every kind of call the sweep is to reach goes through the table.
void expect_calls_made(std::initializer_list<Call> calls) {
  for (const Call call : calls) {
    EXPECT_TRUE(test_support::shared_call_ledger().made_a(call)) << call_name(call);
  }
}

// A read, write or open that is interrupted, or finds its handle not ready, is made again:
// the run goes on as if nothing had happened. An interrupted close has closed its handle.
bool begun_again(Call call, int error) {
  const bool transfer =
      call == Call::read || call == Call::read_at || call == Call::write || call == Call::write_at;
  if (error == EINTR) {
    return transfer || call == Call::open || call == Call::close || call == Call::wait_ready;
  }
  return error == EAGAIN && transfer;
}

bool ends_with(const std::string &text, const std::string &end) { return text.ends_with(end); }

std::string error_name(int error) {
  switch (error) {
  case ENOSPC:
    return "ENOSPC";
  case EIO:
    return "EIO";
  case EINTR:
    return "EINTR";
  case EAGAIN:
    return "EAGAIN";
  }
  return std::to_string(error);
}

std::string described(const Fault &fault, const Outcome &outcome) {
  std::string text = "call " + std::to_string(fault.number) +
                     (fault.lane == Lane::main_thread ? "" : " of another thread") +
                     " failed with " + error_name(fault.error);
  if (outcome.failed_a_call) {
    text += ": " + std::string(call_name(outcome.failed_call)) + " of " + outcome.failed_target;
  }
  return text + "\nstatus " + std::to_string(outcome.result.exit_status) + ", signal " +
         std::to_string(outcome.result.signal) + "\nerror: " + outcome.result.err;
}

// ---- The dialogue: a data file of three records and a results file ----

const std::string dialogue_input = "y\nres.txt\ny\ndata.txt\n1.64 2\n";
const std::string data_file = "10 5\n3 5\n60 40\n";

std::string dialogue_console() {
  return ConsoleText()
      .banner()
      .results_name_question()
      .second_question()
      .data_name_question()
      .data_prompt()
      .block(known::r_164_2_10_5)
      .block(known::r_164_2_3_5)
      .block(known::r_164_2_60_40)
      .stopped();
}

std::string dialogue_results() {
  return results_header() + row_164_2_10_5() +
         results_row("  1.64", "  2.00", "  3.00", "  5.00", known::r_164_2_3_5) +
         results_row("  1.64", "  2.00", " 60.00", " 40.00", known::r_164_2_60_40);
}

Outcome dialogue_run(const Fault &fault) {
  WorkDir dir;
  dir.write("data.txt", data_file);
  return run_once(dir, dialogue_input, {}, fault);
}

std::string write_report(const std::string &kind, const std::string &unit, int error) {
  return error == ENOSPC ? test_support::unit_report("F6422", kind, unit, "disk full")
                         : test_support::unit_report("F6423", kind, unit, "write to file failed");
}

// The reports a failed call may end the dialogue with; none where it must go on unharmed.
std::vector<std::string> dialogue_reports(Call call, const std::string &target, int error) {
  const bool console_input = ends_with(target, "/input");
  const bool console_output = ends_with(target, "/output");
  const bool results = ends_with(target, "res.txt");
  const bool data = ends_with(target, "data.txt");
  const std::string name = results ? "res.txt" : "data.txt";
  switch (call) {
  case Call::read:
    if (console_input || data) {
      return {test_support::unit_report("F6500", "READ", console_input ? "CON" : name,
                                        "read from file failed")};
    }
    break;
  case Call::write:
    if (console_output) {
      return {write_report("WRITE", "CON", error)};
    }
    break;
  case Call::write_at:
    if (results) {
      return {write_report("WRITE", name, error), write_report("CLOSE", name, error)};
    }
    break;
  case Call::close:
    if (results) {
      return {write_report("CLOSE", name, error)};
    }
    break;
  case Call::open:
  case Call::path_status:
    if (results || data) {
      return {open_error("F6419", name, "cannot open file")};
    }
    break;
  default:
    break;
  }
  return {};
}

// What is wrong with a run that ended by a report: its console is not the start of the whole
// run's, its results file does not hold whole rows, or it left a file it should not have.
std::string dialogue_leftovers(const Outcome &outcome, const Outcome &normal) {
  if (!normal.result.out.starts_with(outcome.result.out)) {
    return "the console is not the start of the run's: " + outcome.result.out;
  }
  for (const auto &[name, bytes] : outcome.files) {
    if (name == "res.txt") {
      if (!dialogue_results().starts_with(bytes) || !(bytes.empty() || bytes.ends_with("\r\n"))) {
        return "the results file holds no whole rows: " + bytes;
      }
    } else if (name != "data.txt" || bytes != data_file) {
      return "left in the folder: " + name;
    }
  }
  return "";
}

// What is wrong with the run; empty when nothing is.
std::string dialogue_problem(int error, const Outcome &outcome, const Outcome &normal) {
  if (outcome.result.signal != 0 || outcome.result.exit_status < 0) {
    return "ended by a signal";
  }
  const bool unharmed = outcome.result.exit_status == normal.result.exit_status &&
                        outcome.result.out == normal.result.out &&
                        outcome.result.err == normal.result.err && outcome.files == normal.files;
  const Call call = outcome.failed_call;
  const std::vector<std::string> reports =
      outcome.failed_a_call ? dialogue_reports(call, outcome.failed_target, error)
                            : std::vector<std::string>{};
  if (!outcome.failed_a_call || begun_again(call, error) || reports.empty()) {
    return unharmed ? "" : "expected the run without a fault";
  }
  if (unharmed && call == Call::open) {
    return ""; // another way of opening the file served
  }
  if (outcome.result.exit_status != 1 ||
      std::find(reports.begin(), reports.end(), outcome.result.err) == reports.end()) {
    return "expected status 1 and the report" + reports.front();
  }
  return dialogue_leftovers(outcome, normal);
}

TEST(FaultSweep, DialogueWithADataFileAndAResultsFile) {
  const Outcome normal = dialogue_run({});
  ASSERT_EQ(normal.result.exit_status, 0) << normal.result.err;
  ASSERT_EQ(normal.result.out, dialogue_console());
  ASSERT_EQ(normal.result.err, "");
  ASSERT_EQ(normal.files.at("res.txt"), dialogue_results());
  // The data file's reading ahead, on a thread of its own, is swept too, as far as it gets
  // before the run ends (which the machine's load decides).
  expect_calls_made({Call::open, Call::path_status, Call::read, Call::write, Call::write_at,
                     Call::close, Call::status, Call::is_terminal});
  for (const Fault &fault : sweep_faults()) {
    const Outcome outcome = dialogue_run(fault);
    EXPECT_EQ(dialogue_problem(fault.error, outcome, normal), "") << described(fault, outcome);
  }
}

// ---- The command line: a table of five rows written to a file ----

const std::string table = "cause,O,E\nLung,10,5\nStomach,3,5\nColon,60,40\nLiver,12,8.4\n"
                          "Brain,0,2.5\n";
const std::vector<std::string> table_args{"--table", "in.csv", "--output", "out.csv"};
const std::string old_output = "old\n";
constexpr mode_t old_mode = 0640;

Outcome table_run(bool replacing, const Fault &fault) {
  WorkDir dir;
  dir.write("in.csv", table);
  if (replacing) {
    dir.write("out.csv", old_output);
    ::chmod(dir.file("out.csv").c_str(), old_mode);
  }
  return run_once(dir, "", table_args, fault);
}

// Calls whose failure may be passed over: a file's status, the close of the table read, the
// terminal test, the owner (which the user may not be allowed to give). A close of the output
// is not among them: a file system may write at the close.
bool may_pass_over(Call call, const std::string &target) {
  return call == Call::path_status || call == Call::link_status || call == Call::status ||
         (call == Call::close && target.ends_with("/in.csv")) || call == Call::is_terminal ||
         call == Call::set_owner;
}

// What is wrong with the run; empty when nothing is.
std::string table_problem(bool replacing, int error, const Outcome &outcome,
                          const Outcome &normal) {
  if (outcome.result.signal != 0 || outcome.result.exit_status < 0) {
    return "ended by a signal";
  }
  const bool unharmed = outcome.result.exit_status == 0 && outcome.result.err.empty() &&
                        outcome.files == normal.files && outcome.modes == normal.modes;
  const Call call = outcome.failed_call;
  if (!outcome.failed_a_call || begun_again(call, error)) {
    return unharmed ? "" : "expected the run without a fault";
  }
  if (unharmed && may_pass_over(call, outcome.failed_target)) {
    return "";
  }
  const std::string &line = outcome.result.err;
  const bool names_a_table = line.starts_with("smrpower: in.csv: cannot ") ||
                             line.starts_with("smrpower: out.csv: cannot ");
  if (outcome.result.exit_status != 2 || !names_a_table ||
      !line.ends_with(": " + std::string(std::strerror(error)) + "\n") ||
      std::count(line.begin(), line.end(), '\n') != 1 || !outcome.result.out.empty()) {
    return "expected status 2 and one line naming the file and the error";
  }
  std::map<std::string, std::string> expected_files{{"in.csv", table}};
  if (replacing) {
    expected_files["out.csv"] = old_output;
    if (outcome.modes.at("out.csv") != old_mode) {
      return "the replaced file's mode changed";
    }
  }
  return outcome.files == expected_files ? "" : "expected the output unchanged and no temporary";
}

void sweep_table_run(bool replacing) {
  const Outcome normal = table_run(replacing, {});
  ASSERT_EQ(normal.result.exit_status, 0) << normal.result.err;
  ASSERT_EQ(normal.result.err, "");
  ASSERT_EQ(normal.files.size(), 2U);
  ASSERT_TRUE(normal.files.at("out.csv").starts_with("cause,O,E,SMR,"));
  if (replacing) {
    ASSERT_EQ(normal.modes.at("out.csv"), old_mode);
  }
  expect_calls_made({Call::open, Call::read, Call::make_temporary, Call::write, Call::sync,
                     Call::rename, Call::close, Call::set_mode});
  for (const Fault &fault : sweep_faults()) {
    const Outcome outcome = table_run(replacing, fault);
    EXPECT_EQ(table_problem(replacing, fault.error, outcome, normal), "")
        << described(fault, outcome);
  }
}

TEST(FaultSweep, TableToANewFile) { sweep_table_run(false); }

TEST(FaultSweep, TableReplacingAFile) { sweep_table_run(true); }

} // namespace
} // namespace e2e
