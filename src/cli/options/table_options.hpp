// The table mode's options: the tables to read, how to read them, and the test and limits of
// each record, checked and settled; and its section of --help. Called by the option parser.
#pragma once

#include "cli/options/given_options.hpp"

#include <string_view>

namespace cli {

// Settles the table mode's settings from the options given. Throws CommandLineError for
// anything invalid.
void settle_table(Settings &settings, const GivenOptions &given);

// The table mode's section of --help.
std::string_view table_help_section();

} // namespace cli
