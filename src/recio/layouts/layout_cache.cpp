#include "recio/layouts/layout_cache.hpp"

#include <algorithm>
#include <array>

namespace recio {
namespace {

// A layout's own copy of its characters, which its literals' texts point into.
struct CachedLayout {
  std::array<char, max_cached_layout_length> characters;
  std::size_t length = 0;
  std::array<Descriptor, max_cached_descriptors> descriptors;
  std::size_t descriptor_count = 0; // 0: the slot is free
};

std::array<CachedLayout, cached_layout_count> cache{};
std::size_t next_replaced = 0;

bool holds(const CachedLayout &cached, std::string_view layout) {
  return cached.descriptor_count > 0 && cached.length == layout.size() &&
         std::equal(layout.begin(), layout.end(), cached.characters.begin());
}

// Reads the layout into the slot; false, with the slot left free, when its descriptors do not
// fit.
bool read_into(CachedLayout &cached, std::string_view layout) {
  std::copy(layout.begin(), layout.end(), cached.characters.begin());
  cached.length = layout.size();
  cached.descriptor_count = 0;
  LayoutReader reader({cached.characters.data(), cached.length});
  for (std::size_t count = 0; count < cached.descriptors.size();) {
    const Descriptor descriptor = reader.next();
    cached.descriptors[count++] = descriptor;
    if (descriptor.kind == DescriptorKind::end || descriptor.kind == DescriptorKind::malformed) {
      cached.descriptor_count = count;
      return true;
    }
  }
  return false;
}

} // namespace

std::span<const Descriptor> pre_read_layout(std::string_view layout) {
  const auto found = std::find_if(cache.begin(), cache.end(),
                                  [layout](const CachedLayout &c) { return holds(c, layout); });
  if (found != cache.end()) {
    return {found->descriptors.data(), found->descriptor_count};
  }
  if (layout.size() > max_cached_layout_length) {
    return {};
  }
  CachedLayout &slot = cache[next_replaced];
  if (!read_into(slot, layout)) {
    return {};
  }
  next_replaced = (next_replaced + 1) % cache.size();
  return {slot.descriptors.data(), slot.descriptor_count};
}

} // namespace recio
