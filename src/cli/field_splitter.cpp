/*
 * Splits one table line into fields separated by tabs, commas or runs of blanks. detect_separator
 * chooses from characters outside quotes: a tab wins, then a comma, else blanks. split_fields
 * moves a FieldCursor along the line, reusing the caller's strings and setting the field count.
 * Quoted fields take "" as one quote, and plain fields lose their surrounding blanks.
 */
#include "cli/field_splitter.hpp"

namespace cli {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char separator_char(Separator separator) { return separator == Separator::tab ? '\t' : ','; }

class FieldCursor {
public:
  FieldCursor(std::string_view line, Separator separator) : line_(line), separator_(separator) {}

  bool at_end() const { return pos_ == line_.size(); }

  // Blanks that pad a field; tabs are separators in a tab-separated table.
  void skip_padding() {
    // In a tab table, tabs are not padding, so two adjacent tabs still enclose an empty field.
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
      // One comma or tab is consumed, so "a,,b" gives an empty middle field.
      ++pos_;
    }
  }

  // A field that opens with a quote: up to the closing quote, a doubled quote standing for one.
  bool read_quoted(std::string &field) {
    // Skips the opening quote. Without a closing quote the field is open, e.g. "a""b" gives a"b.
    ++pos_;
    for (;;) {
      const auto quote = line_.find('"', pos_);
      if (quote == std::string_view::npos) {
        return false;
      }
      field.append(line_.substr(pos_, quote - pos_));
      pos_ = quote + 1;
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
    // Trailing blanks are trimmed here; skip_padding has already removed the leading ones.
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
  bool comma = false;
  for (const char c : line) {
    // Quotes toggle, so a comma or tab inside "..." does not decide the separator.
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == '\t') {
      return Separator::tab;
    } else if (!quoted && c == ',') {
      comma = true;
    }
  }
  return comma ? Separator::comma : Separator::blanks;
}

SplitStatus split_fields(std::string_view line, Separator separator,
                         std::vector<std::string> &fields, std::size_t &count) {
  count = 0;
  FieldCursor cursor(line, separator);
  cursor.skip_padding();
  // A blank line gives no fields in a blank-separated table, but one empty field with commas or
  // tabs.
  if (separator == Separator::blanks && cursor.at_end()) {
    return SplitStatus::complete;
  }
  for (;;) {
    if (fields.size() == count) {
      fields.emplace_back();
    }
    std::string &field = fields[count++];
    field.clear();
    if (cursor.at_quote()) {
      if (!cursor.read_quoted(field)) {
        return SplitStatus::open_quote;
      }
      // With blanks, the blank after the quote is itself the separator, so it must not be skipped
      // as padding.
      if (separator != Separator::blanks) {
        cursor.skip_padding();
      }
      if (!cursor.at_end() && !cursor.at_separator()) {
        return SplitStatus::text_after_quote;
      }
    } else {
      cursor.read_plain(field);
    }
    if (cursor.at_end()) {
      return SplitStatus::complete;
    }
    cursor.skip_separator();
    // Trailing blanks add no field, whereas "a," with commas gives a second, empty field.
    if (separator == Separator::blanks && cursor.at_end()) {
      return SplitStatus::complete;
    }
    cursor.skip_padding();
  }
}

} // namespace cli
