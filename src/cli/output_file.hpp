// Where the command line writes its table: standard output, or a named file that appears only
// when the run succeeds. The file is written under a temporary name beside it and renamed at
// commit; otherwise the temporary file is removed and an existing file of that name is left as
// it was. Owned by the command line's modes.
#pragma once

#include <string>
#include <string_view>

namespace cli {

class OutputFile {
public:
  // An empty path or "-" is standard output. Throws CommandLineError when the temporary file
  // cannot be created.
  explicit OutputFile(const std::string &path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Throws CommandLineError when the bytes cannot be written.
  void write(std::string_view bytes);

  // Gives the file its name. Throws CommandLineError when that fails.
  void commit();

private:
  void fail(const std::string &what);
  std::string path_;
  std::string temporary_path_;
  int fd_ = -1;
  int watched_slot_ = -1; // where an interrupt finds the temporary file's name
  bool committed_ = false;
};

} // namespace cli
