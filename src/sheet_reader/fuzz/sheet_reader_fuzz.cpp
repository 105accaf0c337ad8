// libFuzzer target of the workbook reader (AddressSanitizer and
// UndefinedBehaviorSanitizer on; built and run by scripts/fuzz-sheet-reader).
// The first byte picks the form, so mutations reach the XML scanners directly
// instead of breaking a compressed stream:
//   0  the rest is an archive, read as the interface reads it;
//   1  delimited text, the second byte its separator;
//   2  workbook parts separated by "\n--\n" (sheet, shared strings, styles,
//      workbook, relations; missing ones are the usual ones), packed into a
//      stored archive here.
// Besides memory faults it checks what reaches the interface: every text is
// valid UTF-8 whose UTF-16 length matches its offsets, and every row index
// and column lies inside the format. Every input is read twice, in whole
// pieces and in pieces of random sizes (as a browser's stream hands them
// out), and the two readings must agree cell for cell.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet_reader/native_inflate.h"
#include "sheet_reader/xml_text.h"

namespace {

using namespace kestrium::sheet;

Limits small_limits() {
  Limits l;
  l.max_inflated_bytes = 8 << 20;
  l.max_small_part_bytes = 1 << 20;
  l.max_shared_string_bytes = 4 << 20;
  l.batch_rows = 64;
  l.batch_cells = 512;
  l.batch_text_bytes = 4096;
  l.max_row_text_bytes = 1 << 20;
  return l;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void check_block(const std::string& text, const std::vector<std::uint32_t>& offsets) {
  std::string copy = text;
  make_valid_utf8(copy);
  check(copy == text);
  check(!offsets.empty() && offsets.front() == 0);
  for (std::size_t i = 1; i < offsets.size(); ++i) check(offsets[i] >= offsets[i - 1]);
  check(offsets.back() == utf16_length(text));
}

void check_batch(const CellBatch& b, const SheetReader& r) {
  check_block(b.text, b.text_offsets);
  check(b.row_cell_start.size() == b.rows() + 1 && b.row_cell_start.back() == b.cells());
  check(b.text.size() <= r.limits().batch_text_bytes || b.rows() == 1);
  for (std::uint32_t row : b.row_index) check(row < r.limits().max_rows);
  for (std::size_t k = 0; k < b.cells(); ++k) {
    check(b.cell_col[k] < r.limits().max_columns);
    auto kind = static_cast<CellKind>(b.cell_kind[k]);
    if (kind == CellKind::Text || kind == CellKind::Error || kind == CellKind::NumberText)
      check(b.cell_number[k] >= 0 && b.cell_number[k] + 1 < b.text_offsets.size());
    if (kind == CellKind::SharedText) check(b.cell_number[k] >= 0 && b.cell_number[k] + 1 < r.shared_offsets().size());
  }
}

void put16(std::string& b, std::uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

std::string stored_zip(const std::vector<std::pair<std::string, std::string_view>>& members) {
  std::string out, dir;
  for (const auto& [name, data] : members) {
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    auto size = static_cast<std::uint32_t>(data.size());
    // The true checksum, so every input gets past the member check to the scanners.
    std::uint32_t crc = crc32_update(0, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    put32(out, 0x04034b50); put16(out, 20); put16(out, 0); put16(out, 0); put32(out, 0);
    put32(out, crc); put32(out, size); put32(out, size); put16(out, static_cast<std::uint32_t>(name.size())); put16(out, 0);
    out += name;
    out.append(data);
    put32(dir, 0x02014b50); put16(dir, 20); put16(dir, 20); put16(dir, 0); put16(dir, 0); put32(dir, 0);
    put32(dir, crc); put32(dir, size); put32(dir, size); put16(dir, static_cast<std::uint32_t>(name.size()));
    put16(dir, 0); put16(dir, 0); put16(dir, 0); put16(dir, 0); put32(dir, 0); put32(dir, offset);
    dir += name;
  }
  std::uint32_t dir_offset = static_cast<std::uint32_t>(out.size());
  out += dir;
  put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size())); put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(dir.size())); put32(out, dir_offset); put16(out, 0);
  return out;
}

// What a reading delivered, in a form two readings can be compared in:
// every cell with its row, column, kind and value, the shared texts, the
// range and the outcome. Batch boundaries are left out (they may differ).
struct Reading {
  ReadStatus status = ReadStatus::Ok;
  std::string message;
  std::string cells;
  std::string shared;
  std::vector<std::uint32_t> shared_offsets;
  std::string range;
  bool operator==(const Reading&) const = default;
};

void take_batch(const CellBatch& b, const SheetReader& r, Reading& out) {
  check_batch(b, r);
  for (std::size_t i = 0; i < b.rows(); ++i) {
    out.cells += "R" + std::to_string(b.row_index[i]) + ";";
    for (std::uint32_t k = b.row_cell_start[i]; k < b.row_cell_start[i + 1]; ++k) {
      auto kind = static_cast<CellKind>(b.cell_kind[k]);
      out.cells += std::to_string(b.cell_col[k]) + ":" + std::to_string(b.cell_kind[k]) + "=";
      if (kind == CellKind::Text || kind == CellKind::Error || kind == CellKind::NumberText) {
        auto t = static_cast<std::size_t>(b.cell_number[k]);
        // Offsets count UTF-16 units: compare the units' span and the whole block below.
        out.cells += std::to_string(b.text_offsets[t + 1] - b.text_offsets[t]);
      } else {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", b.cell_number[k]);
        out.cells += buf;
      }
      out.cells += ";";
    }
  }
  // Texts in order of appearance: the concatenated blocks, whatever the batches.
  out.cells += "|" + b.text + "|";
}

void finish(const SheetReader& r, ReadStatus status, Reading& out) {
  out.status = status;
  out.message = r.message();
  if (status == ReadStatus::Ok) {
    check_block(r.shared_text(), r.shared_offsets());
    out.shared = r.shared_text();
    out.shared_offsets = r.shared_offsets();
    if (r.has_range()) {
      check(r.last_row() < r.limits().max_rows && r.last_column() < r.limits().max_columns);
      out.range = std::to_string(r.first_row()) + ":" + std::to_string(r.last_row()) + ":" +
                  std::to_string(r.first_column()) + ":" + std::to_string(r.last_column());
    }
  } else {
    check(!r.message().empty());
  }
}

// Piece sizes drawn from a generator seeded by the input, so a failure
// repeats: mostly a few bytes (cutting every tag), sometimes up to 64 KB.
std::function<std::size_t()> random_pieces(const std::uint8_t* data, std::size_t size) {
  std::uint64_t seed = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 1099511628211ull;
  return [state = seed | 1]() mutable {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::uint64_t pick = state % 16;
    if (pick < 10) return static_cast<std::size_t>(1 + (state >> 8) % 16);
    if (pick < 15) return static_cast<std::size_t>(1 + (state >> 8) % 4096);
    return static_cast<std::size_t>(1 + (state >> 8) % 65536);
  };
}

Reading read_archive(const std::vector<std::uint8_t>& bytes, const std::function<std::size_t()>& pieces) {
  SheetReader reader(small_limits());
  Reading out;
  ReadStatus status = read_xlsx_natively(reader, bytes, [&](const CellBatch& b) { take_batch(b, reader, out); }, pieces);
  finish(reader, status, out);
  return out;
}

// With KESTRIUM_FUZZ_REACH set (scripts/fuzz-sheet-reader runs the seeds so),
// each archive read prints how far its reading got: the status, the cells
// delivered and the shared texts, so a run shows the scanners are reached.
bool report_reach() {
  static const bool on = std::getenv("KESTRIUM_FUZZ_REACH") != nullptr;
  return on;
}

// Reads the archive whole-piece and in random pieces; the two readings must agree.
void read_archive_twice(const std::uint8_t* data, std::size_t size, const char* mode) {
  std::vector<std::uint8_t> bytes(data, data + size);
  Reading whole = read_archive(bytes, [] { return std::size_t{65536}; });
  Reading pieces = read_archive(bytes, random_pieces(data, size));
  check(whole == pieces);
  if (report_reach()) {
    std::size_t cells = 0;
    for (char c : whole.cells) cells += c == '=';
    std::fprintf(stderr, "%s reach: status=%s cells=%zu shared=%zu message=%s\n", mode,
                 whole.status == ReadStatus::Ok ? "ok" : whole.status == ReadStatus::Failed ? "failed" : "unsupported", cells,
                 whole.shared_offsets.empty() ? std::size_t{0} : whole.shared_offsets.size() - 1, whole.message.c_str());
  }
}

Reading read_delimited(const std::uint8_t* data, std::size_t size, const std::function<std::size_t()>& pieces) {
  SheetReader reader(small_limits());
  Reading out;
  auto drain = [&] {
    while (reader.has_batch()) {
      take_batch(reader.front_batch(), reader, out);
      reader.pop_batch();
    }
  };
  ReadStatus status = reader.begin_delimited(data[0]);
  for (std::size_t at = 1; at < size && status == ReadStatus::Ok;) {
    std::size_t n = std::min<std::size_t>(std::max<std::size_t>(1, pieces()), size - at);
    status = reader.feed(data + at, n);
    at += n;
    drain();
  }
  if (status == ReadStatus::Ok) status = reader.end_delimited();
  drain();
  out.status = status;
  out.message = reader.message();
  if (status == ReadStatus::Ok && reader.has_range())
    out.range = std::to_string(reader.last_row()) + ":" + std::to_string(reader.last_column());
  return out;
}

void read_delimited_twice(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  Reading whole = read_delimited(data, size, [] { return std::size_t{65536}; });
  Reading pieces = read_delimited(data, size, random_pieces(data, size));
  check(whole == pieces);
}

constexpr std::string_view kWorkbook =
    "<workbook xmlns:r=\"r\"><workbookPr/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
constexpr std::string_view kRels =
    "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
constexpr std::string_view kStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"0000000\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";

void read_parts(const std::uint8_t* data, std::size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() < 4) {
    std::size_t cut = all.find("\n--\n");
    if (cut == std::string_view::npos) break;
    parts.push_back(all.substr(0, cut));
    all.remove_prefix(cut + 4);
  }
  parts.push_back(all);
  auto part = [&](std::size_t i, std::string_view fallback) { return i < parts.size() ? parts[i] : fallback; };
  std::string zip = stored_zip({{"xl/workbook.xml", part(3, kWorkbook)},
                                {"xl/_rels/workbook.xml.rels", part(4, kRels)},
                                {"xl/styles.xml", part(2, kStyles)},
                                {"xl/sharedStrings.xml", part(1, "<sst/>")},
                                {"xl/worksheets/sheet1.xml", part(0, "")}});
  read_archive_twice(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size(), "parts");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: read_archive_twice(data + 1, size - 1, "archive"); break;
    case 1: read_delimited_twice(data + 1, size - 1); break;
    default: read_parts(data + 1, size - 1); break;
  }
  return 0;
}
