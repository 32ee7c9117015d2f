// Connecting units to named files and devices: blank names, dispositions, access, device
// names, and the open failures.
#include "support/recio_test_support.hpp"
#include "support/report_texts.hpp"

#include "recio/input/console_answer.hpp"
#include "recio/input/read_edited.hpp"
#include "recio/input/read_free.hpp"
#include "recio/output/write_edited.hpp"
#include "recio/output/write_free.hpp"
#include "recio/run/end_of_run.hpp"
#include "recio/units/console.hpp"
#include "recio/units/named_files.hpp"
#include "recio/units/unit_table.hpp"
#include "recio/units/units.hpp"

#include <array>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace recio;
using recio_test::CapturedFd;
using recio_test::read_file;
using recio_test::RecioTest;
using recio_test::report_of;
using recio_test::RunEnded;
using recio_test::TempDir;
using recio_test::write_file;

// Runs each test inside its own temporary directory, so relative names such as "results.txt" are
// created there and vanish with it.
class NamedFiles : public RecioTest {
protected:
  void SetUp() override {
    RecioTest::SetUp();
    // A descriptor of the starting directory lets TearDown return with fchdir without knowing its
    // path.
    previous_directory_ = ::open(".", O_RDONLY | O_DIRECTORY);
    // An ASSERT here stops the test if the chdir fails, before any file could be made in the wrong
    // place.
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    // Clears any command-line arguments, so blank names prompt instead of taking arguments left by
    // an earlier test.
    set_command_line(0, nullptr);
  }
  // Leaves the temporary directory before it is removed, since dir_ is destroyed only after
  // TearDown returns.
  void TearDown() override {
    (void)::fchdir(previous_directory_);
    ::close(previous_directory_);
    set_command_line(0, nullptr);
    RecioTest::TearDown();
  }

  // Connects the console to the given input and to a scratch output file.
  void console_with_input(const std::string &input) {
    // The output side is a second descriptor made from an empty text. Console writes land in it,
    // and console_text reads them back.
    console_in_ = recio_test::input_from(input);
    console_out_ = recio_test::input_from("");
    connect_console(console_in_, console_out_);
  }
  // pread from offset 0 reads at most 4096 bytes without moving the file offset, so later console
  // writes still append after the earlier ones.
  std::string console_text() const {
    std::string text(4096, '\0');
    const ssize_t got = ::pread(console_out_, text.data(), text.size(), 0);
    // A failed read (-1) or an empty file both give an empty text.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
  }

  bool exists(const std::string &name) const { return ::access(name.c_str(), F_OK) == 0; }

  TempDir dir_;
  int previous_directory_ = -1;
  int console_in_ = -1;
  int console_out_ = -1;
};

// Builds the expected OPEN report. For example, number "6416" becomes "F6416".
std::string open_report(const std::string &number, const std::string &name,
                        const std::string &message) {
  return test_support::unit_report("F" + number, "OPEN", name, message);
}

// Leading and trailing blanks are dropped from the name. The unit is open for writing, and its
// record ends with CR LF.
TEST_F(NamedFiles, MissingFileIsCreatedEmptyAndWrittenWithoutACut) {
  open_unit(1, "  results.txt                            ");
  ASSERT_NE(find_unit(1), nullptr);
  EXPECT_TRUE(exists("results.txt"));
  EXPECT_EQ(find_unit(1)->name(), "results.txt");
  EXPECT_EQ(find_unit(1)->kind, UnitKind::text_file);
  EXPECT_TRUE(find_unit(1)->writing);
  write_edited(1, "('row')", {});
  close_unit(1, recio::CloseStatus::keep);
  EXPECT_EQ(read_file("results.txt"), "row\r\n");
}

// A file that already exists is not cut when it is opened. It is read from its start, and closing
// with keep leaves its bytes as they were.
TEST_F(NamedFiles, ExistingFileIsOpenedUnchangedAtItsStart) {
  write_file("data.txt", "12 8.4\n");
  open_unit(15, "data.txt");
  UnitRecord *unit = find_unit(15);
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->writing);
  EXPECT_EQ(unit->access, UnitAccess::read_write);
  float observed = 0, expected = 0;
  const std::array<float *, 2> items{&observed, &expected};
  read_free(15, items, AtEndOfFile::return_status);
  EXPECT_FLOAT_EQ(observed, 12.0f);
  EXPECT_FLOAT_EQ(expected, 8.4f);
  close_unit(15, recio::CloseStatus::keep);
  EXPECT_EQ(read_file("data.txt"), "12 8.4\n");
}

// Only outer blanks are dropped; the blank between the words is part of the file name.
TEST_F(NamedFiles, BlankInsideANameStays) {
  open_unit(1, " my results.txt ");
  EXPECT_TRUE(exists("my results.txt"));
}

// With the old status, a missing file is reported as F6416 and is not created.
TEST_F(NamedFiles, FileThatMustExist) {
  EXPECT_EQ(report_of([] { open_unit(15, "nowhere.dat", OpenStatus::old); }),
            open_report("6416", "nowhere.dat", "file not found"));
  EXPECT_FALSE(exists("nowhere.dat"));
}

