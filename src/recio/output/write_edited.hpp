// Writing records by a layout: the descriptor string is interpreted descriptor by descriptor,
// editing the values in order into its F fields. A layout is read once and its descriptors kept
// (layout_cache); a malformed one still ends the run only where the write reaches the fault.
//
// Owns write_edited. Called by the dialogue; the records go to the console or a file unit
// through the record builder.
#pragma once

#include <span>
#include <string_view>

namespace recio {

// Writes records to the unit (console_unit_number or a connected unit number) by the layout.
// The layout is read as the write reaches each descriptor; it stops at its closing parenthesis
// or at the first F field for which no value is left. Values beyond the layout's F fields are
// ignored. A malformed layout, or a value meeting an A field, ends the run with report F6099
// when the write gets there.
void write_edited(int unit, std::string_view layout, std::span<const float> values);

} // namespace recio
