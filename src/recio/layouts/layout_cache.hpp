// Layouts read once: the descriptors of each layout a write uses, kept for its later writes.
//
// Owns a small cache in static storage, keyed by the layout's characters, so that a layout
// written once per record is not read again for every record. The descriptors are exactly
// those LayoutReader gives, so a write from them behaves as a write that reads the layout as
// it goes, a malformed layout included. Used by write_edited.
#pragma once

#include "recio/layouts/layout_reader.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace recio {

inline constexpr std::size_t cached_layout_count = 8;
inline constexpr std::size_t max_cached_layout_length = 512;
inline constexpr std::size_t max_cached_descriptors = 64;

// The layout's descriptors in order, up to and including the one after which it is read no
// further (its closing parenthesis, or a malformed descriptor). Empty when the layout is too
// long for the cache: it is then read as the write goes. The span stays valid until the next
// call.
std::span<const Descriptor> pre_read_layout(std::string_view layout);

} // namespace recio
