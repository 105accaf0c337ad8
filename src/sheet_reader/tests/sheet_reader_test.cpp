#include "sheet_reader/sheet_reader.h"

#include <gtest/gtest.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sheet_reader/native_inflate.h"

namespace kestrium::sheet {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

Bytes deflate_raw(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 16);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Member {
  std::string name;
  std::string data;
  std::int64_t declared_size = -1;  // a lie about the unpacked size, for hostile archives
  std::uint32_t crc_flip = 0;       // bits flipped in the listed checksum
};

Bytes zip(const std::vector<Member>& members) {
  Bytes out, dir;
  for (const Member& m : members) {
    Bytes packed = deflate_raw(m.data);
    std::uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())) ^ m.crc_flip;
    std::uint32_t size = m.declared_size >= 0 ? static_cast<std::uint32_t>(m.declared_size) : static_cast<std::uint32_t>(m.data.size());
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50); put16(out, 20); put16(out, 0); put16(out, 8); put32(out, 0);
    put32(out, crc); put32(out, static_cast<std::uint32_t>(packed.size())); put32(out, size);
    put16(out, static_cast<std::uint32_t>(m.name.size())); put16(out, 0);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), packed.begin(), packed.end());
    put32(dir, 0x02014b50); put16(dir, 20); put16(dir, 20); put16(dir, 0); put16(dir, 8); put32(dir, 0);
    put32(dir, crc); put32(dir, static_cast<std::uint32_t>(packed.size())); put32(dir, size);
    put16(dir, static_cast<std::uint32_t>(m.name.size())); put16(dir, 0); put16(dir, 0); put16(dir, 0); put16(dir, 0);
    put32(dir, 0); put32(dir, offset);
    dir.insert(dir.end(), m.name.begin(), m.name.end());
  }
  std::uint32_t dir_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
  put16(out, static_cast<std::uint32_t>(members.size())); put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(dir.size())); put32(out, dir_offset); put16(out, 0);
  return out;
}

const char* kWorkbook =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><workbookPr/>"
    "<sheets><sheet name=\"First\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Second\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
const char* kRels =
    "<Relationships><Relationship Id=\"rId2\" Type=\"x/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
    "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
const char* kStyles =
    "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm:ss\"/></numFmts>"
    "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"2\"/></cellXfs></styleSheet>";

std::string sheet_xml(const std::string& rows, const std::string& before = "") {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
         before + "<sheetData>" + rows + "</sheetData></worksheet>";
}

Bytes workbook(const std::string& sheet, const std::string& strings = "", std::vector<Member> extra = {}) {
  std::vector<Member> members = {{"[Content_Types].xml", "<Types/>"},
                                 {"xl/workbook.xml", kWorkbook},
                                 {"xl/_rels/workbook.xml.rels", kRels},
                                 {"xl/styles.xml", kStyles},
                                 {"xl/worksheets/sheet1.xml", sheet},
                                 {"xl/worksheets/sheet2.xml", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>99</v></c></row>")}};
  if (!strings.empty()) members.push_back({"xl/sharedStrings.xml", "<sst count=\"9\">" + strings + "</sst>"});
  for (auto& m : extra) {
    bool replaced = false;
    for (auto& existing : members)
      if (existing.name == m.name) existing = m, replaced = true;
    if (!replaced) members.push_back(m);
  }
  return zip(members);
}

// A raw deflate stream of head + unit * count + tail built without holding the
// unpacked text: each piece is its own compressed run ended by a full flush,
// so the run of one block of units can be repeated as it is.
Bytes deflate_run(const std::string& data, bool last) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A one-member-bigger workbook: the sheet is head + unit * count + tail, stored deflated with its honest size.
// With `zip64`, the sheet's sizes are written in a zip64 extra field, as zip writers do from 2 GiB on.
Bytes repeated_sheet_workbook(const std::string& head, const std::string& unit, std::uint64_t count, const std::string& tail,
                              bool zip64 = false) {
  const std::uint64_t per_block = std::max<std::uint64_t>(1, (1u << 20) / unit.size());
  std::string block;
  for (std::uint64_t i = 0; i < per_block; ++i) block += unit;
  Bytes packed = deflate_run(head, false), block_run = deflate_run(block, false);
  std::uint64_t left = count;
  for (; left >= per_block; left -= per_block) packed.insert(packed.end(), block_run.begin(), block_run.end());
  std::string rest;
  for (std::uint64_t i = 0; i < left; ++i) rest += unit;
  Bytes end_run = deflate_run(rest + tail, true);
  packed.insert(packed.end(), end_run.begin(), end_run.end());
  std::uint64_t size = head.size() + unit.size() * count + tail.size();
  // The checksum of the text, put together from its pieces' without the text.
  auto crc_of = [](const std::string& text) { return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))); };
  std::uint32_t sheet_crc = crc_of(head);
  const std::uint32_t block_crc = crc_of(block);
  for (std::uint64_t n = count; n >= per_block; n -= per_block)
    sheet_crc = static_cast<std::uint32_t>(crc32_combine(sheet_crc, block_crc, static_cast<z_off_t>(block.size())));
  sheet_crc = static_cast<std::uint32_t>(crc32_combine(sheet_crc, crc_of(rest + tail), static_cast<z_off_t>(rest.size() + tail.size())));
  // The other members come from the usual workbook; the sheet member is spliced in.
  std::vector<Member> members = {{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels},
                                 {"xl/styles.xml", kStyles}};
  Bytes dir, body;
  std::vector<std::pair<std::string, Bytes>> packed_members;
  for (const Member& m : members) packed_members.emplace_back(m.name, deflate_raw(m.data));
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint32_t> crcs;
  for (const Member& m : members) sizes.push_back(m.data.size()), crcs.push_back(crc_of(m.data));
  packed_members.emplace_back("xl/worksheets/sheet1.xml", std::move(packed));
  sizes.push_back(size);
  crcs.push_back(sheet_crc);
  for (std::size_t i = 0; i < packed_members.size(); ++i) {
    const auto& [name, data] = packed_members[i];
    std::uint32_t offset = static_cast<std::uint32_t>(body.size());
    put32(body, 0x04034b50); put16(body, 20); put16(body, 0); put16(body, 8); put32(body, 0);
    put32(body, crcs[i]); put32(body, static_cast<std::uint32_t>(data.size())); put32(body, static_cast<std::uint32_t>(sizes[i]));
    put16(body, static_cast<std::uint32_t>(name.size())); put16(body, 0);
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), data.begin(), data.end());
    bool wide = zip64 && i + 1 == packed_members.size();
    put32(dir, 0x02014b50); put16(dir, 45); put16(dir, 45); put16(dir, 0); put16(dir, 8); put32(dir, 0);
    put32(dir, crcs[i]); put32(dir, wide ? 0xFFFFFFFF : static_cast<std::uint32_t>(data.size()));
    put32(dir, wide ? 0xFFFFFFFF : static_cast<std::uint32_t>(sizes[i]));
    put16(dir, static_cast<std::uint32_t>(name.size())); put16(dir, wide ? 20 : 0); put16(dir, 0); put16(dir, 0); put16(dir, 0);
    put32(dir, 0); put32(dir, offset);
    dir.insert(dir.end(), name.begin(), name.end());
    if (wide) {
      put16(dir, 0x0001); put16(dir, 16);
      put32(dir, static_cast<std::uint32_t>(sizes[i])); put32(dir, static_cast<std::uint32_t>(sizes[i] >> 32));
      put32(dir, static_cast<std::uint32_t>(data.size())); put32(dir, 0);
    }
  }
  std::uint32_t dir_offset = static_cast<std::uint32_t>(body.size());
  body.insert(body.end(), dir.begin(), dir.end());
  put32(body, 0x06054b50); put16(body, 0); put16(body, 0);
  put16(body, static_cast<std::uint32_t>(packed_members.size())); put16(body, static_cast<std::uint32_t>(packed_members.size()));
  put32(body, static_cast<std::uint32_t>(dir.size())); put32(body, dir_offset); put16(body, 0);
  return body;
}

