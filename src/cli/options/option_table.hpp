// The command line's options, one entry each: its names, the name of its value, its help, the
// modes that take it, its default and its kind. The entries drive CLI11's registration and the
// refusal of an option its mode does not take; a test holds --help and the man page to them.
// Called by the option parser, and by its tests.
#pragma once

#include <span>
#include <string_view>

namespace cli {

enum class OptionKind {
  flag,   // no value: --plan
  value,  // one value: --zalpha Z
  values, // any number of values, each its own argument: --table DATA...
};

// The modes an option belongs to, as bits: the table, the plan, the cohort, some of them, or
// none (the options that choose a mode, and --help and --version).
enum ModeSet : unsigned {
  no_mode = 0U,
  table_mode = 1U,
  plan_mode = 2U,
  cohort_mode = 4U,
  both_modes = table_mode | plan_mode,
  table_and_cohort = table_mode | cohort_mode,
  all_modes = table_mode | plan_mode | cohort_mode,
};

struct OptionEntry {
  std::string_view names;         // as CLI11 takes them, the long name last: "-o,--output"
  std::string_view value_name;    // as --help shows it: "FILE", "csv|tsv|text"; empty for a flag
  std::string_view help;          // what it does, as --help words it
  ModeSet modes;                  // the modes that take it
  std::string_view default_value; // as --help words it; empty when it has none
  OptionKind kind;
  std::string_view choices; // the values allowed, separated by '|'; empty: any value
};

// Every option, in the order --help shows them.
std::span<const OptionEntry> option_table();

// The name an entry is known by: its long name, "--output".
std::string_view long_name(const OptionEntry &entry);

} // namespace cli
