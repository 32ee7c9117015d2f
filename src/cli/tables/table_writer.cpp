#include "cli/tables/table_writer.hpp"

#include "cli/tables/text_number.hpp"

#include <algorithm>

namespace cli {
namespace {

constexpr std::size_t flush_size = std::size_t{1} << 16;

// Text tables size their columns on this many rows; a longer cell further down widens only
// its own row.
constexpr std::size_t rows_for_widths = 1000;

constexpr std::string_view text_gap = "  ";
constexpr std::string_view text_missing = "-";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool has_blanks_around(std::string_view text) {
  return !text.empty() && (is_blank(text.front()) || is_blank(text.back()));
}

// The first non-blank character of the text, or none.
char first_non_blank(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? '\0' : text[first];
}

// The table reader skips a line whose first non-blank is "#" (a comment), reads a field that
// opens with a quote as quoted, in CSV and TSV alike, and trims blanks around fields. A cell it
// would read otherwise than written is quoted, its quotes doubled; in CSV also, as RFC 4180
// has it, a cell with a comma, quote or line end. starts_line: only blanks precede the cell on
// its line.
bool needs_quotes(std::string_view text, TableFormat format, bool starts_line) {
  const char first = first_non_blank(text);
  if ((starts_line && first == '#') || first == '"' || has_blanks_around(text)) {
    return true;
  }
  return format == TableFormat::csv && std::any_of(text.begin(), text.end(), [](char c) {
           return c == ',' || c == '"' || c == '\r' || c == '\n';
         });
}

void append_quoted(std::string &out, std::string_view text,
                   void (*append)(std::string &, std::string_view)) {
  out.push_back('"');
  std::size_t start = 0;
  for (auto quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"', start)) {
    append(out, text.substr(start, quote + 1 - start));
    out.push_back('"');
    start = quote + 1;
  }
  append(out, text.substr(start));
  out.push_back('"');
}

void append_plain(std::string &out, std::string_view text) { out.append(text); }

void append_tsv_escaped(std::string &out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
    case '\t':
      out.append("\\t");
      break;
    case '\n':
      out.append("\\n");
      break;
    case '\r':
      out.append("\\r");
      break;
    case '\\':
      out.append("\\\\");
      break;
    default:
      out.push_back(c);
    }
  }
}

void append_csv_cell(std::string &out, std::string_view text, bool starts_line) {
  if (needs_quotes(text, TableFormat::csv, starts_line)) {
    append_quoted(out, text, append_plain);
  } else {
    out.append(text);
  }
}

void append_tsv_cell(std::string &out, std::string_view text, bool starts_line) {
  if (needs_quotes(text, TableFormat::tsv, starts_line)) {
    append_quoted(out, text, append_tsv_escaped);
  } else {
    append_tsv_escaped(out, text);
  }
}

// Columns on the screen: UTF-8 continuation bytes take none (labels such as "Ménière" align).
std::size_t display_width(const std::string &text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
  }));
}

} // namespace

TableWriter::TableWriter(OutputFile &output, TableFormat format, NumberStyle numbers)
    : output_(output), format_(format), numbers_(numbers) {}

void TableWriter::header(const std::vector<Column> &columns) {
  columns_ = columns;
  for (const auto &column : columns_) {
    label(column.name);
  }
  end_row();
}

void TableWriter::cell(std::string_view text) {
  if (format_ == TableFormat::text) {
    row_cells_.emplace_back();
    append_tsv_escaped(row_cells_.back(), text);
    return;
  }
  if (cell_in_row_ > 0) {
    pending_.push_back(format_ == TableFormat::csv ? ',' : '\t');
  }
  const std::size_t cell_start = pending_.size();
  if (format_ == TableFormat::csv) {
    append_csv_cell(pending_, text, cell_in_row_ == 0);
  } else {
    append_tsv_cell(pending_, text, row_blank_so_far_);
  }
  // Tabs separate TSV cells: the line is still blank after empty cells.
  row_blank_so_far_ = format_ == TableFormat::tsv && row_blank_so_far_ &&
                      first_non_blank(std::string_view(pending_).substr(cell_start)) == '\0';
  ++cell_in_row_;
}

void TableWriter::label(std::string_view text) { cell(text); }

void TableWriter::number(double value) {
  scratch_.clear();
  append_number(scratch_, value, numbers_);
  cell(scratch_);
}

void TableWriter::number_as_given(std::string_view text) { cell(text); }

void TableWriter::missing() { cell(format_ == TableFormat::text ? text_missing : ""); }

void TableWriter::end_row() {
  if (format_ == TableFormat::text) {
    if (widths_settled_) {
      write_text_row(row_cells_);
    } else {
      held_rows_.push_back(row_cells_);
      if (held_rows_.size() > rows_for_widths) {
        settle_text_widths();
      }
    }
    row_cells_.clear();
  } else {
    pending_.push_back('\n');
    cell_in_row_ = 0;
    row_blank_so_far_ = true;
  }
  flush_if_full();
}

void TableWriter::flush_if_full() {
  if (pending_.size() >= flush_size) {
    output_.write(pending_);
    pending_.clear();
  }
}

void TableWriter::settle_text_widths() {
  widths_.assign(columns_.size(), 0);
  for (const auto &row : held_rows_) {
    for (std::size_t i = 0; i < row.size() && i < widths_.size(); ++i) {
      widths_[i] = std::max(widths_[i], display_width(row[i]));
    }
  }
  widths_settled_ = true;
  for (const auto &row : held_rows_) {
    write_text_row(row);
  }
  held_rows_.clear();
}

// Labels align left and numbers right, two blanks between columns, no blanks at the line end.
void TableWriter::write_text_row(const std::vector<std::string> &cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t width = i < widths_.size() ? widths_[i] : 0;
    const std::size_t shown = display_width(cells[i]);
    const std::size_t padding = width > shown ? width - shown : 0;
    const bool right = i < columns_.size() && columns_[i].numeric;
    if (i > 0) {
      line.append(text_gap);
    }
    if (right) {
      line.append(padding, ' ');
    }
    line.append(cells[i]);
    if (!right && i + 1 < cells.size()) {
      line.append(padding, ' ');
    }
  }
  pending_.append(line);
  pending_.push_back('\n');
  flush_if_full();
}

void TableWriter::finish() {
  if (format_ == TableFormat::text && !widths_settled_) {
    settle_text_widths();
  }
  output_.write(pending_);
  pending_.clear();
}

} // namespace cli