// A cell as the tests compare it: its kind and its value as text.
struct Cell {
  CellKind kind;
  std::string value;
  bool operator==(const Cell& o) const { return kind == o.kind && value == o.value; }
};
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  return os << static_cast<int>(c.kind) << ":" << c.value;
}

struct Result {
  ReadStatus status;
  std::string message;
  std::map<std::uint32_t, std::map<std::uint32_t, Cell>> rows;
  std::vector<std::string> shared;
  bool has_range = false;
  std::uint32_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  std::uint64_t inflated = 0;  // bytes the reader took in before it ended
  std::uint64_t searched = 0;  // bytes its scan went over for the ends of units
};

// CPU seconds this thread has used: the reader's own work, which a loaded
// machine does not stretch as it stretches the wall clock.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string format_number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Text of entry i of a block whose offsets count UTF-16 units (ASCII and Bengali in these tests: walk by units).
std::vector<std::string> split_block(const std::string& text, const std::vector<std::uint32_t>& offsets) {
  std::vector<std::string> out;
  std::size_t byte = 0;
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    std::string s;
    while (unit < offsets[i + 1]) {
      unsigned char c = static_cast<unsigned char>(text[byte]);
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      s.append(text, byte, len);
      byte += len;
      unit += len == 4 ? 2 : 1;
    }
    out.push_back(s);
  }
  return out;
}

Result read(const Bytes& bytes, std::size_t piece = 65536, Limits limits = {}) {
  SheetReader reader(limits);
  Result r;
  r.status = read_xlsx_natively(reader, bytes, [&](const CellBatch& b) {
    std::vector<std::string> texts = split_block(b.text, b.text_offsets);
    for (std::size_t i = 0; i < b.rows(); ++i) {
      auto& row = r.rows[b.row_index[i]];
      for (std::uint32_t k = b.row_cell_start[i]; k < b.row_cell_start[i + 1]; ++k) {
        CellKind kind = static_cast<CellKind>(b.cell_kind[k]);
        double n = b.cell_number[k];
        std::string value = (kind == CellKind::Text || kind == CellKind::Error || kind == CellKind::NumberText)
                                ? texts[static_cast<std::size_t>(n)]
                                : format_number(n);
        row[b.cell_col[k]] = {kind, value};
      }
    }
  }, piece);
  r.message = reader.message();
  r.inflated = reader.inflated_bytes();
  r.searched = reader.searched_bytes();
  r.shared = split_block(reader.shared_text(), reader.shared_offsets());
  r.has_range = reader.has_range();
  if (r.has_range) {
    r.first_row = reader.first_row();
    r.last_row = reader.last_row();
    r.first_col = reader.first_column();
    r.last_col = reader.last_column();
  }
  return r;
}

const std::string kStrings =
    "<si><t>Name</t></si>"
    "<si><t xml:space=\"preserve\"> padded &amp; escaped_x0021_ </t></si>"
    "<si><r><rPr><b/></rPr><t>Rich </t></r><r><t>text</t></r><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
    "<si><t>\xE0\xA6\xA2\xE0\xA6\xBE\xE0\xA6\x95\xE0\xA6\xBE</t></si>"
    "<si><t>two\r\nlines</t></si>";

const std::string kCells =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
    "<row r=\"2\"><c r=\"A2\"><v>42</v></c><c r=\"B2\" s=\"1\"><v>45292.5</v></c><c r=\"C2\" s=\"2\"><v>45292</v></c>"
    "<c r=\"D2\" s=\"3\"><v>1.25</v></c><c r=\"E2\" t=\"b\"><v>1</v></c><c r=\"F2\" t=\"e\"><v>#N/A</v></c>"
    "<c r=\"G2\" t=\"str\"><f>A1</f><v>x &amp;amp; y</v></c><c r=\"H2\" t=\"inlineStr\"><is><t>inline &lt;b&gt;</t></is></c>"
    "<c r=\"I2\" s=\"1\"/><c r=\"J2\"><f>1+1</f></c><c r=\"K2\" s=\"1\"><v>60</v></c><c r=\"L2\"><v>1E+300</v></c></row>"
    "<row r=\"4\"><c t=\"s\"><v>3</v></c><c t=\"s\"><v>4</v></c><c r=\"E4\"><v> 7</v></c></row>";

