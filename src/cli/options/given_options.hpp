// The options as the command line gives them, before a mode takes them, and the checks the
// modes share: numbers as an option gives them, lists of them, the test's critical value, the
// pooling of rows (the table's and the cohort's), and the refusal of an option of another mode.
// Called by the option parser and each mode's options.
#pragma once

#include "cli/options/option_table.hpp"
#include "cli/options/options.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The text of an option that takes a value, and whether it was given at all (its value may be
// empty, which is refused rather than taken for the default).
struct OptionText {
  std::string text;
  bool given = false;
};

// The options as given, before they are checked against the mode: each option of the table by
// its long name, with its text (a flag's is empty) and whether it appeared.
struct GivenOptions {
  std::vector<std::string> data;          // the values of --table
  std::vector<std::string> after_options; // after "--": data files
  std::map<std::string_view, OptionText> by_name;

  const OptionText &operator[](std::string_view name) const { return by_name.at(name); }
  bool has(std::string_view name) const { return by_name.at(name).given; }
};

// Throws CommandLineError with the message unless the condition holds.
void require(bool condition, const std::string &message);

// A number as an option gives it: decimal (no hexadecimal, no octal), finite, not empty.
// Messages about it show the text as given, not the value rounded.
GivenNumber given_number(const std::string &option, const std::string &text);

// A comma-separated list of numbers, as --smr 1.25,1.5,2 gives it.
std::vector<GivenNumber> number_list(const std::string &option, const std::string &text);

// Refuses the first number not valid, with "what, found TEXT".
void require_each(const std::vector<GivenNumber> &numbers, bool (*valid)(double),
                  const std::string &what);

bool is_positive(double value);

// The test's critical value: --zalpha itself, or from the one-sided level --alpha as
// Phi^-1(1 - alpha), taken as -Phi^-1(alpha) so that a small alpha keeps its precision; with
// --sided 2, --alpha is a two-sided level and the one-sided test takes half of it.
void settle_zalpha(Settings &settings, const GivenOptions &given);

// The one-sided tests whose power is shown, from --test: a comma-separated list of their names,
// each once.
void settle_tests(Settings &settings, const GivenOptions &given);

// The test and limits of each row: a single --smr, --zalpha or --alpha (with --sided), --test,
// --level, --ci and --two-sided. The mode's option names it in messages ("--table takes a single
// --smr").
void settle_design(Settings &settings, const GivenOptions &given, const std::string &mode);

// How the rows are pooled, tested and compared: --pool-by, --total, --trend with --scores, and
// --compare, each column by its name in the output; exact figures only.
void settle_pooling(Settings &settings, const GivenOptions &given);

// Refuses any option given that the mode does not take, naming the mode it belongs to.
void refuse_options_of_other_modes(const GivenOptions &given, ModeSet mode);

} // namespace cli
