/*
 * Writes rows of cells as CSV, TSV or an aligned text table into a buffer. The buffer goes to the
 * OutputFile once it reaches 64 KiB, and at finish. For CSV and TSV, each cell is escaped and
 * joined at once. For text, each row's cells are kept, and rows are held until more than 1000 have
 * come or finish is called; the column widths are then taken from the held rows and every row is
 * padded to them. header must come first, since the numeric flag of its columns decides right
 * alignment, and finish must come last or the buffered tail is never written.
 */
#include "cli/table_writer.hpp"

#include "cli/text_number.hpp"

#include <algorithm>

namespace cli {
namespace {

constexpr std::size_t flush_size = std::size_t{1} << 16;

// Text tables size their columns on this many rows; a longer cell further down widens only
// its own row.
constexpr std::size_t rows_for_widths = 1000;

constexpr std::string_view text_gap = "  ";
constexpr std::string_view text_missing = "-";

// RFC 4180: a cell with a comma, quote or line end, or with blanks around it that a reader
// would trim, is quoted, its quotes doubled.
bool needs_csv_quotes(std::string_view text) {
  // For example, " a" and "a\t" are quoted. An empty cell is not.
  if (!text.empty() &&
      (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t')) {
    return true;
  }
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

void append_csv_cell(std::string &out, std::string_view text) {
  if (!needs_csv_quotes(text)) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    // Each quote is doubled, so a"b is written as "a""b".
    if (c == '"') {
      out.push_back('"');
    }
    out.push_back(c);
  }
  out.push_back('"');
}

// Backslash is escaped too, so a written \t can only mean a tab.
void append_tsv_cell(std::string &out, std::string_view text) {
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

// Columns on the screen: UTF-8 continuation bytes take none (labels such as "Ménière" align).
std::size_t display_width(const std::string &text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For example, "é", two
  // bytes, takes one column.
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
    append_tsv_cell(row_cells_.back(), text);
    return;
  }
  if (cell_in_row_ > 0) {
    // The separator goes before every cell but the first of a row.
    pending_.push_back(format_ == TableFormat::csv ? ',' : '\t');
  }
  if (format_ == TableFormat::csv) {
    append_csv_cell(pending_, text);
  } else {
    append_tsv_cell(pending_, text);
  }
  ++cell_in_row_;
}

void TableWriter::label(std::string_view text) { cell(text); }

void TableWriter::number(double value) {
  scratch_.clear();
  append_number(scratch_, value, numbers_);
  cell(scratch_);
}

void TableWriter::count(double value) {
  scratch_.clear();
  append_count(scratch_, value);
  cell(scratch_);
}

// A missing value shows as "-" in text tables and as an empty cell in CSV and TSV.
void TableWriter::missing() { cell(format_ == TableFormat::text ? text_missing : ""); }

void TableWriter::end_row() {
  if (format_ == TableFormat::text) {
    if (widths_settled_) {
      write_text_row(row_cells_);
    } else {
      held_rows_.push_back(row_cells_);
      // The header row counts among the held rows, so widths are settled when the 1001st row
      // arrives.
      if (held_rows_.size() > rows_for_widths) {
        settle_text_widths();
      }
    }
    row_cells_.clear();
  } else {
    pending_.push_back('\n');
    cell_in_row_ = 0;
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
    // Cells beyond the header's column count do not widen any column.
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
    // Cells past the known columns get no padding. A wider cell after settling pushes only its own
    // row to the right.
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
    // A left-aligned last cell gets no padding, so lines never end in blanks.
    if (!right && i + 1 < cells.size()) {
      line.append(padding, ' ');
    }
  }
  pending_.append(line);
  pending_.push_back('\n');
  flush_if_full();
}

void TableWriter::finish() {
  // A text table of at most 1000 rows settles its widths here, from all its rows.
  if (format_ == TableFormat::text && !widths_settled_) {
    settle_text_widths();
  }
  output_.write(pending_);
  pending_.clear();
}

} // namespace cli