// Opened by an ordinary user (the superuser's writes ignore permissions), in a child process.
TEST_F(NamedFiles, ReadOnlyFileIsOpenedReadOnly) {
  // The file is read-only (0444) while the directory stays searchable (0755). In the child, exit 3
  // means setuid failed, 4 means the access was wrong, and 0 is a pass.
  write_file("fixed.dat", "1 2\n");
  ::chmod("fixed.dat", 0444);
  ::chmod(dir_.path().c_str(), 0755);
  const recio_test::ChildResult result = recio_test::run_in_child([] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) {
      ::_exit(3);
    }
    open_unit(15, "fixed.dat");
    ::_exit(find_unit(15)->access == UnitAccess::read_only ? 0 : 4);
  });
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

// Every refused name leaves unit 1 unconnected, checked after each case.
TEST_F(NamedFiles, OpenFailures) {
  ::mkdir("folder", 0755);
  // A single path component of 256 characters is refused as an invalid name.
  const std::string long_component(256, 'n');
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"folder", open_report("6414", "folder", "access denied")},
      {"missing/out.txt", open_report("6416", "missing/out.txt", "file not found")},
      {long_component, open_report("6412", long_component, "invalid file name")},
      {std::string("out\0.txt", 8), open_report("6412", "out^@.txt", "invalid file name")},
      {std::string(300, 'n'), open_report("6412", std::string(259, 'n'), "invalid file name")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(report_of([&] { open_unit(1, c.name); }), c.expected) << c.name;
    EXPECT_EQ(find_unit(1), nullptr);
  }
}

// A name with more than blanks beyond its field would be cut to another name: it is refused,
// and the file of the shorter name is left alone. Blanks beyond the field change nothing.
TEST_F(NamedFiles, NamesBeyondTheirField) {
  // The {40} argument is the field length. forty + "x" has a non-blank 41st character, so it is
  // refused, and the existing file of the 40-character name keeps "keep".
  const std::string forty(40, 'f');
  write_file(forty, "keep");
  EXPECT_EQ(report_of([&] { open_unit(1, forty + "x", OpenStatus::unknown, {40}); }),
            open_report("6412", forty + "x", "invalid file name"));
  // With the second option set, blanks beyond the field are refused too, and the report names only
  // the 40 characters.
  EXPECT_EQ(report_of([&] {
              open_unit(1, forty + "   ", OpenStatus::unknown, {40, true});
            }),
            open_report("6412", forty, "invalid file name"));
  EXPECT_EQ(read_file(forty), "keep");
  EXPECT_EQ(find_unit(1), nullptr);
  // Two blanks, 38 f's and 30 blanks make 70 characters, all blank past column 40. The name is
  // accepted and trimmed to the 38 f's.
  open_unit(1, "  " + forty.substr(2) + std::string(30, ' '), OpenStatus::unknown, {40});
  EXPECT_EQ(find_unit(1)->name(), forty.substr(2));
}

TEST_F(NamedFiles, SameFileOnTwoUnits) {
  // link makes alias.txt a second name for the same file. All three spellings are refused on unit
  // 15 as the file already connected.
  open_unit(1, "shared.txt");
  ::link("shared.txt", "alias.txt");
  for (const std::string name : {"shared.txt", "./shared.txt", "alias.txt"}) {
    EXPECT_EQ(report_of([&] { open_unit(15, name); }),
              open_report("6413", name, "file already connected to another unit"));
  }
}

// The buffered "kept" is not in the file until the unit is closed, so an empty read shows that
// reopening under "./first.txt" changed nothing.
TEST_F(NamedFiles, ReopeningAUnit) {
  open_unit(1, "first.txt");
  write_edited(1, "('kept')", {});
  open_unit(1, "./first.txt"); // the same file: nothing changes
  EXPECT_EQ(read_file("first.txt"), "");
  open_unit(1, "second.txt"); // another file: the first is closed as with "keep"
  EXPECT_EQ(read_file("first.txt"), "kept\r\n");
  EXPECT_EQ(find_unit(1)->name(), "second.txt");
}

// The null device may be connected to many units, so one name fills all 61. The 62nd unit is
// refused with F6418, and no file is made for it.
TEST_F(NamedFiles, UnitTableHoldsSixtyOneUnits) {
  for (int unit = 1; unit <= 61; ++unit) {
    open_unit(unit, "nul");
  }
  EXPECT_EQ(report_of([] { open_unit(62, "one-too-many.txt"); }),
            open_report("6418", "one-too-many.txt", "too many units connected"));
  EXPECT_FALSE(exists("one-too-many.txt"));
}

