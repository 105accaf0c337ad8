// Rows of a sheet as the reader hands them out: compact arrays that cross to
// the interface as they are (typed arrays and one text block per batch).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrium::sheet {

// What a cell holds. Texts and error names sit in the batch's text block
// (`number` holds their index there); a shared string is referred to by its
// index in the shared-string table, which crosses once.
enum class CellKind : std::uint8_t {
  Blank = 0,         // empty cell, or one without a value
  Number = 1,
  Text = 2,          // text in this batch's block
  Bool = 3,          // number 1 or 0
  Date = 4,          // milliseconds since 1970 of the sheet's wall clock, as UTC
  SharedText = 5,    // index into the shared-string table
  NumberText = 6,    // a number written in a form the plain parser does not take: read as JavaScript's parseFloat would
  Error = 7,         // error name (#N/A ...) in the text block
};

struct CellBatch {
  std::vector<std::uint32_t> row_index;      // 0-based sheet row of each row
  std::vector<std::uint32_t> row_cell_start;  // cells of row i: [start[i], start[i+1])
  std::vector<std::uint16_t> cell_col;       // 0-based column
  std::vector<std::uint8_t> cell_kind;
  std::vector<double> cell_number;
  std::string text;                          // UTF-8
  std::vector<std::uint32_t> text_offsets;   // in UTF-16 units of the decoded block; size = texts + 1

  CellBatch() { clear(); }
  void clear() {
    row_index.clear();
    row_cell_start.assign(1, 0);
    cell_col.clear();
    cell_kind.clear();
    cell_number.clear();
    text.clear();
    text_offsets.assign(1, 0);
    text_units_ = 0;
  }
  std::size_t rows() const { return row_index.size(); }
  std::size_t cells() const { return cell_col.size(); }

  // Appends a text to the block and returns its index.
  std::uint32_t add_text(const std::string& utf8, std::uint32_t utf16_units) {
    text += utf8;
    text_units_ += utf16_units;
    text_offsets.push_back(text_units_);
    return static_cast<std::uint32_t>(text_offsets.size() - 2);
  }

 private:
  std::uint32_t text_units_ = 0;
};

}  // namespace kestrium::sheet