TEST(SheetReader, ReadsEveryCellKindOfTheFirstSheet) {
  Result r = read(workbook(sheet_xml(kCells), kStrings));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  ASSERT_EQ(r.shared.size(), 5u);
  EXPECT_EQ(r.shared[1], " padded & escaped! ");
  EXPECT_EQ(r.shared[2], "Rich text");
  EXPECT_EQ(r.shared[4], "two\nlines");
  EXPECT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0][1], (Cell{CellKind::SharedText, "1"}));
  auto& row = r.rows[1];
  EXPECT_EQ(row[0], (Cell{CellKind::Number, "42"}));
  // 45292.5 is 2024-01-01 12:00 as wall-clock milliseconds.
  EXPECT_EQ(row[1], (Cell{CellKind::Date, format_number(1704110400000.0)}));
  EXPECT_EQ(row[2], (Cell{CellKind::Date, format_number(1704067200000.0)}));
  EXPECT_EQ(row[3], (Cell{CellKind::Number, "1.25"}));
  EXPECT_EQ(row[4], (Cell{CellKind::Bool, "1"}));
  EXPECT_EQ(row[5], (Cell{CellKind::Error, "#N/A"}));
  EXPECT_EQ(row[6], (Cell{CellKind::Text, "x & y"}));
  EXPECT_EQ(row[7], (Cell{CellKind::Text, "inline <b>"}));
  // An empty styled cell and a formula never calculated hold no value: not delivered.
  EXPECT_EQ(row.count(8), 0u);
  EXPECT_EQ(row.count(9), 0u);
  EXPECT_EQ(row[10], (Cell{CellKind::Number, "60"}));  // the leap day that never was stays a number
  EXPECT_EQ(row[11], (Cell{CellKind::Number, "1.0000000000000001e+300"}));
  // Cells without references follow each other from column A.
  EXPECT_EQ(r.rows[3][0], (Cell{CellKind::SharedText, "3"}));
  EXPECT_EQ(r.rows[3][1], (Cell{CellKind::SharedText, "4"}));
  EXPECT_EQ(r.rows[3][4], (Cell{CellKind::NumberText, " 7"}));
  EXPECT_EQ(r.first_row, 0u);
  EXPECT_EQ(r.last_row, 3u);
  EXPECT_EQ(r.last_col, 11u);
}

TEST(SheetReader, PiecesOfAnySizeGiveTheSameRows) {
  Bytes bytes = workbook(sheet_xml(kCells), kStrings);
  Result whole = read(bytes);
  for (std::size_t piece : {1u, 2u, 7u, 64u, 1000u}) {
    Result r = read(bytes, piece);
    ASSERT_EQ(r.status, ReadStatus::Ok) << piece << ": " << r.message;
    EXPECT_EQ(r.rows, whole.rows) << piece;
    EXPECT_EQ(r.shared, whole.shared) << piece;
  }
}

// A part that ends inside an unfinished tag or comment leaves no search
// behind: the next part is read from its own start, whatever the pieces.
TEST(SheetReader, NoSearchCarriesIntoTheNextPart) {
  const std::string cells = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>7</v></c></row>";
  Result complete = read(workbook(sheet_xml(cells), "<si><t>a</t></si>"));
  ASSERT_EQ(complete.status, ReadStatus::Ok) << complete.message;
  const std::string filler(300, 'x');
  for (const std::string& cut : {"</ss" + filler, "<!-- " + filler, "<x a=\"'>" + filler}) {
    for (std::size_t pad : {0u, 1u, 5u, 20u, 400u}) {
      // The strings part as written, without its "</sst>", ending in the cut.
      std::string strings = "<sst><si><t>a</t></si>" + std::string(pad, ' ') + cut;
      bool declared = pad % 2 == 0;
      std::string sheet = declared ? sheet_xml(cells) : "<worksheet xmlns=\"m\"><sheetData>" + cells + "</sheetData></worksheet>";
      Bytes bytes = zip({{"xl/workbook.xml", kWorkbook}, {"xl/_rels/workbook.xml.rels", kRels}, {"xl/styles.xml", kStyles},
                         {"xl/sharedStrings.xml", strings}, {"xl/worksheets/sheet1.xml", sheet}});
      for (std::size_t piece : {1u, 3u, 7u, 64u, 65536u}) {
        Result r = read(bytes, piece);
        ASSERT_EQ(r.status, ReadStatus::Ok) << cut.substr(0, 6) << " " << pad << " " << piece << ": " << r.message;
        EXPECT_EQ(r.rows, complete.rows) << cut.substr(0, 6) << " " << pad << " " << piece;
        EXPECT_EQ(r.shared, complete.shared) << cut.substr(0, 6) << " " << pad << " " << piece;
      }
    }
  }
}

// A '>' inside a quoted attribute does not end its tag, also when the tag
// arrives in pieces and the search for its end stops inside the quotes: the
// attributes after the quote still belong to the tag.
TEST(SheetReader, QuotedGreaterThanKeepsItsTagAcrossPieces) {
  const std::string strings = "<si note='a>\"b'><t>Name</t></si>";
  const std::string cells =
      "<row note=\"p>q'\" r=\"3\"><c note='>' r=\"B3\" t=\"s\"><v>0</v></c>"
      "<c note=\"&gt;>\" r=\"D3\"><v>5</v></c></row>";
  for (std::size_t piece : {1u, 2u, 3u, 7u, 65536u}) {
    Result r = read(workbook(sheet_xml(cells), strings), piece);
    ASSERT_EQ(r.status, ReadStatus::Ok) << piece << ": " << r.message;
    ASSERT_EQ(r.shared, std::vector<std::string>{"Name"}) << piece;
    ASSERT_EQ(r.rows.size(), 1u) << piece;
    EXPECT_EQ(r.rows[2][1], (Cell{CellKind::SharedText, "0"})) << piece;
    EXPECT_EQ(r.rows[2][3], (Cell{CellKind::Number, "5"})) << piece;
    EXPECT_EQ(r.rows[2].size(), 2u) << piece;
  }
}

// Styles of the cases below: 1 a date, 2 [h]:mm, 3 [h]:mm:ss (built in), 4 [mm]:ss, 5 [s], 6 HH[M], 7 General.
const std::string kTimeStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"[h]:mm\"/><numFmt numFmtId=\"165\" formatCode=\"[mm]:ss\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[s]\"/><numFmt numFmtId=\"167\" formatCode=\"HH[M]\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/><xf numFmtId=\"46\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"0\"/></cellXfs></styleSheet>";

