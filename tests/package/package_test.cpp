// Installing: cmake --install puts the program and its man page under a prefix, and cpack
// builds a .deb that, unpacked into a fresh root, runs the example cohort.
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
  EXPECT_NE(run("dpkg-deb -f '" + deb + "' Depends").out.find("libstdc++6"), std::string::npos);
  const CommandResult contents = run("dpkg-deb -c '" + deb + "'");
  for (const char *path : {"./usr/bin/smrpower", "./usr/share/man/man1/smrpower.1",
                           "./usr/share/doc/smrpower/examples/cohort.csv"}) {
    EXPECT_NE(contents.out.find(path), std::string::npos) << path;
  }

  const std::string root = dir.file("root");
  const CommandResult unpack = run("dpkg-deb -x '" + deb + "' '" + root + "'");
  ASSERT_EQ(unpack.status, 0) << unpack.out;
  expect_example_runs(root + "/usr", root + "/usr/bin/smrpower");
}

} // namespace
