// Splits one line of a table into its fields: separated by commas, semicolons, tabs or blanks,
// with RFC 4180 quoting ("New York, NY", "say ""no"""). A quoted field may run over several
// lines: the split of a record stops at the line end and goes on with the next line where it
// stopped, so that the work stays linear in the record's length. Called by the table reader.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class Separator { comma, semicolon, tab, blanks };

// The separator of a table, judged from its first line: a tab outside quotes makes it
// tab-separated, else a semicolon semicolon-separated, else a comma comma-separated, else
// fields are separated by blanks.
Separator detect_separator(std::string_view line);

enum class SplitStatus {
  complete,
  open_quote,       // a quoted field goes on past the end of the line: continue with the next
  text_after_quote, // a closing quote is followed by something other than a separator
};

// Writes the fields of the line into fields[0..count) (the vector only grows, so its strings
// keep their storage from line to line). Blanks around a field are not part of it; with
// blank-separated fields, blanks at the start and end of the line separate nothing.
SplitStatus split_fields(std::string_view line, Separator separator,
                         std::vector<std::string> &fields, std::size_t &count);

// After open_quote: the next line goes on with the open field, fields[count - 1], after a line
// feed, and the split goes on to the end of this line.
SplitStatus continue_quoted_field(std::string_view line, Separator separator,
                                  std::vector<std::string> &fields, std::size_t &count);

} // namespace cli
