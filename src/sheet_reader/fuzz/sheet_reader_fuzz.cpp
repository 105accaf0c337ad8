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
// and column lies inside the format.
#include <cstdint>
#include <cstdlib>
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
    put32(out, 0x04034b50); put16(out, 20); put16(out, 0); put16(out, 0); put32(out, 0);
    put32(out, 0); put32(out, size); put32(out, size); put16(out, static_cast<std::uint32_t>(name.size())); put16(out, 0);
    out += name;
    out.append(data);
    put32(dir, 0x02014b50); put16(dir, 20); put16(dir, 20); put16(dir, 0); put16(dir, 0); put32(dir, 0);
    put32(dir, 0); put32(dir, size); put32(dir, size); put16(dir, static_cast<std::uint32_t>(name.size()));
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

void read_archive(const std::uint8_t* data, std::size_t size, std::size_t piece) {
  SheetReader reader(small_limits());
  std::vector<std::uint8_t> bytes(data, data + size);
  ReadStatus status = read_xlsx_natively(reader, bytes, [&](const CellBatch& b) { check_batch(b, reader); }, piece);
  if (status == ReadStatus::Ok) {
    check_block(reader.shared_text(), reader.shared_offsets());
    if (reader.has_range()) check(reader.last_row() < reader.limits().max_rows && reader.last_column() < reader.limits().max_columns);
  } else {
    check(!reader.message().empty());
  }
}

void read_delimited(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  SheetReader reader(small_limits());
  ReadStatus status = reader.begin_delimited(data[0]);
  for (std::size_t at = 1; at < size && status == ReadStatus::Ok; at += 7) {
    status = reader.feed(data + at, std::min<std::size_t>(7, size - at));
    while (reader.has_batch()) {
      check_batch(reader.front_batch(), reader);
      reader.pop_batch();
    }
  }
  if (status == ReadStatus::Ok) status = reader.end_delimited();
  while (reader.has_batch()) {
    check_batch(reader.front_batch(), reader);
    reader.pop_batch();
  }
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
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(zip.data());
  read_archive(bytes, zip.size(), 4096);
  read_archive(bytes, zip.size(), 5);  // pieces that cut every tag
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0: read_archive(data + 1, size - 1, 65536); break;
    case 1: read_delimited(data + 1, size - 1); break;
    default: read_parts(data + 1, size - 1); break;
  }
  return 0;
}
