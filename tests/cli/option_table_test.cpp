// The option table against what users see: every option it lists is one CLI11 knows, shown in
// --help with the name of its value, its words and its default, and described in the man page
// with the name of its value; and every option --help and the man page name is in the table.
#include "cli/command_line_error.hpp"
#include "cli/options/option_table.hpp"
#include "cli/options/options.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {
namespace {

// The man page writes each hyphen as "\-".
std::string as_in_the_man_page(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  }
  return escaped;
}

// The long option names a text mentions ("--name", or "\-\-name" in the man page), leaving out
// a value joined to its option ("--output=--name") and a bare "--".
std::set<std::string> long_options_named(std::string text) {
  for (auto at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) {
    text.erase(at, 1);
  }
  std::set<std::string> names;
  for (auto at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    const bool joined = at > 0 && text[at - 1] == '=';
    auto end = at + 2;
    while (end < text.size() &&
           (std::islower(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) {
      ++end;
    }
    if (!joined && end > at + 2) {
      names.insert(text.substr(at, end - at));
    }
  }
  return names;
}

std::set<std::string> long_names_in_the_table() {
  std::set<std::string> names;
  for (const auto &entry : option_table()) {
    names.emplace(long_name(entry));
  }
  return names;
}

// Runs of blanks as one blank.
std::string spaced(std::string_view text) {
  std::string single;
  for (const char c : text) {
    if ((c != ' ' && c != '\n') || (!single.empty() && single.back() != ' ')) {
      single += c == '\n' ? ' ' : c;
    }
  }
  return single;
}

// The option's lines of --help: the first line listing it ("  --name" or "  -x, --name"), and
// the lines after it up to the next option's, blanks run together.
std::string help_of(std::string_view name) {
  std::istringstream help(help_text());
  std::string block;
  for (std::string line; std::getline(help, line);) {
    const bool option_line = line.starts_with("  -");
    if (!block.empty() && option_line) {
      break;
    }
    const auto at = line.find(name);
    const auto after = at == std::string::npos ? at : at + name.size();
    if (!block.empty() || (option_line && after != std::string::npos &&
                           (after == line.size() || line[after] == ' ' || line[after] == ','))) {
      block += line + ' ';
    }
  }
  return spaced(block);
}

// Whether an option's help names its default: "(default 6)", "(default: standard output)", or
// for a choice "exact: ... (default)".
bool names_its_default(const std::string &help, std::string_view value) {
  const std::string shown(value);
  return help.find("(default " + shown) != std::string::npos ||
         help.find("(default: " + shown) != std::string::npos ||
         (help.find(" " + shown + ": ") != std::string::npos &&
          help.find("(default)") != std::string::npos);
}

// The first choice of a value name such as "csv|tsv|text", or the whole name.
std::string first_choice(std::string_view value_name) {
  return std::string(value_name.substr(0, value_name.find('|')));
}

TEST(OptionTable, EveryOptionIsOneTheParserKnows) {
  for (const auto &entry : option_table()) {
    std::vector<std::string> args{"smrpower", std::string(long_name(entry))};
    if (entry.kind == OptionKind::value) {
      args.push_back(first_choice(entry.value_name));
    }
    std::vector<const char *> argv;
    for (const auto &arg : args) {
      argv.push_back(arg.c_str());
    }
    try {
      parse_options(static_cast<int>(argv.size()), argv.data());
    } catch (const CommandLineError &error) {
      EXPECT_EQ(std::string(error.what()).find("unknown argument"), std::string::npos)
          << long_name(entry) << ": " << error.what();
    }
  }
}

TEST(OptionTable, HelpShowsEachOptionWithItsValueWordsAndDefault) {
  const std::string all_help = spaced(help_text());
  for (const auto &entry : option_table()) {
    const std::string help = help_of(long_name(entry));
    EXPECT_NE((help.empty() ? all_help : help).find(entry.help), std::string::npos) << entry.help;
    const std::string shown = std::string(long_name(entry)) +
                              (entry.value_name.empty() ? "" : " " + std::string(entry.value_name));
    EXPECT_NE(std::string(help_text()).find(shown), std::string::npos) << shown;
    if (!entry.default_value.empty()) {
      EXPECT_TRUE(names_its_default(help, entry.default_value)) << help;
    }
  }
  EXPECT_EQ(long_options_named(help_text()), long_names_in_the_table());
}

TEST(OptionTable, TheManPageDescribesEachOptionWithItsValue) {
  const std::string page = test_support::read_file(SMR_MAN_PAGE);
  ASSERT_FALSE(page.empty());
  for (const auto &entry : option_table()) {
    std::string described = as_in_the_man_page(long_name(entry));
    if (!entry.value_name.empty()) {
      described += " \" " + first_choice(entry.value_name);
    }
    EXPECT_NE(page.find(described), std::string::npos) << described;
  }
  EXPECT_EQ(long_options_named(page), long_names_in_the_table());
}

TEST(OptionTable, ChoicesAreTheValuesHelpShows) {
  for (const auto &entry : option_table()) {
    if (!entry.choices.empty()) {
      EXPECT_EQ(entry.choices, entry.value_name) << long_name(entry);
    }
  }
}

} // namespace
} // namespace cli