// ISO date cells (t="d") are read here, each as the date it names, whatever its style.
TEST(SheetReader, IsoDateCellsAreTheirDates) {
  struct Case {
    const char* value;
    const char* style;
    Cell want;
  } cases[] = {
      {"2024-01-15T10:30:00", "1", {CellKind::Date, format_number(1705314600000.0)}},
      {"2024-01-15T10:30:00", "0", {CellKind::Date, format_number(1705314600000.0)}},  // unstyled: still the date
      {"2024-01-15 10:30:05.1239", "1", {CellKind::Date, format_number(1705314605123.0)}},
      {"2024-01-15", "1", {CellKind::Date, format_number(1705276800000.0)}},
      {"2024-01-15T10:30:00Z", "1", {CellKind::Date, format_number(1705314600000.0)}},
      {"2024-01-15T10:30:00+06:00", "1", {CellKind::Date, format_number(1705314600000.0 - 6 * 3600000.0)}},
      {"10:30", "1", {CellKind::Date, format_number(-2209075200000.0 + 37800000.0)}},  // on day 0, 1899-12-31
      {"1800-01-01", "1", {CellKind::Error, "#VALUE!"}},  // before the span of dates, as a serial would be
      {"not a date", "1", {CellKind::Text, "not a date"}},
      {"1899-12-31T01:30:00", "2", {CellKind::Number, "5400"}},  // an elapsed format: 1.5 hours past day 0
  };
  std::string rows;
  int n = 1;
  for (const Case& c : cases) {
    rows += "<row r=\"" + std::to_string(n) + "\"><c r=\"A" + std::to_string(n) + "\" t=\"d\" s=\"" + c.style + "\"><v>" +
            c.value + "</v></c></row>";
    ++n;
  }
  Result r = read(workbook(sheet_xml(rows), "", {{"xl/styles.xml", kTimeStyles}}));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(r.rows[static_cast<std::uint32_t>(i)][0], cases[i].want) << cases[i].value;
}

// A sheet of 5,999 rows whose ISO date cells begin at row 5,000, past the first batch: every row read once, here.
TEST(SheetReader, IsoDateCellsAfterTheFirstBatch) {
  for (int first_iso : {2, 4096, 4098, 5000}) {
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>When</t></is></c></row>";
    for (int i = 2; i <= 5999; ++i) {
      std::string ref = "A" + std::to_string(i);
      rows += "<row r=\"" + std::to_string(i) + "\">" +
              (i >= first_iso ? "<c r=\"" + ref + "\" t=\"d\" s=\"1\"><v>2024-03-01T08:00:00</v></c>"
                              : "<c r=\"" + ref + "\" s=\"1\"><v>45352.3333333333</v></c>") +
              "</row>";
    }
    Result r = read(workbook(sheet_xml(rows), "", {{"xl/styles.xml", kTimeStyles}}));
    ASSERT_EQ(r.status, ReadStatus::Ok) << first_iso << ": " << r.message;
    ASSERT_EQ(r.rows.size(), 5999u) << first_iso;
    for (std::uint32_t i = 1; i < 5999; ++i) ASSERT_EQ(r.rows[i][0], (Cell{CellKind::Date, format_number(1709280000000.0)})) << first_iso << " row " << i;
  }
}

// Elapsed-time formats give durations in seconds, negative ones too; a bracket after another time part is no elapsed marker.
TEST(SheetReader, ElapsedTimesAreDurations) {
  Result r = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>1.5</v></c><c r=\"B1\" s=\"3\"><v>0.00115740740740741</v></c>"
                                     "<c r=\"C1\" s=\"4\"><v>-0.0208333333333333</v></c><c r=\"D1\" s=\"5\"><v>-1.25</v></c>"
                                     "<c r=\"E1\" s=\"6\"><v>45292.5</v></c><c r=\"F1\" s=\"3\"><v>3000000</v></c></row>"),
                           "", {{"xl/styles.xml", kTimeStyles}}));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  auto& row = r.rows[0];
  EXPECT_EQ(row[0], (Cell{CellKind::Number, "129600"}));
  EXPECT_EQ(row[1], (Cell{CellKind::Number, "100"}));
  EXPECT_EQ(row[2], (Cell{CellKind::Number, "-1800"}));
  EXPECT_EQ(row[3], (Cell{CellKind::Number, "-108000"}));
  EXPECT_EQ(row[4], (Cell{CellKind::Date, format_number(1704110400000.0)}));  // HH[M]: a time of day
  EXPECT_EQ(row[5], (Cell{CellKind::Number, "259200000000"}));  // past the span of dates, still a duration
}

// Every run of a rich text, after a plain <t> too, in shared and inline strings.
TEST(SheetReader, EveryRunOfARichText) {
  Result r = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                     "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">A </t><r><t>B</t></r></is></c></row>"),
                           "<si><t>ARREST BOOKINGS for </t><r><t>01/30/17</t></r></si>"
                           "<si><t xml:space=\"preserve\">A </t><r><rPr><b/></rPr><t>B</t></r><r><t>&amp;C</t></r>"
                           "<rPh sb=\"0\" eb=\"1\"><t>PH</t></rPh></si>"));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  EXPECT_EQ(r.shared, (std::vector<std::string>{"ARREST BOOKINGS for 01/30/17", "A B&C"}));
  EXPECT_EQ(r.rows[0][2], (Cell{CellKind::Text, "A B"}));
}

// The range comes from the cells holding a value: a styled empty cell at the format's last cell, empty texts and
// empty shared texts widen nothing.
TEST(SheetReader, EmptyCellsDoNotWidenTheRange) {
  Result r = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                                     "<c r=\"C1\" t=\"inlineStr\"><is><t></t></is></c><c r=\"D1\" t=\"str\"><v></v></c></row>"
                                     "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"XFC2\" s=\"1\"/></row>"
                                     "<row r=\"1048576\" s=\"1\" customFormat=\"1\"><c r=\"XFD1048576\" s=\"1\"/></row>",
                                     "<dimension ref=\"A1:XFD1048576\"/>"),
                           "<si><t></t></si>"));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  ASSERT_TRUE(r.has_range);
  EXPECT_EQ(r.first_row, 0u);
  EXPECT_EQ(r.last_row, 1u);
  EXPECT_EQ(r.first_col, 0u);
  EXPECT_EQ(r.last_col, 0u);
  EXPECT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1].size(), 1u);
}