// Device names ignore letter case and any extension. The literal's first character is not shown,
// and no line end is written yet.
TEST_F(NamedFiles, DeviceNames) {
  console_with_input("");
  open_unit(1, "con");
  write_edited(1, "(' to the console')", {});
  EXPECT_EQ(console_text(), "to the console");
  open_unit(2, "CON.TXT");
  EXPECT_TRUE(find_unit(2)->is_console_device);
  open_unit(3, "Nul.dat");
  open_unit(4, "NUL"); // the null device may be shared
  write_edited(3, "('discarded')", {});
  // Names of the null device create no file.
  EXPECT_FALSE(exists("Nul.dat"));
  EXPECT_FALSE(exists("NUL"));
  // A name beginning with E, L or U that has an extension is an ordinary file.
  for (const std::string name : {"err.txt", "lpt1.dat", "line.dat", "user.dat"}) {
    // Unit 20 is closed after each name, so it can be opened again for the next one.
    open_unit(20, name);
    EXPECT_EQ(find_unit(20)->kind, UnitKind::text_file) << name;
    EXPECT_TRUE(exists(name)) << name;
    close_unit(20, recio::CloseStatus::keep);
  }
}

TEST_F(NamedFiles, ErrWritesToStandardError) {
  // Standard error is captured only after the unit is opened. The record's CR LF appears once the
  // unit is closed.
  open_unit(7, "ERR");
  CapturedFd err(STDERR_FILENO);
  write_edited(7, "(' on standard error')", {});
  close_unit(7, recio::CloseStatus::keep);
  EXPECT_EQ(err.text(), "on standard error\r\n");
}

TEST_F(NamedFiles, PortsNameNoDeviceAndNoFileIsMade) {
  // Port names, even with an extension, are reported as not found, and no file of that name is
  // created.
  for (const std::string name : {"aux", "COM1", "prn", "LPT2", "line", "com3.dat"}) {
    EXPECT_EQ(report_of([&] { open_unit(1, name); }), open_report("6416", name, "file not found"));
    EXPECT_FALSE(exists(name)) << name;
  }
}

TEST_F(NamedFiles, ConsoleDeviceTwiceIsTheSameFileOnTwoUnits) {
  // Two opens of the console device, in any letter case, count as the same file on two units.
  open_unit(1, "con");
  EXPECT_EQ(report_of([] { open_unit(2, "CON"); }),
            open_report("6413", "CON", "file already connected to another unit"));
}

// The first and second blank names take argv[1] and argv[2] in turn. argv[0] is skipped, and no
// prompt is written.
TEST_F(NamedFiles, BlankNamesTakeTheCommandLineArgumentsInOrder) {
  const std::array<const char *, 3> argv{"smrpower", "a.txt", "b.txt"};
  set_command_line(3, argv.data());
  console_with_input("");
  open_unit(1, std::string(40, ' '));
  open_unit(15, "");
  EXPECT_EQ(find_unit(1)->name(), "a.txt");
  EXPECT_EQ(find_unit(15)->name(), "b.txt");
  EXPECT_EQ(console_text(), "");
}

TEST_F(NamedFiles, BlankNameWithoutArgumentsPromptsUntilANameIsTyped) {
  // The empty line and the blank line are both rejected, so the prompt is shown three times.
  // Trailing blanks are trimmed from the answer.
  console_with_input("\n   \nanswer.txt  \n");
  write_free(console_unit_number, "Enter output file name (file to be overwritten)");
  open_unit(1, std::string(40, ' '));
  EXPECT_EQ(find_unit(1)->name(), "answer.txt");
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 1? ";
  // The owed line end comes first; the console's line stays open for the next record.
  EXPECT_EQ(console_text(),
            "Enter output file name (file to be overwritten)\r\n" + prompt + prompt + prompt);
  EXPECT_TRUE(console_output_record().line_open);
}

// The only argument is blank, so the name is prompted for. Although the console line is marked
// open, the expected output has no line end before the prompt, and the negative unit number is
// shown as it is.
TEST_F(NamedFiles, BlankArgumentLeadsToThePromptWithoutALineEnd) {
  const std::array<const char *, 2> argv{"smrpower", "   "};
  set_command_line(2, argv.data());
  console_with_input("typed.txt\n");
  console_output_record().line_open = true;
  open_unit(-3, "");
  EXPECT_EQ(console_text(), "File name missing or blank - please enter file name\r\nUNIT -3? ");
  EXPECT_EQ(find_unit(-3)->name(), "typed.txt");
}

// The prompt's answer is the next line of the console input even when an earlier read has
// already taken it into the console's buffer.
TEST_F(NamedFiles, PromptTakesTheNextLineOfBufferedConsoleInput) {
  // The second read takes the empty line, so the 40-character name passed to open_unit is blank.
  // The prompt then takes "in order.txt", and the last read still gets "n".
  console_with_input("y\n\nin order.txt\nn\n");
  char answer = ' ';
  std::array<char, 40> name{};
  read_edited(console_unit_number, "(a1)", std::span<char>(&answer, 1));
  read_edited(console_unit_number, "(a40)", name);
  open_unit(1, {name.data(), name.size()});
  EXPECT_EQ(find_unit(1)->name(), "in order.txt");
  read_edited(console_unit_number, "(a1)", std::span<char>(&answer, 1));
  EXPECT_EQ(answer, 'n');
}

TEST_F(NamedFiles, EndOfInputAtThePrompt) {
  // The blank answer brings a second prompt. Reaching the end of input there ends the run with
  // F6501, reported for READ(CON).
  console_with_input("   \n");
  EXPECT_EQ(report_of([] { open_unit(15, ""); }),
            "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

} // namespace
