// Prints what the reader makes of each workbook named on the command line,
// one JSON line per file: {"file", "status" (ok, failed, unsupported),
// "message", "cells": [[row, column, kind, value], ...]} with 0-based rows
// and columns, the kind's number (cell_batch.h), shared texts resolved, and
// dates as milliseconds of the sheet's wall clock read as UTC (numbers past
// the double range as "Infinity"). Used by the
// comparison against other readers (scripts/diff-sheet-reader).
//   sheet_cells <file.xlsx>...
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheet_reader/native_inflate.h"

namespace {

using namespace kestrium::sheet;

void json_string(const std::string& s, std::string& out) {
  out.push_back('"');
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

// Texts of a block whose offsets count UTF-16 units (the reader's texts are valid UTF-8).
std::vector<std::string> split_block(const std::string& text, const std::vector<std::uint32_t>& offsets) {
  std::vector<std::string> out;
  std::size_t byte = 0;
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    std::string s;
    while (unit < offsets[i + 1] && byte < text.size()) {
      unsigned char c = static_cast<unsigned char>(text[byte]);
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      s.append(text, byte, len);
      byte += len;
      unit += len == 4 ? 2 : 1;
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sheet_cells <file.xlsx>...\n");
    return 2;
  }
  for (int f = 1; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SheetReader reader;
    // Shared texts are complete before the sheet's first batch.
    std::vector<std::string> shared;
    bool have_shared = false;
    std::string cells;
    ReadStatus status = read_xlsx_natively(reader, bytes, [&](const CellBatch& b) {
      if (!have_shared) {
        shared = split_block(reader.shared_text(), reader.shared_offsets());
        have_shared = true;
      }
      std::vector<std::string> texts = split_block(b.text, b.text_offsets);
      for (std::size_t i = 0; i < b.rows(); ++i) {
        for (std::uint32_t k = b.row_cell_start[i]; k < b.row_cell_start[i + 1]; ++k) {
          auto kind = static_cast<CellKind>(b.cell_kind[k]);
          double n = b.cell_number[k];
          if (!cells.empty()) cells.push_back(',');
          cells += "[" + std::to_string(b.row_index[i]) + "," + std::to_string(b.cell_col[k]) + "," +
                   std::to_string(b.cell_kind[k]) + ",";
          if (kind == CellKind::Text || kind == CellKind::Error || kind == CellKind::NumberText) {
            json_string(texts[static_cast<std::size_t>(n)], cells);
          } else if (kind == CellKind::SharedText) {
            json_string(shared[static_cast<std::size_t>(n)], cells);
          } else if (!std::isfinite(n)) {
            cells += std::isnan(n) ? "\"NaN\"" : n > 0 ? "\"Infinity\"" : "\"-Infinity\"";
          } else {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", n);
            cells += buf;
          }
          cells += "]";
        }
      }
    });
    std::string line = "{\"file\":";
    json_string(argv[f], line);
    line += ",\"status\":\"";
    line += status == ReadStatus::Ok ? "ok" : status == ReadStatus::Failed ? "failed" : "unsupported";
    line += "\",\"message\":";
    json_string(reader.message(), line);
    line += ",\"cells\":[" + cells + "]}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