TEST(SheetReader, DeclaredRangeIsIgnoredForTheCellsPresent) {
  Result r = read(workbook(sheet_xml("<row r=\"3\"><c r=\"B3\"><v>1</v></c></row><row r=\"5\"></row>",
                                     "<dimension ref=\"A1:XFD1048576\"/>")));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  EXPECT_TRUE(r.has_range);
  EXPECT_EQ(r.first_row, 2u);
  EXPECT_EQ(r.last_row, 2u);  // an opened row without cells does not count
  EXPECT_EQ(r.first_col, 1u);
  EXPECT_EQ(r.last_col, 1u);
}

TEST(SheetReader, EmptyAndSheetlessWorkbooks) {
  Result empty = read(workbook(sheet_xml("")));
  ASSERT_EQ(empty.status, ReadStatus::Ok);
  EXPECT_FALSE(empty.has_range);
  Result no_sheets = read(workbook("", "", {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
  ASSERT_EQ(no_sheets.status, ReadStatus::Ok);
  EXPECT_TRUE(no_sheets.rows.empty());
}

TEST(SheetReader, FormsLeftToTheGeneralReader) {
  EXPECT_EQ(read(workbook("<x:worksheet xmlns:x=\"m\"><x:sheetData/></x:worksheet>")).status, ReadStatus::Unsupported);
  EXPECT_EQ(read(workbook(sheet_xml(""), "", {{"xl/workbook.xml",
                                                std::string(kWorkbook) + "<!-- http://purl.oclc.org/ooxml/spreadsheetml/main -->"}}))
                .status,
            ReadStatus::Unsupported);
  EXPECT_EQ(read(zip({{"word/document.xml", "<w/>"}})).status, ReadStatus::Unsupported);
}

std::string repeat(const std::string& unit, std::size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Each hostile form ends quickly with its own clear refusal.
TEST(SheetReader, HostileWorkbooksAreRefusedClearly) {
  std::string long_text(40000, 'x');
  std::string many_rows = "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>";
  struct Case {
    const char* what;
    Bytes bytes;
    Limits limits;
    const char* message_part;
  } cases[] = {
      {"row beyond the last", workbook(sheet_xml(many_rows)), {}, "beyond row 1,048,576"},
      {"column beyond XFD", workbook(sheet_xml("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>")), {}, "beyond column 16,384"},
      {"long inline text", workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + long_text + "</t></is></c></row>")), {}, "more than 32,767 characters"},
      {"long shared text", workbook(sheet_xml(""), "<si><t>" + long_text + "</t></si>"), {}, "more than 32,767 characters"},
      {"entity declarations", workbook("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>"), {}, "DOCTYPE"},
      {"bomb declared honestly", workbook(sheet_xml(std::string(300000, ' '))), Limits{.max_inflated_bytes = 200000}, "unpacks to more than"},
      {"bomb that lies about its size", workbook("", "", {{"xl/worksheets/sheet1.xml", sheet_xml(std::string(300000, ' ')), 1000}}), {}, "more than the archive declares"},
      {"shared text count", workbook(sheet_xml(""), "<si><t>a</t></si><si><t>b</t></si><si><t>c</t></si>"), Limits{.max_shared_strings = 2}, "more than 2 shared texts"},
      {"missing shared text", workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"), "<si><t>a</t></si>"), {}, "does not exist"},
      {"huge tag", workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\" x=\"" + std::string(5 << 20, 'y') + "\"><v>0</v></c></row>")), {}, "larger than 4 MB"},
      {"cell formats past the format's bound", workbook(sheet_xml(""), "", {{"xl/styles.xml", "<styleSheet><cellXfs>" + repeat("<xf/>", 65491) + "</cellXfs></styleSheet>"}}), {}, "more than 65,490 cell formats"},
      {"number formats past the bound", workbook(sheet_xml(""), "", {{"xl/styles.xml", "<styleSheet><numFmts>" + repeat("<numFmt numFmtId=\"200\" formatCode=\"0\"/>", 65491) + "</numFmts></styleSheet>"}}), {}, "more than 65,490 number formats"},
      {"sheet whose checksum does not match", workbook("", "", {{"xl/worksheets/sheet1.xml", sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), -1, 0x10}}), {}, "does not match the checksum"},
      {"styles whose checksum does not match", workbook(sheet_xml(""), "", {{"xl/styles.xml", kStyles, -1, 0x80000000u}}), {}, "its part xl/styles.xml does not match the checksum"},
      {"sheet cut inside its rows", workbook("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>"), {}, "ends in the middle"},
  };
  for (const Case& c : cases) {
    // This thread's CPU time: what the reader spent, however loaded the machine.
    double start = thread_cpu_seconds();
    Result r = read(c.bytes, 65536, c.limits);
    double seconds = thread_cpu_seconds() - start;
    EXPECT_EQ(r.status, ReadStatus::Failed) << c.what;
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
    EXPECT_LT(seconds, 5.0) << c.what;
  }
}

// The archive with its end record's fields left 0xFFFF/0xFFFFFFFF and the
// true values in a zip64 end record and its locator, as writers that always
// write zip64 do.
Bytes with_zip64_end(Bytes classic, bool locator = true) {
  const std::size_t end = classic.size() - 22;
  auto at32 = [&](std::size_t p) { return classic[p] | (classic[p + 1] << 8) | (classic[p + 2] << 16) | (static_cast<std::uint32_t>(classic[p + 3]) << 24); };
  const std::uint32_t count = classic[end + 10] | (classic[end + 11] << 8);
  const std::uint32_t dir_size = at32(end + 12), dir_offset = at32(end + 16);
  Bytes out(classic.begin(), classic.begin() + static_cast<std::ptrdiff_t>(end));
  const std::uint32_t record = static_cast<std::uint32_t>(out.size());
  put32(out, 0x06064b50); put32(out, 44); put32(out, 0); put16(out, 45); put16(out, 45); put32(out, 0); put32(out, 0);
  put32(out, count); put32(out, 0); put32(out, count); put32(out, 0);
  put32(out, dir_size); put32(out, 0); put32(out, dir_offset); put32(out, 0);
  if (locator) {
    put32(out, 0x07064b50); put32(out, 0); put32(out, record); put32(out, 0); put32(out, 1);
  }
  put32(out, 0x06054b50); put16(out, 0); put16(out, 0); put16(out, 0xFFFF); put16(out, 0xFFFF);
  put32(out, 0xFFFFFFFF); put32(out, 0xFFFFFFFF); put16(out, 0);
  return out;
}

