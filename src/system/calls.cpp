#include "system/calls.hpp"

#include <atomic>

namespace sys {
namespace {

// The table a test installed, or none: the system's own table is then in use.
std::atomic<const Calls *> installed{nullptr};
static_assert(std::atomic<const Calls *>::is_always_lock_free);

} // namespace

const Calls &calls() {
  const Calls *replacement = installed.load(std::memory_order_acquire);
  return replacement != nullptr ? *replacement : native_calls();
}

CallsOverride::CallsOverride(const Calls &replacement)
    : previous_(installed.exchange(&replacement, std::memory_order_acq_rel)) {}

CallsOverride::~CallsOverride() { installed.store(previous_, std::memory_order_release); }

} // namespace sys
