// Device names: the names that connect a unit to the console or one of its neighbours instead
// of a file.
//
// Owns the table of device names and the rule that reads a name as one. Called by named files.
#pragma once

#include <string_view>

namespace recio {

enum class Device { none, console, standard_error, null, unavailable };

// The part of the name before its last "." names a device when it is 3 or 4 characters long
// and in the table (CON, USER, ERR, NUL, and the serial and printer ports, which are
// unavailable). An extension is dropped (con.txt is the console), except that a name
// beginning with E, L or U that has one is an ordinary file (err.txt, line.dat, user.dat).
Device device_named(std::string_view name);

} // namespace recio
