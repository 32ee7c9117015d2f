#include "cli/files/temporary_files.hpp"

#include "system/calls.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace cli {
namespace {

constexpr std::size_t longest_watched_path = 4096;

// A slot's path is written whole before the slot is marked in use, so that an interrupt on
// another thread never reads half a name.
struct WatchedFile {
  std::atomic<bool> in_use{false};
  char path[longest_watched_path];
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<WatchedFile, 4> watched_files;

} // namespace

int watch_temporary_file(const std::string &path) {
  if (path.size() >= longest_watched_path) {
    return -1;
  }
  for (std::size_t slot = 0; slot < watched_files.size(); ++slot) {
    WatchedFile &file = watched_files[slot];
    if (!file.in_use.load()) {
      std::memcpy(file.path, path.c_str(), path.size() + 1);
      file.in_use.store(true);
      return static_cast<int>(slot);
    }
  }
  return -1;
}

void stop_watching_temporary_file(int slot) {
  if (slot >= 0) {
    watched_files[static_cast<std::size_t>(slot)].in_use.store(false);
  }
}

void remove_temporary_files(int /*signal_number*/) {
  for (const WatchedFile &file : watched_files) {
    if (file.in_use.load()) {
      sys::calls().remove(file.path);
    }
  }
}

} // namespace cli
