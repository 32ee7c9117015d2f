// Where the command line writes its table or plot: standard output, or a named file that
// changes only when the run succeeds. A path is taken as a shell redirection takes it, after
// its final symbolic links:
// - a device, FIFO or other file that is not a regular one is opened and written through;
// - a new file, or a regular file of one name, is written under a temporary name in its folder
//   and renamed over it at commit, with the old file's mode, owner and group (as far as the
//   user may give them); otherwise the temporary file is removed and the old file is left as
//   it was;
// - a regular file of several names (hard links) is written under a temporary name too, and
//   copied into the file at commit, so that every name shows the new table.
// Owned by the command line's modes.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace cli {

class OutputFile {
public:
  // An empty path or "-" is standard output. Throws CommandLineError when the path cannot be
  // written to (a folder, a device that cannot be opened, no temporary file can be made).
  explicit OutputFile(const std::string &path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // Throws CommandLineError when the bytes cannot be written.
  void write(std::string_view bytes);

  // Makes the written bytes durable, all but naming them: what can fail before commit.
  // Throws CommandLineError when that fails.
  void finish();

  // Finishes, then gives the file its name. Throws CommandLineError when that fails.
  void commit();

private:
  enum class Way { standard_output, write_through, replace, copy_into };
  void open_temporary_beside(const std::string &target);
  void give_mode(const struct stat *replaced);
  void discard();
  void close_written();
  void copy_into_target();
  [[noreturn]] void fail(const std::string &what) const;
  std::string path_;           // as the user gave it, for messages
  std::string target_;         // the file its final symbolic links lead to
  std::string temporary_path_; // empty when written through
  Way way_ = Way::standard_output;
  int fd_ = -1;
  int watched_slot_ = -1; // where an interrupt finds the temporary file's name
  bool finished_ = false;
  bool committed_ = false;
};

// Whether two output paths name one file: the same text, or the same existing file.
bool same_output_file(const std::string &first, const std::string &second);

} // namespace cli
