// Whole runs of smrpower with standard input, output and error on pipes: the console bytes,
// the report on standard error, the exit status and every file left in the working directory.
#include "e2e_support.hpp"
#include "expected_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {
namespace {

using Files = std::map<std::string, std::string>;

// One whole run of the program, compared byte for byte. Fields left at their defaults expect exit
// status 0, nothing on standard error and no files at all in the working directory. The scenario's
// name becomes the test's name.
struct Scenario {
  std::string name{};
  Files before{}; // files created in the working directory before the run
  // Everything the program reads from its piped standard input. The first two lines answer the
  // results-file and data-file questions in that order.
  std::string input{};
  // Command-line arguments. Blank answers to a name question take them, as blank_names shows.
  std::vector<std::string> args{};
  int exit_status = 0;
  // Expected standard output, built with ConsoleText so that each scenario states only the order
  // of console sections it expects.
  std::string out{};
  std::string err{};
  Files after{}; // every file in the working directory afterwards, with its bytes
};

// Lets gtest print a failing parameter as its name instead of dumping the whole struct.
std::ostream &operator<<(std::ostream &os, const Scenario &s) { return os << s.name; }

// A one-byte string, used both as a line on its own and placed inside lines, to check where it
// ends the input and where it is read as an ordinary character.
const std::string ctrl_z = "\x1a";

using known::r_164_2_10_5;

// From a pipe a read writes nothing, so the expected text has no reads in it.

std::string keyboard_run(const std::vector<ResultBlock> &blocks) {
  // Console of a keyboard run with both answers no. The "n" answer to the results question adds no
  // name question, so the data question follows the banner directly.
  ConsoleText console;
  console.banner().second_question();
  // Each block is printed after the prompt at which its record was typed.
  for (const auto &block : blocks) {
    console.keyboard_prompt().block(block);
  }
  // One more prompt precedes the stop, because the record that stops the run (for example "-1/")
  // is itself typed at a prompt. For two records the console holds three prompts.
  return console.keyboard_prompt().stopped();
}

// The same as keyboard_run, but the "y" answer to the results question adds the question asking
// for the file's name.
std::string keyboard_run_with_results(const std::vector<ResultBlock> &blocks) {
  ConsoleText console;
  console.banner().results_name_question().second_question();
  for (const auto &block : blocks) {
    console.keyboard_prompt().block(block);
  }
  return console.keyboard_prompt().stopped();
}

// Console of a run that reads its records from a data file. It is returned unfinished, so callers
// can end it with stopped() or failed().
ConsoleText data_run_console(const std::vector<ResultBlock> &blocks, bool results) {
  ConsoleText console;
  console.banner();
  if (results) {
    console.results_name_question();
  }
  // The data prompt comes only once: Zalpha and the theoretical SMR are typed a single time. Each
  // pair in the file then adds just a block, with no prompt in between.
  console.second_question().data_name_question().data_prompt();
  for (const auto &block : blocks) {
    console.block(block);
  }
  return console;
}

// A data run needs no stop record. Reaching the end of the data file ends the run normally.
std::string data_run(const std::vector<ResultBlock> &blocks, bool results) {
  return data_run_console(blocks, results).stopped();
}

// The console up to the first keyboard prompt, both answers no.
ConsoleText at_first_keyboard_prompt() {
  // The starting point for runs that end at the first record typed, whether by a report or by end
  // of input.
  ConsoleText console;
  console.banner().second_question().keyboard_prompt();
  return console;
}

// Expected results-file bytes: the header, then each row as given. Rows carry their own "\r\n", so
// nothing is added between them.
std::string rows(const std::vector<std::string> &lines) {
  std::string text = results_header();
  for (const auto &line : lines) {
    text += line;
  }
  return text;
}

// A keyboard record that ends the run with a report at its first value.
Scenario bad_first_value(const std::string &name, const std::string &typed, const std::string &code,
                         const std::string &message) {
  // The trailing "-1/" would stop the run normally if the typed record were accepted. Here the run
  // ends with failed() and exit status 1, and the report names the console unit "CON".
  return {.name = name,
          .input = "n\nn\n" + typed + "\n-1/\n",
          .exit_status = 1,
          .out = at_first_keyboard_prompt().failed(),
          .err = read_error(code, "CON", message)};
}

// A keyboard record whose evaluation ends the run with a math report.
Scenario failing_record(const std::string &name, const std::string &typed, const std::string &code,
                        const std::string &message) {
  // The record is read and then evaluated, so the report comes from math_error, which takes no
  // unit name. The console still stops at the first prompt, with no block.
  return {.name = name,
          .input = "n\nn\n" + typed + "\n-1/\n",
          .exit_status = 1,
          .out = at_first_keyboard_prompt().failed(),
          .err = math_error(code, message)};
}

// A keyboard run ended normally with the given blocks, both answers no.
Scenario keyboard_records(const std::string &name, const std::string &typed,
                          const std::vector<ResultBlock> &blocks) {
  // Exit status 0 with empty standard error and no files left behind. Each call supplies its own
  // stop record inside `typed`.
  return {.name = name, .input = "n\nn\n" + typed, .out = keyboard_run(blocks)};
}

// Scenarios covering how the two yes/no answers and the file names are read, and which files are
// created, cut or kept.
std::vector<Scenario> answers_and_files() {
  // Three pairs. With Zalpha 1.64 and SMR 2 typed once, they become the blocks r_164_2_10_5,
  // r_164_2_3_5 and r_164_2_60_40.
  const std::string data = "10 5\n3 5\n60 40\n";
  // Console of a run that fails while opening the data file: both names were taken, and no data
  // prompt appears.
  const std::string files_failed = ConsoleText()
                                       .banner()
                                       .results_name_question()
                                       .second_question()
                                       .data_name_question()
                                       .failed();
  // In these scenarios, "yes" and "Yes" count as yes. An answer starting with a blank, "N" or an
  // empty line counts as no. CRLF line ends are read like LF. A results file that already exists
  // is replaced by the new bytes, not written over its first bytes. When the data file cannot be
  // opened, the results file created just before keeps its header.
  return {
      {.name = "BothAnswersNo",
       .input = "n\nn\n1.64 2 10 5\n-1/\n",
       .out = keyboard_run({r_164_2_10_5})},
      {.name = "ResultsFileOnly",
       .input = "Y\nres.txt\nn\n1.64 2 10 5\n1.64 1.5 3 5\n-1/\n",
       .out = keyboard_run_with_results({r_164_2_10_5, known::r_164_15_3_5}),
       .after =
           {{"res.txt",
             rows({"  1.64      2.00     .5841     10.00   5.00   2.00    .96-  3.68  .0318\r\n",
                   results_row("  1.64", "  1.50", "  3.00", "  5.00", known::r_164_15_3_5)})}}},
      {.name = "BothFilesWithLongAnswers",
       .before = {{"data.txt", data}},
       .input = "yes\nres.txt\nYes\ndata.txt\n1.64 2\n",
       .out = data_run({r_164_2_10_5, known::r_164_2_3_5, known::r_164_2_60_40}, true),
       .after = {{"data.txt", data},
                 {"res.txt",
                  rows({row_164_2_10_5(),
                        results_row("  1.64", "  2.00", "  3.00", "  5.00", known::r_164_2_3_5),
                        results_row("  1.64", "  2.00", " 60.00", " 40.00",
                                    known::r_164_2_60_40)})}}},
      {.name = "DataFileOnly",
       .before = {{"data.txt", "10 5\n"}},
       .input = "n\ny\ndata.txt\n1.64 2\n",
       .out = data_run({r_164_2_10_5}, false),
       .after = {{"data.txt", "10 5\n"}}},
      {.name = "LeadingBlankAnswersAreNo",
       .input = " y\n y\n1.64 2 10 5\n-1/\n",
       .out = keyboard_run({r_164_2_10_5})},
      {.name = "OtherAnswersAreNo",
       .input = "N\n\n1.64 2 10 5\n-1/\n",
       .out = keyboard_run({r_164_2_10_5})},
      {.name = "CrLfLineEnds",
       .input = "n\r\nn\r\n1.64 2 10 5\r\n-1/\r\n",
       .out = keyboard_run({r_164_2_10_5})},
      {.name = "ExistingLongerResultsFileIsCut",
       .before = {{"res.txt", std::string(3000, 'x') + "\r\n"}},
       .input = "y\nres.txt\nn\n1.64 2 10 5\n-1/\n",
       .out = keyboard_run_with_results({r_164_2_10_5}),
       .after = {{"res.txt", rows({row_164_2_10_5()})}}},
      {.name = "NameBetweenBlanks",
       .before = {{"data.txt", "10 5\n"}},
       .input = "y\n  my results.txt  \ny\n  data.txt\n1.64 2\n",
       .out = data_run({r_164_2_10_5}, true),
       .after = {{"data.txt", "10 5\n"}, {"my results.txt", rows({row_164_2_10_5()})}}},
      {.name = "SameNameForBothFiles",
       .input = "y\nsame.txt\ny\nsame.txt\n1.64 2\n",
       .exit_status = 1,
       .out = files_failed,
       .err = open_error("F6413", "same.txt", "file already connected to another unit"),
       .after = {{"same.txt", results_header()}}},
      {.name = "SameFileUnderAnotherName",
       .input = "y\nsame.txt\ny\n./same.txt\n1.64 2\n",
       .exit_status = 1,
       .out = files_failed,
       .err = open_error("F6413", "./same.txt", "file already connected to another unit"),
       .after = {{"same.txt", results_header()}}},
      {.name = "MissingDataFile",
       .input = "n\ny\nmissing.txt\n1.64 2\n",
       .exit_status = 1,
       .out = ConsoleText().banner().second_question().data_name_question().failed(),
       .err = open_error("F6416", "missing.txt", "file not found")},
      {.name = "MissingDataFileKeepsResultsHeader",
       .input = "y\nres.txt\ny\nmissing.txt\n1.64 2\n",
       .exit_status = 1,
       .out = files_failed,
       .err = open_error("F6416", "missing.txt", "file not found"),
       .after = {{"res.txt", results_header()}}},
  };
}

// Scenarios covering how typed records are parsed in free format: separators, nulls, repeat
// counts, slashes, exponent forms, the stop rule, the end-of-input marker and the values refused.
std::vector<Scenario> keyboard_reads() {
  using namespace known;
  // Worked cases: ",,,10" keeps 1.64, 2 and 10 from the record before and sets E to 10, giving
  // r_164_2_10_10. In "1.64 2* 10", "2*" is two nulls, so SMR 2 and O 10 are kept. "1+1" and
  // "50-1" are exponent forms, 10 and 5. A negative Zalpha stops the run only once all four values
  // are read, with no block. "-0" is not negative and is evaluated, printing as "   .00".
  return {
      keyboard_records("ValuesOnFourLines", "1.64\n2\n10\n5\n-1/\n", {r_164_2_10_5}),
      keyboard_records("ValuesBetweenCommas", "1.64,2,10,5\n-1/\n", {r_164_2_10_5}),
      keyboard_records("MixedSeparators", "1.64 , 2,10 5\n-1/\n", {r_164_2_10_5}),
      keyboard_records("TabsSeparate", "1.64\t2\t10\t5\n-1/\n", {r_164_2_10_5}),
      keyboard_records("ValueAfterTheFourthIsSkipped", "1.64 2 10 5 99\n-1/\n", {r_164_2_10_5}),
      keyboard_records("EmptyLineInsideRecord", "1.64 2 10\n\n5\n-1/\n", {r_164_2_10_5}),
      keyboard_records("NullValuesKeepThePreviousRecord", "1.64 1.5 3 5\n,2,10,5\n-1/\n",
                       {r_164_15_3_5, r_164_2_10_5}),
      keyboard_records("NullsInSeveralPlaces", "1.64 2 10 5\n,,,10\n-1/\n",
                       {r_164_2_10_5, r_164_2_10_10}),
      keyboard_records("RepeatCount", "4*0.5\n-1/\n", {r_05_05_05_05}),
      keyboard_records("RepeatedNull", "1.64 2 10 5\n1.64 2* 10\n-1/\n",
                       {r_164_2_10_5, r_164_2_10_10}),
      keyboard_records("SlashKeepsTheRest", "1.64 2 10 5\n1.64 2 3/\n-1/\n",
                       {r_164_2_10_5, r_164_2_3_5}),
      keyboard_records("ExponentForms",
                       "1.64 2 1e1 5\n1.64 2 1d1 .5e1\n1.64 2 1+1 50-1\n1.64,2,1.E1,5.\n-1/\n",
                       {r_164_2_10_5, r_164_2_10_5, r_164_2_10_5, r_164_2_10_5}),
      keyboard_records("ZalphaZeroIsEvaluated", "0 2 10 5\n-1/\n", {r_0_2_10_5}),
      {.name = "NegativeZeroZalphaIsEvaluated",
       .input = "y\nres.txt\nn\n-0 2 10 5\n-1/\n",
       .out = keyboard_run_with_results({r_0_2_10_5}),
       .after = {{"res.txt",
                  rows({results_row("   .00", "  2.00", " 10.00", "  5.00", r_0_2_10_5)})}}},
      keyboard_records("NegativeZalphaStopsWithoutABlock", "-0.5 2 10 5\n", {}),
      keyboard_records("NegativeZalphaAloneWaitsForTheOtherValues", "-1\n2 10 5\n", {}),
      {.name = "NegativeZalphaAloneThenEndOfInput",
       .input = "n\nn\n-1\n",
       .exit_status = 1,
       .out = at_first_keyboard_prompt().failed(),
       .err = end_of_console_input()},
      {.name = "CtrlZLineEndsTheInput",
       .input = "n\nn\n1.64 2 10 5\n" + ctrl_z + "\n-1/\n",
       .exit_status = 1,
       .out = ConsoleText()
                  .banner()
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt()
                  .failed(),
       .err = end_of_console_input()},
      {.name = "CtrlZLastOnItsLineIsNotRead",
       .input = "n\nn\n-1/" + ctrl_z + "\n",
       .exit_status = 1,
       .out = at_first_keyboard_prompt().failed(),
       .err = end_of_console_input()},
      {.name = "CtrlZInsideALineIsOrdinary",
       .input = "n" + ctrl_z + "z\nn\n1.64 2 10 5 " + ctrl_z + "x\n-1/\n",
       .out = keyboard_run({r_164_2_10_5})},
      // From a pipe a line ends only at its line feed, however long it is: the rest of a long
      // line is skipped as a whole, and no length limit applies.
      {.name = "LongPipedLinesAreWhole",
       .input =
           "n" + std::string(300, 'y') + "\nn\n1.64 2 10 5" + std::string(300, ' ') + "99\n-1/\n",
       .out = keyboard_run({r_164_2_10_5})},
      bad_first_value("SemicolonIsNotASeparator", "1;5 2 10 5", "F6103", "invalid real"),
      bad_first_value("LetterAfterANumber", "1.5x 2 10 5", "F6103", "invalid real"),
      bad_first_value("CharacterString", "'a' 2 10 5", "F6504",
                      "character or complex value where a real is expected"),
      bad_first_value("ZeroRepeatCount", "0*1 2 10 5", "F6502", "zero repeat count"),
      bad_first_value("TwoRepeatCounts", "2*3*4 10 5", "F6503",
                      "more than one repeat count in a value"),
      bad_first_value("RepeatCountNotAnInteger", "1.5*2 10 5", "F6101",
                      "repeat count not an integer"),
      bad_first_value("BeyondTheLargestSingle", "1e39 2 10 5", "F6104", "real value out of range"),
      bad_first_value("BeyondTheLargestDouble", "1e400 2 10 5", "F6102", "real value too large"),
  };
}

// Data-file runs with a results file: Zalpha 1.64 and theoretical SMR 2 typed once.
Scenario data_file_run(const std::string &name, const std::string &data,
                       const std::vector<ResultBlock> &blocks, const std::string &results) {
  // Each pair of the data file gives one row in res.txt. The data file itself must come out
  // unchanged.
  return {.name = name,
          .before = {{"data.txt", data}},
          .input = "y\nres.txt\ny\ndata.txt\n1.64 2\n",
          .out = data_run(blocks, true),
          .after = {{"data.txt", data}, {"res.txt", results}}};
}

// The same, ended by a report at an unreadable value of the data file.
Scenario data_file_failure(const std::string &name, const std::string &data,
                           const std::vector<ResultBlock> &blocks, const std::string &results) {
  // Reuses before, input and after from the normal data run. The rows written before the bad value
  // stay in res.txt.
  Scenario scenario = data_file_run(name, data, blocks, results);
  scenario.exit_status = 1;
  // Same sections as the normal run up to the last good block, then failed() instead of stopped().
  scenario.out = data_run_console(blocks, true).failed();
  // Every failure built here is an invalid real read from data.txt, whatever the bad bytes are.
  scenario.err = read_error("F6103", "data.txt", "invalid real");
  return scenario;
}

// Scenarios covering how a data file is read: pairs split or extended over lines, nulls and
// slashes keeping earlier values, an unfinished last pair, long lines, many rows, and failures in
// the middle of the file.
std::vector<Scenario> data_files() {
  using namespace known;
  const std::string row_3_5 = results_row("  1.64", "  2.00", "  3.00", "  5.00", r_164_2_3_5);
  std::string forty_pairs;
  std::string forty_rows;
  std::vector<ResultBlock> forty_blocks;
  // Forty identical pairs, giving forty blocks and forty rows after a single header.
  for (int i = 0; i < 40; ++i) {
    forty_pairs += "10 5\n";
    forty_rows += row_164_2_10_5();
    forty_blocks.push_back(r_164_2_10_5);
  }
  // Built as an ordinary data run, then its input is replaced. A Zalpha of -1 reads one pair ("10
  // 5") and stops: no block, only the header, exit status 0.
  Scenario negative_zalpha =
      data_file_run("NegativeZalphaReadsOnePairAndStops", "10 5\n3 5\n", {}, results_header());
  negative_zalpha.input = "y\nres.txt\ny\ndata.txt\n-1 2\n";
  // A record the statistics cannot evaluate, among records evaluated ahead: its report comes
  // where the record is reached, after the rows before it.
  Scenario expected_zero =
      data_file_run("ExpectedZeroAmongRecordsEvaluatedAhead", "10 5\n3 5\n10 0\n60 40\n",
                    {r_164_2_10_5, r_164_2_3_5}, rows({row_164_2_10_5(), row_3_5}));
  // The pairs 10 5 and 3 5 give rows. The pair "10 0" then ends the run with a divide-by-zero
  // report, so 60 40 is never shown or written.
  expected_zero.exit_status = 1;
  expected_zero.out = data_run_console({r_164_2_10_5, r_164_2_3_5}, true).failed();
  expected_zero.err = math_error("M6103", "floating-point error: divide by zero");
  // "10 5\n12\n" ends normally after one block: an unfinished last pair is dropped without a
  // report. ",8.4" keeps O 12 and "12/" keeps E 5. A trailing ctrl_z after CRLF lines is reported
  // as an invalid real.
  return {
      data_file_run("EmptyDataFile", "", {}, results_header()),
      data_file_run("LastLineHoldsOnlyO", "10 5\n12\n", {r_164_2_10_5}, rows({row_164_2_10_5()})),
      data_file_run("ThreeValuesOnALine", "10 5 7\n3 5\n", {r_164_2_10_5, r_164_2_3_5},
                    rows({row_164_2_10_5(), row_3_5})),
      data_file_run("PairOverTwoLines", "10\n5\n3,5\n", {r_164_2_10_5, r_164_2_3_5},
                    rows({row_164_2_10_5(), row_3_5})),
      data_file_run("NoLineEndAfterTheLastPair", "10 5\n3 5", {r_164_2_10_5, r_164_2_3_5},
                    rows({row_164_2_10_5(), row_3_5})),
      data_file_run("NullKeepsThePreviousO", "12 5\n,8.4\n", {r_164_2_12_5, r_164_2_12_84},
                    rows({results_row("  1.64", "  2.00", " 12.00", "  5.00", r_164_2_12_5),
                          results_row("  1.64", "  2.00", " 12.00", "  8.40", r_164_2_12_84)})),
      data_file_run("SlashKeepsThePreviousE", "10 5\n12/\n", {r_164_2_10_5, r_164_2_12_5},
                    rows({row_164_2_10_5(),
                          results_row("  1.64", "  2.00", " 12.00", "  5.00", r_164_2_12_5)})),
      data_file_run("LongLineSkippedToItsEnd", "10 5" + std::string(2000, ' ') + "7\n3 5\n",
                    {r_164_2_10_5, r_164_2_3_5}, rows({row_164_2_10_5(), row_3_5})),
      data_file_run("ResultsBeyondOneBuffer", forty_pairs, forty_blocks,
                    results_header() + forty_rows),
      negative_zalpha,
      expected_zero,
      data_file_failure("ValueThatIsNotANumber", "10 5\nabc 5\n3 5\n", {r_164_2_10_5},
                        rows({row_164_2_10_5()})),
      data_file_failure("CtrlZAtTheEnd", "10 5\r\n3 5\r\n" + ctrl_z, {r_164_2_10_5, r_164_2_3_5},
                        rows({row_164_2_10_5(), row_3_5})),
  };
}

// Scenarios covering what happens when a file-name answer is blank: it takes a command-line
// argument, or asks again.
std::vector<Scenario> blank_names() {
  // Blank names take the arguments in order: a.txt for results, b.txt for data. A typed results
  // name leaves the first argument, d.txt, for the data name. With no argument, or only a blank
  // one, the name is asked for again. Trailing blanks after a 40-character name are dropped.
  return {
      {.name = "BlankNamesTakeTheArguments",
       .before = {{"b.txt", "10 5\n"}},
       .input = "y\n\ny\n\n1.64 2\n",
       .args = {"a.txt", "b.txt"},
       .out = data_run({r_164_2_10_5}, true),
       .after = {{"a.txt", rows({row_164_2_10_5()})}, {"b.txt", "10 5\n"}}},
      {.name = "TypedNameLeavesTheArgument",
       .before = {{"d.txt", "10 5\n"}},
       .input = "y\nres.txt\ny\n\n1.64 2\n",
       .args = {"d.txt"},
       .out = data_run({r_164_2_10_5}, true),
       .after = {{"d.txt", "10 5\n"}, {"res.txt", rows({row_164_2_10_5()})}}},
      {.name = "BlankResultsNameIsAskedFor",
       .input = "y\n\nres.txt\nn\n1.64 2 10 5\n-1/\n",
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .name_prompt(1)
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt()
                  .stopped(),
       .after = {{"res.txt", rows({row_164_2_10_5()})}}},
      {.name = "BlankDataNameIsAskedFor",
       .before = {{"data.txt", "10 5\n"}},
       .input = "n\ny\n\ndata.txt\n1.64 2\n",
       .out = ConsoleText()
                  .banner()
                  .second_question()
                  .data_name_question()
                  .name_prompt(15)
                  .data_prompt()
                  .block(r_164_2_10_5)
                  .stopped(),
       .after = {{"data.txt", "10 5\n"}}},
      {.name = "BlankAnswersAskAgain",
       .input = "y\n   \n\n  \nres.txt\nn\n-1/\n",
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .name_prompt(1, 3)
                  .second_question()
                  .keyboard_prompt()
                  .stopped(),
       .after = {{"res.txt", results_header()}}},
      {.name = "BlankArgumentLeadsToThePrompt",
       .input = "y\n\nres.txt\nn\n-1/\n",
       .args = {"   "},
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .name_prompt(1, 1, true)
                  .second_question()
                  .keyboard_prompt()
                  .stopped(),
       .after = {{"res.txt", results_header()}}},
      {.name = "PromptAnswerWithCrLf",
       .input = "y\r\n\r\nres.txt\r\nn\r\n-1/\r\n",
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .name_prompt(1)
                  .second_question()
                  .keyboard_prompt()
                  .stopped(),
       .after = {{"res.txt", results_header()}}},
      // A longer name is refused (fault_runs_test.cpp); one that fills the field is kept whole.
      {.name = "NameFillingTheWholeField",
       .input = "y\n" + std::string(40, 'r') + "    \nn\n-1/\n",
       .out = keyboard_run_with_results({}),
       .after = {{std::string(40, 'r'), results_header()}}},
      {.name = "EndOfInputAtTheNamePrompt",
       .input = "y\n\n",
       .exit_status = 1,
       .out = ConsoleText().banner().results_name_question().name_prompt(1).failed(),
       .err = end_of_console_input()},
  };
}

// Each console read meeting the end of the input: F6501 READ(CON), status 1. A data file, if
// given, is there before the run and stays unchanged; `results` is the results file left.
Scenario ends_at(const std::string &name, const std::string &input, const ConsoleText &console,
                 const Files &data = {}, const Files &results = {}) {
  // With std::map::insert, a results entry whose name is already among the data entries is
  // ignored, so the data file's bytes win.
  Files after = data;
  after.insert(results.begin(), results.end());
  // Every such run expects the same report and status 1. The console stops with failed() at the
  // section where input ran out.
  return {.name = name,
          .before = data,
          .input = input,
          .exit_status = 1,
          .out = console.failed(),
          .err = end_of_console_input(),
          .after = after};
}

// Scenarios covering end of input at each point where the console is read, from the first question
// to just after a finished record.
std::vector<Scenario> end_of_input() {
  // Present before the run and expected unchanged after it, in the two cases that end inside a
  // data run.
  const Files data = {{"data.txt", "10 5\n"}};
  // Input ending in the middle of a record ("1.64 2") fails just as it does at the record's start.
  // A results file keeps whatever was written before input ran out: its header, or the rows of
  // finished records.
  return {
      ends_at("AtTheFirstQuestion", "", ConsoleText().banner()),
      ends_at("AtTheResultsName", "y\n", ConsoleText().banner().results_name_question()),
      ends_at("AtTheSecondQuestion", "n\n", ConsoleText().banner().second_question()),
      ends_at("AtTheSecondQuestionWithResultsFile", "y\nres.txt\n",
              ConsoleText().banner().results_name_question().second_question(), {},
              {{"res.txt", results_header()}}),
      ends_at("AtTheDataName", "n\ny\n",
              ConsoleText().banner().second_question().data_name_question()),
      ends_at("AtZalphaOfTheDataRun", "n\ny\ndata.txt\n", data_run_console({}, false), data),
      ends_at("InsideZalphaAndSmrOfTheDataRun", "n\ny\ndata.txt\n1.64\n",
              data_run_console({}, false), data),
      ends_at("AtTheFirstRecord", "n\nn\n", at_first_keyboard_prompt()),
      ends_at("InsideARecord", "n\nn\n1.64 2\n", at_first_keyboard_prompt()),
      ends_at("AfterARecordRowsKept", "y\nres.txt\nn\n1.64 2 10 5\n",
              ConsoleText()
                  .banner()
                  .results_name_question()
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt(),
              {}, {{"res.txt", rows({row_164_2_10_5()})}}),
  };
}

// Scenarios covering the evaluation results of known records, and the math reports for records
// that cannot be evaluated.
std::vector<Scenario> statistics() {
  using namespace known;
  // Each record's values appear in its results row in fixed-width fields, for example 0 as "
  // .00" and -0.5 as "  -.50". A failing record ends the run at once; rows from earlier records
  // stay in the file.
  return {
      {.name = "WorkedExamples",
       .input = "y\nres.txt\nn\n1.64 2 10 5\n1.64 1.5 3 5\n1.64 2 60 40\n1.64 1 10 5\n"
                "1.96 2 0 2.5\n1.64 2 0 .5\n1.64 2 5.7 5.2\n1.64 2 -.5 4\n0 1 10 5\n-1/\n",
       .out = keyboard_run_with_results({r_164_2_10_5, r_164_15_3_5, r_164_2_60_40, r_164_1_10_5,
                                         r_196_2_0_25, r_164_2_0_05, r_164_2_57_52, r_164_2_m05_4,
                                         r_0_1_10_5}),
       .after = {{"res.txt",
                  rows({row_164_2_10_5(),
                        results_row("  1.64", "  1.50", "  3.00", "  5.00", r_164_15_3_5),
                        results_row("  1.64", "  2.00", " 60.00", " 40.00", r_164_2_60_40),
                        results_row("  1.64", "  1.00", " 10.00", "  5.00", r_164_1_10_5),
                        results_row("  1.96", "  2.00", "   .00", "  2.50", r_196_2_0_25),
                        results_row("  1.64", "  2.00", "   .00", "   .50", r_164_2_0_05),
                        results_row("  1.64", "  2.00", "  5.70", "  5.20", r_164_2_57_52),
                        results_row("  1.64", "  2.00", "  -.50", "  4.00", r_164_2_m05_4),
                        results_row("   .00", "  1.00", " 10.00", "  5.00", r_0_1_10_5)})}}},
      {.name = "ExtremeRecordsPrintNormally",
       .input = "y\nres.txt\nn\n1.64 4 100 100\n20 1 10 5\n1.64 2 0 30\n1.64 2 -3 5\n-1/\n",
       .out = keyboard_run_with_results({r_164_4_100_100, r_20_1_10_5, r_164_2_0_30, r_164_2_m3_5}),
       .after = {{"res.txt",
                  rows({results_row("  1.64", "  4.00", "100.00", "100.00", r_164_4_100_100),
                        results_row(" 20.00", "  1.00", " 10.00", "  5.00", r_20_1_10_5),
                        results_row("  1.64", "  2.00", "   .00", " 30.00", r_164_2_0_30),
                        results_row("  1.64", "  2.00", " -3.00", "  5.00", r_164_2_m3_5)})}}},
      {.name = "ExpectedZeroAfterARecord",
       .input = "y\nres.txt\nn\n1.64 2 10 5\n1.64 2 10 0\n-1/\n",
       .exit_status = 1,
       .out = ConsoleText()
                  .banner()
                  .results_name_question()
                  .second_question()
                  .keyboard_prompt()
                  .block(r_164_2_10_5)
                  .keyboard_prompt()
                  .failed(),
       .err = math_error("M6103", "floating-point error: divide by zero"),
       .after = {{"res.txt", rows({row_164_2_10_5()})}}},
      failing_record("ObservedAndExpectedZero", "1.64 2 0 0", "M6101",
                     "floating-point error: invalid"),
      failing_record("NegativeExpected", "1.64 2 10 -5", "M6201", "sqrt: DOMAIN error"),
      failing_record("NegativeTheoreticalSmr", "1.64 -2 10 5", "M6201", "sqrt: DOMAIN error"),
      failing_record("QuotientBeyondSingle", "1.64 2 1e30 1e-30", "M6104",
                     "floating-point error: overflow"),
      failing_record("HugeCount", "1.64 2 1.1e9 5", "M6101", "floating-point error: invalid"),
      failing_record("HugeNegativeCount", "1.64 2 -1.1e9 5", "M6101",
                     "floating-point error: invalid"),
      failing_record("HugeTruncatedExpected", "1.64 2 1 2e9", "M6101",
                     "floating-point error: invalid"),
  };
}

class PipedRun : public ::testing::TestWithParam<Scenario> {};

// Each scenario runs in its own fresh WorkDir, so files from one never reach another.
TEST_P(PipedRun, LeavesTheExpectedBytes) {
  const Scenario &s = GetParam();
  WorkDir dir;
  for (const auto &[name, contents] : s.before) {
    dir.write(name, contents);
  }
  // The arguments go with the piped input. Scenarios without args pass an empty list.
  const RunResult result = run_piped(dir, s.input, s.args);
  // Checked separately from the exit status, so a run killed by a signal is not mistaken for one
  // with some exit status.
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, s.exit_status);
  EXPECT_EQ(result.out, s.out);
  EXPECT_EQ(result.err, s.err);
  // Map equality: the same file names with the same bytes. Any extra or missing file fails the
  // test.
  EXPECT_EQ(files_in(dir), s.after);
}