TEST(SheetReader, Zip64EndRecordIsRead) {
  Result plain = read(workbook(sheet_xml(kCells), kStrings));
  ASSERT_EQ(plain.status, ReadStatus::Ok) << plain.message;
  Result wide = read(with_zip64_end(workbook(sheet_xml(kCells), kStrings)));
  ASSERT_EQ(wide.status, ReadStatus::Ok) << wide.message;
  EXPECT_EQ(wide.rows, plain.rows);
  // Without its locator the record cannot be found: left to the general reader.
  EXPECT_EQ(read(with_zip64_end(workbook(sheet_xml(kCells), kStrings), false)).status, ReadStatus::Unsupported);
  // A record that claims more entries than its directory can hold is damage.
  Bytes lying = with_zip64_end(workbook(sheet_xml(kCells), kStrings));
  lying[lying.size() - 22 - 20 - 56 + 32 + 4] = 0x7F;
  EXPECT_EQ(read(lying).status, ReadStatus::Failed);
}

TEST(ZipChecksum, MatchesZlibInPiecesOfAnySizeAndAlignment) {
  Bytes data(100003);
  std::uint32_t seed = 99;
  for (auto& b : data) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  const std::uint32_t want = crc32(0, data.data(), static_cast<uInt>(data.size()));
  for (std::size_t piece : {1, 3, 7, 8, 9, 64, 4097, 100003}) {
    std::uint32_t got = 0;
    for (std::size_t at = 0; at < data.size(); at += piece)
      got = crc32_update(got, data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(got, want) << piece;
  }
  EXPECT_EQ(crc32_update(0, data.data(), 0), 0u);
}

TEST(SheetReader, TruncatedOrRandomArchivesNeverLoop) {
  Bytes good = workbook(sheet_xml(kCells), kStrings);
  std::vector<std::size_t> cuts = {0, 1, 2, 21, 22, 40, 100, 200, good.size() / 3, good.size() / 2, good.size() - 23,
                                   good.size() - 1};
  for (std::size_t cut : cuts) {
    Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    Result r = read(part);
    EXPECT_EQ(r.status, ReadStatus::Failed) << cut;
    EXPECT_NE(r.message.find("not a complete .xlsx workbook"), std::string::npos) << cut << ": " << r.message;
  }
  std::uint32_t seed = 12345;
  for (int round = 0; round < 50; ++round) {
    Bytes noise(2000);
    for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    noise[0] = 'P';
    noise[1] = 'K';
    EXPECT_EQ(read(noise).status, ReadStatus::Failed) << round;
  }
  // A flipped byte inside a member's compressed data.
  Bytes flipped = good;
  for (std::size_t at = 60; at < flipped.size() / 2; at += 97) flipped[at] ^= 0x5A;
  EXPECT_NE(read(flipped).status, ReadStatus::Ok);
}

struct TextResult;
TextResult read_text(const std::string& text, char sep = ',', std::size_t piece = 3);

struct TextResult {
  ReadStatus status;
  std::string message;
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> rows;
  std::vector<std::uint32_t> row_index;
  std::int64_t last_row = -1, last_col = -1;
};

TextResult read_text(const std::string& text, char sep, std::size_t piece) {
  SheetReader reader;
  TextResult out;
  auto take = [&] {
    while (reader.has_batch()) {
      const CellBatch& b = reader.front_batch();
      auto texts = split_block(b.text, b.text_offsets);
      for (std::size_t i = 0; i < b.rows(); ++i) {
        out.row_index.push_back(b.row_index[i]);
        out.rows.emplace_back();
        for (std::uint32_t k = b.row_cell_start[i]; k < b.row_cell_start[i + 1]; ++k)
          out.rows.back().emplace_back(b.cell_col[k], texts[static_cast<std::size_t>(b.cell_number[k])]);
      }
      reader.pop_batch();
    }
  };
  out.status = reader.begin_delimited(sep);
  for (std::size_t at = 0; at < text.size() && out.status == ReadStatus::Ok; at += piece) {
    out.status = reader.feed(reinterpret_cast<const std::uint8_t*>(text.data()) + at, std::min(piece, text.size() - at));
    take();
  }
  if (out.status == ReadStatus::Ok) out.status = reader.end_delimited();
  take();
  out.message = reader.message();
  if (reader.has_range()) {
    out.last_row = reader.last_row();
    out.last_col = reader.last_column();
  }
  return out;
}

TEST(DelimitedText, FieldsQuotesAndLineEnds) {
  TextResult r = read_text("a,\"b,\"\"c\"\"\",\r\n\"multi\nline\",x\"y\"\rlast;1\n\n,,\n", ',');
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  using Row = std::vector<std::pair<std::uint32_t, std::string>>;
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0], (Row{{0, "a"}, {1, "b,\"c\""}}));
  EXPECT_EQ(r.rows[1], (Row{{0, "multi\nline"}, {1, "x\"y\""}}));
  EXPECT_EQ(r.rows[2], (Row{{0, "last;1"}}));
  EXPECT_EQ(r.row_index, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(r.last_row, 2);  // the blank line and the line of empty fields hold no value
  EXPECT_EQ(r.last_col, 1);
  TextResult tabs = read_text("a\tb\n\"q\"\t", '\t', 1000);
  EXPECT_EQ(tabs.rows[1], (Row{{0, "q"}}));
}

