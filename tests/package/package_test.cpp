// Installing: cmake --install puts the program and its man page under a prefix, and cpack
// builds a .deb that, unpacked into a fresh root, runs the example cohort, its program stripped
// and its debug information in a debug-symbol package beside it.
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct CommandResult {
  std::string out;
  int status = -1;
};

// Runs a shell command; its standard output, and its exit status (-1 when a signal ended it).
CommandResult run(const std::string &command) {
  CommandResult result;
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  std::array<char, 4096> buffer{};
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.out.append(buffer.data(), count);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

const std::string build_dir = SMR_BUILD_DIR;
const std::string source_dir = SMR_SOURCE_DIR;

// The example cohort run by the program under root: its table must be the expected one.
void expect_example_runs(const std::string &root, const std::string &program) {
  const std::string examples = root + "/share/doc/smrpower/examples";
  const CommandResult table = run(program + " --table " + examples + "/cohort.csv");
  EXPECT_EQ(table.status, 0) << table.out;
  EXPECT_EQ(table.out, test_support::read_file(source_dir + "/examples/cohort-smr.csv"));
  EXPECT_EQ(test_support::read_file(examples + "/cohort-smr.csv"), table.out);
}

// The section names of an ELF file, one a line.
std::string sections(const std::string &file) {
  return run("readelf -W -S '" + file +
             "' | awk '$1 == \"[\" { print $3 } $1 ~ /^\\[[0-9]+\\]$/ "
             "{ print $2 }'")
      .out;
}

bool has_section(const std::string &file, const std::string &name) {
  return ("\n" + sections(file)).find("\n" + name + "\n") != std::string::npos;
}

// The package declares the shared libraries the program loads, and none when it loads none (the
// static build).
void expect_depends_on_what_it_loads(const std::string &deb, const std::string &program) {
  const CommandResult needed = run("readelf -W -d '" + program + "' | grep -c '(NEEDED)'");
  const std::string depends = run("dpkg-deb -f '" + deb + "' Depends").out;
  if (needed.out == "0\n") {
    const std::string control = run("dpkg-deb -f '" + deb + "'").out;
    EXPECT_EQ(("\n" + control).find("\nDepends:"), std::string::npos)
        << "a static program depends on no library:\n"
        << control;
  } else {
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  }
}

// The packaged program has no symbol table or debug information; the debug-symbol package
// beside it holds the debug information under the program's build ID.
void expect_stripped_with_separate_debug_information(const std::string &folder,
                                                     const std::string &program) {
  ASSERT_TRUE(has_section(program, ".text")) << sections(program);
  EXPECT_FALSE(has_section(program, ".symtab"));
  EXPECT_FALSE(has_section(program, ".debug_info"));
  const CommandResult found = run("ls '" + folder + "'/smrpower-dbgsym_*.ddeb");
  ASSERT_EQ(found.status, 0) << found.out;
  const std::string ddeb = found.out.substr(0, found.out.find('\n'));
  const std::string root = folder + "/debug-root";
  ASSERT_EQ(run("dpkg-deb -x '" + ddeb + "' '" + root + "'").status, 0);
  const CommandResult debug_file = run("ls '" + root + "'/usr/lib/debug/.build-id/*/*.debug");
  ASSERT_EQ(debug_file.status, 0) << debug_file.out;
  EXPECT_TRUE(has_section(debug_file.out.substr(0, debug_file.out.find('\n')), ".debug_info"));
}

TEST(Package, CmakeInstallPutsTheProgramAndManPageUnderThePrefix) {
  test_support::TempDir dir;
  const std::string prefix = dir.file("prefix");
  const CommandResult install =
      run("cmake --install '" + build_dir + "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.out;
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/man/man1/smrpower.1"));
  EXPECT_TRUE(std::filesystem::exists(prefix + "/share/doc/smrpower/LICENSE"));
  expect_example_runs(prefix, prefix + "/bin/smrpower");
  EXPECT_EQ(run(prefix + "/bin/smrpower --version").out.rfind("smrpower ", 0), 0U);
}

TEST(Package, TheDebianPackageUnpacksAndRuns) {
  test_support::TempDir dir;
  const CommandResult pack = run("cd '" + dir.path() + "' && cpack -G DEB --config '" + build_dir +
                                 "/CPackConfig.cmake' -B '" + dir.file("deb") + "'");
  ASSERT_EQ(pack.status, 0) << pack.out;
  const CommandResult found = run("ls '" + dir.file("deb") + "'/smrpower_*.deb");
  ASSERT_EQ(found.status, 0) << found.out;
  const std::string deb = found.out.substr(0, found.out.find('\n'));

  EXPECT_EQ(run("dpkg-deb -f '" + deb + "' Package").out, "smrpower\n");
  expect_depends_on_what_it_loads(deb, build_dir + "/smrpower");
  const CommandResult contents = run("dpkg-deb -c '" + deb + "'");
  for (const char *path : {"./usr/bin/smrpower", "./usr/share/man/man1/smrpower.1",
                           "./usr/share/doc/smrpower/examples/cohort.csv"}) {
    EXPECT_NE(contents.out.find(path), std::string::npos) << path;
  }

  const std::string root = dir.file("root");
  const CommandResult unpack = run("dpkg-deb -x '" + deb + "' '" + root + "'");
  ASSERT_EQ(unpack.status, 0) << unpack.out;
  expect_example_runs(root + "/usr", root + "/usr/bin/smrpower");
  expect_stripped_with_separate_debug_information(dir.file("deb"), root + "/usr/bin/smrpower");
}

} // namespace
