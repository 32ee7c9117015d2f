// A fresh temporary folder for the files of one test, removed with everything in it.
#pragma once

#include <string>

namespace test_support {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // The contents of a file of the folder, and writing one.
  std::string read(const std::string &name) const;
  void write(const std::string &name, const std::string &contents) const;
  bool exists(const std::string &name) const;

private:
  std::string path_;
};

// The whole contents of the file at the path (empty when it cannot be read), and writing it.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &contents);

} // namespace test_support