TEST(DelimitedText, BoundsAreRefused) {
  TextResult long_line = read_text(std::string(10 << 20, 'z'), ',', 1 << 20);
  EXPECT_EQ(long_line.status, ReadStatus::Failed);
  EXPECT_NE(long_line.message.find("32,767 characters"), std::string::npos) << long_line.message;
  std::string wide;
  for (int i = 0; i < 17000; ++i) wide += "1,";
  TextResult too_wide = read_text(wide, ',', 4096);
  EXPECT_EQ(too_wide.status, ReadStatus::Failed);
  EXPECT_NE(too_wide.message.find("16,384 columns"), std::string::npos) << too_wide.message;
}

// Office suites write serials to 15 digits; the time they show is the nearest millisecond's.
TEST(SheetReader, DateSerialsGiveTheOfficeSuitesSecond) {
  struct Case {
    const char* serial;
    double ms;
  } cases[] = {
      {"46089.8602546296", 1773002326000.0},  // 2026-03-08 20:38:46
      {"46089.860254629629", 1773002326000.0},
      {"45292.999988425923", 1704153599000.0},  // 2024-01-01 23:59:59
      {"45292.0000115740", 1704067201000.0},    // 2024-01-01 00:00:01
      {"45292.5000000058", 1704110400001.0},    // half a millisecond and a bit later
  };
  for (const Case& c : cases) {
    Result r = read(workbook(sheet_xml(std::string("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>") + c.serial + "</v></c></row>")));
    ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
    EXPECT_EQ(r.rows[0][0], (Cell{CellKind::Date, format_number(c.ms)})) << c.serial;
  }
}

// A date-formatted number outside the span office suites show as dates
// (they show "####") is no date: it reads as #VALUE!, never as an empty cell
// or an invalid date, in both date systems.
TEST(SheetReader, DateSerialsOutsideTheDateSpanReadAsAnError) {
  std::string book1904 = kWorkbook;
  book1904.replace(book1904.find("<workbookPr/>"), 13, "<workbookPr date1904=\"1\"/>");
  const Cell bad{CellKind::Error, "#VALUE!"};
  struct Case {
    const char* serial;
    bool date1904;
    Cell cell;
  } cases[] = {
      {"1E+20", false, bad},
      {"-1", false, bad},
      {"-0.5", true, bad},
      {"2958466", false, bad},
      {"2957004", true, bad},
      {"2958465.5", false, {CellKind::Date, format_number(253402257600000.0)}},  // 9999-12-31 12:00
      {"2957003.5", true, {CellKind::Date, format_number(253402257600000.0)}},
      {"0", true, {CellKind::Date, format_number(-2082844800000.0)}},            // 1904-01-01
  };
  for (const Case& c : cases) {
    std::vector<Member> extra;
    if (c.date1904) extra.push_back({"xl/workbook.xml", book1904});
    Result r = read(workbook(sheet_xml(std::string("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>") + c.serial + "</v></c></row>"), "",
                             extra));
    ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
    EXPECT_EQ(r.rows[0][0], c.cell) << c.serial << (c.date1904 ? " (1904)" : "");
  }
}

// A zero-padding format gives the text the office suite shows; other formats keep the number.
TEST(SheetReader, ZeroPaddedNumbersKeepTheirZeros) {
  const std::string styles =
      "<styleSheet><numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"00000000000\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"&quot;0&quot;0000000000\"/><numFmt numFmtId=\"166\" formatCode=\"0000.00\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"\\8\\80000\"/></numFmts>"
      "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/>"
      "<xf numFmtId=\"1\"/><xf numFmtId=\"167\"/></cellXfs></styleSheet>";
  Result r = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1711000111</v></c><c r=\"B1\" s=\"2\"><v>1711000111</v></c>"
                                     "<c r=\"C1\" s=\"3\"><v>12.5</v></c><c r=\"D1\" s=\"4\"><v>7</v></c>"
                                     "<c r=\"E1\" s=\"1\"><v>-42.5</v></c><c r=\"F1\" s=\"5\"><v>12</v></c>"
                                     "<c r=\"G1\" t=\"e\" s=\"1\"><f>1/0</f><v>#DIV/0!</v></c></row>"),
                           "", {{"xl/styles.xml", styles}}));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  auto& row = r.rows[0];
  EXPECT_EQ(row[0], (Cell{CellKind::Text, "01711000111"}));
  EXPECT_EQ(row[1], (Cell{CellKind::Text, "01711000111"}));
  EXPECT_EQ(row[2], (Cell{CellKind::Number, "12.5"}));  // decimals: a number as before
  EXPECT_EQ(row[3], (Cell{CellKind::Number, "7"}));     // "0" pads nothing
  EXPECT_EQ(row[4], (Cell{CellKind::Text, "-00000000043"}));
  EXPECT_EQ(row[5], (Cell{CellKind::Text, "880012"}));
  EXPECT_EQ(row[6], (Cell{CellKind::Error, "#DIV/0!"}));
}

// Stray bytes become U+FFFD in the text they are in, and nowhere else.
TEST(SheetReader, InvalidUtf8IsReplacedWhereItStands) {
  Result r = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                                     "<c r=\"C1\" t=\"inlineStr\"><is><t>K\xF6ln</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>ok</t></is></c>"
                                     "<c r=\"E1\" t=\"inlineStr\"><is><t>a&amp;\xC3</t></is></c></row>"),
                           "<si><t>M\xFCller</t></si><si><t>Berlin</t></si><si><t>\xED\xA0\x80\xF0\x9F\x98</t></si>"));
  ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
  EXPECT_EQ(r.shared, (std::vector<std::string>{"M\xEF\xBF\xBDller", "Berlin", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));
  EXPECT_EQ(r.rows[0][2], (Cell{CellKind::Text, "K\xEF\xBF\xBDln"}));
  EXPECT_EQ(r.rows[0][3], (Cell{CellKind::Text, "ok"}));
  EXPECT_EQ(r.rows[0][4], (Cell{CellKind::Text, "a&\xEF\xBF\xBD"}));
  TextResult csv = read_text("M\xFCller,Berlin\n", ',');
  ASSERT_EQ(csv.status, ReadStatus::Ok) << csv.message;
  EXPECT_EQ(csv.rows[0], (std::vector<std::pair<std::uint32_t, std::string>>{{0, "M\xEF\xBF\xBDller"}, {1, "Berlin"}}));
  SheetReader reader;
  EXPECT_EQ(reader.begin_delimited(0xE9), ReadStatus::Unsupported);  // a separator of several bytes
}

