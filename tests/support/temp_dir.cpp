/*
 * Makes a uniquely named folder under /tmp for one test and deletes it with everything inside when
 * the object is destroyed. read, write and exists turn a name into a path inside the folder
 * through file(), then hand it to the free helpers, which move whole files as raw bytes.
 */
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace test_support {

TempDir::TempDir() {
  // mkdtemp overwrites the trailing XXXXXX in place, so the template must be a writable array and
  // not a string literal.
  char name[] = "/tmp/smrpower-test-XXXXXX";
  if (::mkdtemp(name) == nullptr) {
    throw std::runtime_error("no temporary folder");
  }
  path_ = name;
}

TempDir::~TempDir() {
  // Tests may leave read-only files and folders behind.
  const std::string command = "chmod -R u+rwx '" + path_ + "' && rm -rf '" + path_ + "'";
  (void)std::system(command.c_str());
}

std::string TempDir::read(const std::string &name) const { return read_file(file(name)); }

void TempDir::write(const std::string &name, const std::string &contents) const {
  write_file(file(name), contents);
}

bool TempDir::exists(const std::string &name) const {
  return ::access(file(name).c_str(), F_OK) == 0;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string &path, const std::string &contents) {
  // trunc drops any earlier contents, so each write replaces the whole file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

} // namespace test_support
