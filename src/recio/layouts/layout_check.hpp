// The compile-time check of a record layout against the values written with it.
//
// Owns is_layout_for, which the dialogue's layouts pass in a static_assert, so that a layout
// that would end the run with an invalid-layout report, or that edits more or fewer values
// than its write passes, does not build.
#pragma once

#include "recio/layouts/layout_reader.hpp"

#include <cstddef>
#include <string_view>

namespace recio {

// True when the layout reads to its closing parenthesis without a malformed descriptor, has
// no A field, and has exactly value_count F fields: a write with that many values then writes
// the whole layout.
constexpr bool is_layout_for(std::string_view layout, std::size_t value_count) {
  LayoutReader reader(layout);
  std::size_t real_fields = 0;
  for (;;) {
    switch (reader.next().kind) {
    case DescriptorKind::end:
      return real_fields == value_count;
    case DescriptorKind::malformed:
    case DescriptorKind::character_field:
      return false;
    case DescriptorKind::real_field:
      ++real_fields;
      break;
    case DescriptorKind::literal:
    case DescriptorKind::new_record:
    case DescriptorKind::column:
    case DescriptorKind::skip:
      break;
    }
  }
}

} // namespace recio