// Malformed structure has one defined reading or one clear refusal, quickly and in bounded memory.
TEST(SheetReader, MalformedAndEndlessSheetsEndQuickly) {
  // Each case ends with its outcome, after no more than the bytes it needs
  // (`max_inflated`: an endless row or a sheet declared too large is given up
  // long before it is unpacked) and in work linear in what was read (the
  // bytes searched for the ends of units, counted by the reader). A scan
  // that searched a part again from each unfinished tag, or a unit again from
  // its start on each piece, takes minutes of CPU here; the linear scans take
  // well under a second. The bound is on this thread's CPU time, which a
  // loaded machine does not stretch; the figures are printed for reference.
  constexpr double kMaxCpuSeconds = 10.0;
  constexpr std::uint64_t kWhole = ~std::uint64_t{0};
  std::string many_tags;
  for (int i = 0; i < 200000; ++i) many_tags += "<Relationship ";
  std::string many_formats;
  for (int i = 0; i < 20000; ++i) many_formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.0\"/>";
  std::string many_xfs;
  for (int i = 0; i < 20000; ++i) many_xfs += "<xf numFmtId=\"" + std::to_string(164 + i) + "\"/>";
  std::string long_cell = "<c t=\"inlineStr\"><is><t>" + std::string(32000, 'x') + "</t></is></c>";
  struct Case {
    const char* what;
    Bytes bytes;
    ReadStatus status;
    const char* message_part;
    std::uint64_t max_inflated;
  } cases[] = {
      {"cell outside a row", workbook("<worksheet><sheetData><c><v>1</v></c></row></sheetData></worksheet>"), ReadStatus::Failed, "outside any row", kWhole},
      {"many unfinished relationship tags", workbook(sheet_xml(""), "", {{"xl/_rels/workbook.xml.rels", "<Relationships>" + many_tags + "/></Relationships>"}}), ReadStatus::Unsupported, "first sheet not found", kWhole},
      {"many formats and cell formats", workbook(sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"5\"><v>1</v></c></row>"), "",
                                                  {{"xl/styles.xml", "<styleSheet><numFmts>" + many_formats + "</numFmts><cellXfs>" + many_xfs + "</cellXfs></styleSheet>"}}), ReadStatus::Ok, "", kWhole},
      // 16,384 cells of 10 bytes, and at most one piece beyond: not the 1 GB of the row.
      {"endless row", repeated_sheet_workbook("<worksheet><sheetData><row r=\"1\">", "<c r=\"A\"/>", 100'000'000, "</row></sheetData></worksheet>"), ReadStatus::Failed, "holds more than 16,384 cells", 1 << 20},
      // Refused from the archive's directory: only the small parts before the sheet are unpacked.
      {"2 GB sheet declared honestly", repeated_sheet_workbook("<worksheet><sheetData>", "<row/>", 360'000'000, "</sheetData></worksheet>"), ReadStatus::Failed, "unpacks to more than 1,536 MB", 64 << 10},
      {"2 GB sheet declared in zip64 fields", repeated_sheet_workbook("<worksheet><sheetData>", "<row/>", 360'000'000, "</sheetData></worksheet>", true), ReadStatus::Failed, "unpacks to more than 1,536 MB", 64 << 10},
  };
  for (const Case& c : cases) {
    double start = thread_cpu_seconds();
    Result r = read(c.bytes);
    double seconds = thread_cpu_seconds() - start;
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.what << ": " << r.message;
    EXPECT_LE(r.inflated, c.max_inflated) << c.what;
    EXPECT_LE(r.searched, 2 * r.inflated) << c.what;
    EXPECT_LT(seconds, kMaxCpuSeconds) << c.what;
    std::printf("%s: %.2f s of CPU, %llu bytes unpacked, %llu searched\n", c.what, seconds,
                static_cast<unsigned long long>(r.inflated), static_cast<unsigned long long>(r.searched));
  }
  // Units just under the 4 MB bound, arriving in 4 KB pieces: each is searched once, not once a piece
  // (searched again from its start on each piece, a unit costs some 2 GB of searching, 500 GB in all).
  // The reader's count of the bytes it searched shows it whatever the machine's load.
  {
    std::string big = std::string(4'000'000, ' ');
    Bytes bytes = repeated_sheet_workbook("<worksheet><sheetData>", "<row><c><v>1</v>" + big + "</c></row><!--" + big + "-->", 120,
                                          "</sheetData></worksheet>");
    double start = thread_cpu_seconds();
    Result r = read(bytes, 4096);
    double seconds = thread_cpu_seconds() - start;
    ASSERT_EQ(r.status, ReadStatus::Ok) << r.message;
    EXPECT_EQ(r.rows.size(), 120u);
    EXPECT_LE(r.searched, 2 * r.inflated);
    EXPECT_LT(seconds, kMaxCpuSeconds);
    std::printf("large units in small pieces: %.2f s of CPU, %llu bytes unpacked, %llu searched\n", seconds,
                static_cast<unsigned long long>(r.inflated), static_cast<unsigned long long>(r.searched));
  }
  // A row opened inside another ends it; its cells stay.
  Result nested = read(workbook(sheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>")));
  ASSERT_EQ(nested.status, ReadStatus::Ok) << nested.message;
  EXPECT_EQ(nested.rows[0][0], (Cell{CellKind::Number, "1"}));
  EXPECT_EQ(nested.rows[1][0], (Cell{CellKind::Number, "2"}));
  // Long texts end a batch by its bytes, long before its rows or cells.
  std::string rows;
  for (int i = 1; i <= 1200; ++i) rows += "<row r=\"" + std::to_string(i) + "\">" + long_cell + "</row>";
  SheetReader reader;
  std::size_t batches = 0, largest = 0, total_rows = 0;
  ASSERT_EQ(read_xlsx_natively(reader, workbook(sheet_xml(rows)), [&](const CellBatch& b) {
              ++batches;
              total_rows += b.rows();
              largest = std::max(largest, b.text.size());
            }),
            ReadStatus::Ok)
      << reader.message();
  EXPECT_EQ(total_rows, 1200u);
  EXPECT_GE(batches, 3u);
  EXPECT_LE(largest, Limits{}.batch_text_bytes);
}

}  // namespace
}  // namespace kestrium::sheet