// gtest accepts only unique names made of letters, digits and underscores. Every Scenario name
// here is a single CamelCase word.
std::string scenario_name(const ::testing::TestParamInfo<Scenario> &info) {
  return info.param.name;
}

// The six groups share one test body. The first argument of each instantiation is the prefix of
// its test names.
INSTANTIATE_TEST_SUITE_P(Answers, PipedRun, ::testing::ValuesIn(answers_and_files()),
                         scenario_name);
INSTANTIATE_TEST_SUITE_P(KeyboardReads, PipedRun, ::testing::ValuesIn(keyboard_reads()),
                         scenario_name);
INSTANTIATE_TEST_SUITE_P(DataFiles, PipedRun, ::testing::ValuesIn(data_files()), scenario_name);
INSTANTIATE_TEST_SUITE_P(BlankNames, PipedRun, ::testing::ValuesIn(blank_names()), scenario_name);
INSTANTIATE_TEST_SUITE_P(EndOfInput, PipedRun, ::testing::ValuesIn(end_of_input()), scenario_name);
INSTANTIATE_TEST_SUITE_P(Statistics, PipedRun, ::testing::ValuesIn(statistics()), scenario_name);

// The whole console of the usual run, spelled out once byte for byte, so that the helpers
// that build the other expectations are themselves held to the program's output.
TEST(PipedRunBytes, UsualRunWordForWord) {
  WorkDir dir;
  // The run that keyboard_run({r_164_2_10_5}) describes, with no arguments.
  const RunResult result = run_piped(dir, "n\nn\n1.64 2 10 5\n-1/\n");
  // This prompt ends without a line end, so the block after it starts with "\r\n". It appears
  // twice: once for the record and once for "-1/".
  const std::string prompt = "\r\n\r\nEnter Zalpha (1.64 for 1 sided), theoretical SMR, observed O "
                             "and E (free format)\r\nTo stop program, enter Zalpha<0";
  // The second question starts with a blank, and every line ends in "\r\n". The block shows SMR
  // 2.00 with interval .96 to 3.68, p .0318 and power .5841: the same figures as the results row
  // spelled out in ResultsFileOnly.
  EXPECT_EQ(result.out, "Program to calculate approx power for cohort studies\r\n"
                        "using square root transformation for POISSON distributed events.\r\n"
                        "See: Beaumont and Breslow, AJE 114, p725, 1981 for details\r\n"
                        "\r\n"
                        "In addition, exact 95% CIs and exact p-values for the\r\n"
                        "observed SMR will be calculated.\r\n"
                        "Written by Quarrendelsby. Version 1.0, August 1991\r\n"
                        "\r\n"
                        "CTRL C to quit.\r\n"
                        "\r\n"
                        "Do you want to write results to an ASCII file(y/n)?\r\n"
                        " Do you want to read data from an ASCII file(y/n)?" +
                            prompt +
                            "\r\n       SMR and exact 95% C.I.:   2.00(   .96-  3.68)"
                            "\r\n        Exact Poisson p-value:  .0318"
                            "\r\n   Calculated value of Zpower:   .2124"
                            "\r\n                        Power:  .5841" +
                            prompt + "\r\nStop - Program terminated.\r\n\r\n");
  // A normal stop leaves standard error empty and exits with status 0.
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exit_status, 0);
}

} // namespace
} // namespace e2e
