/*
 * A FieldCursor walks each line once, left to right. split_fields starts a record and
 * continue_quoted_field resumes one whose last quoted field is still open; both hand over to
 * split_from, which alternates plain or quoted fields with separators. Fields are written in place
 * into the caller's vector, reusing its strings, and count marks how many are valid. The returned
 * status tells the caller whether the record is done, must take the next line, or is broken.
 */
#include "cli/tables/field_splitter.hpp"

namespace cli {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char separator_char(Separator separator) {
  switch (separator) {
  case Separator::tab:
    return '\t';
  case Separator::semicolon:
    return ';';
  // Blanks never reach this switch, because at_separator tests them itself; the default serves
  // comma.
  default:
    return ',';
  }
}

class FieldCursor {
public:
  FieldCursor(std::string_view line, Separator separator) : line_(line), separator_(separator) {}

  bool at_end() const { return pos_ == line_.size(); }

  // Blanks that pad a field; tabs are separators in a tab-separated table.
  void skip_padding() {
    // In a blanks table a tab is padding, which lets skip_separator swallow a whole run of spaces
    // and tabs.
    while (!at_end() && (line_[pos_] == ' ' || (line_[pos_] == '\t' && !tab_separated()))) {
      ++pos_;
    }
  }

  bool at_separator() const {
    if (at_end()) {
      return false;
    }
    return separator_ == Separator::blanks ? is_blank(line_[pos_])
                                           : line_[pos_] == separator_char(separator_);
  }

  void skip_separator() {
    if (separator_ == Separator::blanks) {
      skip_padding();
    } else {
      ++pos_;
    }
  }

  void skip_opening_quote() { ++pos_; }

  // The rest of a quoted field, up to its closing quote, a doubled quote standing for one; false
  // when the line ends first (all of it is then in the field).
  bool read_quoted(std::string &field) {
    for (;;) {
      // Jumping from quote to quote keeps the scan linear; for example, say ""no"" yields say
      // "no".
      const auto quote = line_.find('"', pos_);
      if (quote == std::string_view::npos) {
        field.append(line_.substr(pos_));
        pos_ = line_.size();
        return false;
      }
      field.append(line_.substr(pos_, quote - pos_));
      pos_ = quote + 1;
      // A quote not followed by another closes the field; a doubled quote adds one quote and the
      // scan goes on.
      if (at_end() || line_[pos_] != '"') {
        return true;
      }
      field.push_back('"');
      ++pos_;
    }
  }

  void read_plain(std::string &field) {
    const std::size_t start = pos_;
    while (!at_end() && !at_separator()) {
      ++pos_;
    }
    std::string_view text = line_.substr(start, pos_ - start);
    // Trailing blanks are cut here; the leading ones were already skipped as padding.
    while (!text.empty() && is_blank(text.back())) {
      text.remove_suffix(1);
    }
    field.assign(text);
  }

  bool at_quote() const { return !at_end() && line_[pos_] == '"'; }

private:
  bool tab_separated() const { return separator_ == Separator::tab; }
  std::string_view line_;
  Separator separator_;
  std::size_t pos_ = 0;
};

} // namespace

Separator detect_separator(std::string_view line) {
  bool quoted = false;
  bool semicolon = false;
  bool comma = false;
  for (const char c : line) {
    // Quotes toggle a flag so that separators inside a quoted field are ignored; a tab outside
    // quotes decides at once, as in a;b<tab>c.
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '\t') {
      return Separator::tab;
    } else if (!quoted) {
      semicolon = semicolon || c == ';';
      comma = comma || c == ',';
    }
  }
  // A semicolon wins over a comma, so a;1,5 is semicolon-separated, the decimal-comma case.
  return semicolon ? Separator::semicolon : comma ? Separator::comma : Separator::blanks;
}

namespace {

// The split from the cursor on; in_quote: the cursor is inside the quoted field fields[count - 1].
SplitStatus split_from(FieldCursor &cursor, Separator separator, std::vector<std::string> &fields,
                       std::size_t &count, bool in_quote) {
  for (;;) {
    if (!in_quote) {
      // The vector grows only when a new column is reached, so the earlier strings keep their
      // storage.
      if (fields.size() == count) {
        fields.emplace_back();
      }
      fields[count++].clear();
      // A field is quoted only when its first character after padding is a quote; a quote later in
      // a plain field stays as text.
      in_quote = cursor.at_quote();
      if (in_quote) {
        cursor.skip_opening_quote();
      } else {
        cursor.read_plain(fields[count - 1]);
      }
    }
    if (in_quote) {
      if (!cursor.read_quoted(fields[count - 1])) {
        return SplitStatus::open_quote;
      }
      in_quote = false;
      // With blanks, padding after the closing quote is the separator itself, so it is left for
      // at_separator to find.
      if (separator != Separator::blanks) {
        cursor.skip_padding();
      }
      if (!cursor.at_end() && !cursor.at_separator()) {
        return SplitStatus::text_after_quote;
      }
    }
    if (cursor.at_end()) {
      return SplitStatus::complete;
    }
    cursor.skip_separator();
    // With blanks, a trailing run of blanks separates nothing; with other separators a trailing
    // one makes an empty last field, so a, gives "a" and "".
    if (separator == Separator::blanks && cursor.at_end()) {
      return SplitStatus::complete;
    }
    cursor.skip_padding();
  }
}

} // namespace

SplitStatus split_fields(std::string_view line, Separator separator,
                         std::vector<std::string> &fields, std::size_t &count) {
  count = 0;
  FieldCursor cursor(line, separator);
  cursor.skip_padding();
  // A line of only blanks in a blanks table gives zero fields rather than one empty field.
  if (separator == Separator::blanks && cursor.at_end()) {
    return SplitStatus::complete;
  }
  return split_from(cursor, separator, fields, count, false);
}

SplitStatus continue_quoted_field(std::string_view line, Separator separator,
                                  std::vector<std::string> &fields, std::size_t &count) {
  FieldCursor cursor(line, separator);
  // The line break inside the quotes becomes part of the field, and in_quote true resumes
  // read_quoted without opening a new field; count is at least one after open_quote.
  fields[count - 1].push_back('\n');
  return split_from(cursor, separator, fields, count, true);
}

} // namespace cli
