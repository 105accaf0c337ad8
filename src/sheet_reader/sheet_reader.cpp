#include "sheet_reader/sheet_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <string_view>

#include "sheet_reader/xml_text.h"

namespace kestrium::sheet {
namespace {

constexpr std::size_t kMaxUnitBytes = 4 * 1024 * 1024;  // one tag or one cell's XML
constexpr double kDayMs = 24.0 * 60 * 60 * 1000;
constexpr double kExcelEpochMs = -2209161600000.0;     // 1899-12-30 00:00 UTC
// Serials past the last day office suites show as a date (9999-12-31), by date system.
constexpr double kLastSerial1900 = 2958466;
constexpr double kLastSerial1904 = 2958466 - 1462;

std::string thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Index of the '>' that ends a tag, searched from `from` with `quote` the
// attribute quote open there (0: none); a '>' inside quotes does not count.
// npos when the buffer ends first, `quote` then holding the quote still open,
// so a later call can go on from the buffer's end.
std::size_t tag_end(const std::string& buf, std::size_t from, char& quote) {
  for (std::size_t i = from; i < buf.size(); ++i) {
    char c = buf[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

// End of the tag that starts at `lt` ('>' index); npos when the buffer ends first.
std::size_t tag_end(const std::string& buf, std::size_t lt) {
  char quote = 0;
  return tag_end(buf, lt + 1, quote);
}

// Element name of the tag text "<name ..." or "</name".
std::string_view tag_name(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::size_t start = i;
  while (i < tag.size() && !is_space(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  return tag.substr(start, i - start);
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Content of the first <name> or <name ...> element in `xml`; false when
// there is none (a self-closing one counts as none).
bool element_content(std::string_view xml, std::string_view name, std::string_view& content) {
  std::size_t from = 0;
  while (true) {
    std::size_t lt = xml.find('<', from);
    if (lt == std::string_view::npos) return false;
    if (xml.substr(lt + 1, name.size()) == name && lt + 1 + name.size() < xml.size()) {
      char after = xml[lt + 1 + name.size()];
      if (after == '>' || is_space(after)) {
        std::size_t gt = xml.find('>', lt);
        if (gt == std::string_view::npos) return false;
        if (xml[gt - 1] == '/') return false;
        std::string close = "</" + std::string(name) + ">";
        std::size_t end = xml.find(close, gt + 1);
        if (end == std::string_view::npos) return false;
        content = xml.substr(gt + 1, end - gt - 1);
        return true;
      }
    }
    from = lt + 1;
  }
}

// The text of a shared or inline string item (<si>/<is> content): every
// <t> in it, a plain one and the runs' alike, joined in order, with phonetic
// runs (<rPh>) left out. An item may open with a plain <t> and go on in
// runs; the office suite shows all of them.
void string_item_text(std::string_view x, std::string& out) {
  out.clear();
  std::string piece;
  std::size_t pos = 0;
  while (pos < x.size()) {
    std::size_t lt = x.find('<', pos);
    if (lt == std::string_view::npos) break;
    if (starts_with(x.substr(lt), "<rPh")) {
      std::size_t end = x.find("</rPh>", lt);
      if (end == std::string_view::npos) break;
      pos = end + 6;
      continue;
    }
    if (lt + 2 < x.size() && x[lt + 1] == 't' && (x[lt + 2] == '>' || is_space(x[lt + 2]))) {
      std::size_t gt = x.find('>', lt);
      if (gt == std::string_view::npos) break;
      std::size_t text_end = x.find("</t>", gt + 1);
      if (text_end == std::string_view::npos) text_end = x.size();
      unescape_xml(x.substr(gt + 1, text_end - gt - 1), true, piece);
      out += piece;
      pos = text_end + 4;
      continue;
    }
    pos = lt + 1;
  }
}

// Number formats built into every workbook (the ids a workbook need not list).
const char* builtin_format(int id) {
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/??";
    case 14: return "m/d/yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    case 56: return "\"\xE4\xB8\x8A\xE5\x8D\x88/\xE4\xB8\x8B\xE5\x8D\x88 \"hh\"\xE6\x99\x82\"mm\"\xE5\x88\x86\"ss\"\xE7\xA7\x92 \"";
    default: return nullptr;
  }
}

bool parse_index(std::string_view s, std::uint64_t& out) {
  if (s.empty() || s.size() > 12) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Leading decimal digits, as parseInt reads them; false without any.
bool leading_int(std::string_view s, std::uint64_t& out) {
  s = trim(s);
  std::size_t i = 0;
  out = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 15) out = out * 10 + static_cast<std::uint64_t>(s[i++] - '0');
  return i > 0;
}

struct ZeroPadding {
  std::string prefix;
  std::uint32_t digits = 0;
};

// A format of zeros only, optionally after a literal prefix ("00000000000",
// "\"0\"0000000000", "\\0000"): the one number format whose text carries
// information the number does not (leading zeros of phone numbers and IDs).
// A single "0" pads nothing and keeps the number a number.
std::optional<ZeroPadding> zero_padding(std::string_view f) {
  ZeroPadding z;
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"') {
      std::size_t end = f.find('"', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      z.prefix.append(f.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\' && i + 1 < f.size()) {
      z.prefix.push_back(f[i + 1]);
      i += 2;
    } else {
      break;
    }
  }
  for (; i < f.size(); ++i) {
    if (f[i] != '0') return std::nullopt;
    ++z.digits;
  }
  if (z.digits < 2 || z.digits > 30) return std::nullopt;
  return z;
}

// The text a zero-padding format shows for `v`: rounded half away from zero
// to a whole number; nullopt where the format would not show digits alone
// (magnitudes beyond exact integers).
std::optional<std::string> padded_text(double v, const ZeroPadding& z) {
  if (!std::isfinite(v) || std::fabs(v) >= 1e15) return std::nullopt;
  double whole = std::round(std::fabs(v));
  std::string digits = std::to_string(static_cast<std::uint64_t>(whole));
  std::string out;
  if (v < 0 && whole != 0) out.push_back('-');
  out += z.prefix;
  if (digits.size() < z.digits) out.append(z.digits - digits.size(), '0');
  out += digits;
  return out;
}

bool has_prefixed_name(std::string_view name) { return name.find(':') != std::string_view::npos; }

// Resolves a relationship target against the workbook's folder.
std::string resolve_target(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  std::string path = "xl/";
  while (starts_with(target, "../")) {
    target.remove_prefix(3);
    path.clear();
  }
  path.append(target);
  return path;
}

}  // namespace

// What a cell format does to a number: show it as a date, as an elapsed
// time, or pad it with zeros (after a literal prefix) to a fixed number of
// digits.
struct FormatClass {
  bool date = false;
  bool elapsed = false;
  std::optional<ZeroPadding> padding;
};

enum class Phase { Idle, Workbook, Relations, Styles, SharedStrings, Sheet, Delimited, Done };

struct SheetReader::Parts {
  Phase phase = Phase::Idle;
  std::string buf;  // unconsumed bytes of the current member (whole for small parts)
  std::size_t pos = 0;
  bool root_seen = false;

  // workbook
  bool date1904 = false;
  std::string sheet_rel_id;
  bool has_sheet = false;
  std::string sheet_path, strings_path, styles_path;

  // styles: whether each cell format shows a date; none when the workbook has no formats
  bool have_formats = false;
  std::vector<FormatClass> formats;

  // shared strings
  std::string shared_text;
  std::vector<std::uint32_t> shared_offsets{0};
  std::uint32_t shared_units = 0;
  std::string scratch, scratch2;

  // Where the search for the end of an unfinished unit stopped, so the next
  // piece continues it instead of searching the unit again from its start
  // (a unit of 4 MB arriving in 16 KB pieces would otherwise be searched
  // 256 times). Keyed by the unit's start in `buf`; npos when none.
  static constexpr std::size_t kNone = std::string::npos;
  std::size_t tag_unit = kNone, tag_at = 0;
  char tag_quote = 0;
  std::size_t close_unit = kNone, close_at = 0;
  // Bytes the searches for the ends of units have gone over, in all members:
  // about the bytes fed, however the pieces fall, as long as no unit is
  // searched again.
  std::uint64_t searched = 0;

  void reset_scan() {
    buf.clear();
    pos = 0;
    root_seen = false;
    tag_unit = kNone;
    tag_at = 0;
    tag_quote = 0;
    close_unit = kNone;
    close_at = 0;
    in_sheet_data = false;
    last_col = -1;
  }

  // sheet
  bool in_sheet_data = false;
  std::int64_t last_col = -1;

  // delimited
  char separator = ',';
  std::string field;
  bool in_quotes = false;
  bool pending_cr = false;
  std::uint32_t col = 0;
  std::int64_t row = 0;
  bool row_has_cells = false;
};

SheetReader::SheetReader(Limits limits) : limits_(limits), parts_(std::make_unique<Parts>()) {}
SheetReader::~SheetReader() = default;

bool SheetReader::has_sheet() const { return parts_->has_sheet; }
const std::string& SheetReader::shared_text() const { return parts_->shared_text; }
const std::vector<std::uint32_t>& SheetReader::shared_offsets() const { return parts_->shared_offsets; }
std::uint64_t SheetReader::searched_bytes() const { return parts_->searched; }

ReadStatus SheetReader::fail(std::string message) {
  if (!failed_) message_ = std::move(message);
  failed_ = true;
  next_member_ = -1;
  return ReadStatus::Failed;
}

ReadStatus SheetReader::unsupported(std::string why) {
  message_ = std::move(why);
  failed_ = true;
  next_member_ = -1;
  return ReadStatus::Unsupported;
}

// ---------------------------------------------------------------- archive

ReadStatus SheetReader::open_archive(const std::uint8_t* bytes, std::size_t size) {
  std::string why;
  ZipStatus status = read_zip_directory(bytes, size, directory_, why);
  if (status == ZipStatus::Damaged) return fail("The file is not a complete .xlsx workbook: " + why + ".");
  if (status == ZipStatus::Unsupported) return unsupported(why);
  for (const ZipEntry& e : directory_.entries) {
    if (e.encrypted) return unsupported("encrypted member");
    if (e.method != 0 && e.method != 8) return unsupported("compression method " + std::to_string(e.method));
  }
  if (directory_.find("xl/workbook.xml") < 0) return unsupported("no xl/workbook.xml");
  parts_->phase = Phase::Workbook;
  next_member_ = directory_.find("xl/workbook.xml");
  return choose_next_member();
}

// Checks the member about to be read against the bounds before any byte is inflated.
ReadStatus SheetReader::choose_next_member() {
  member_fed_ = 0;
  member_crc_ = 0;
  // Nothing of one member's scan carries into the next: a search left
  // unfinished at the end of one part would otherwise resume in the next
  // part's bytes at the same offset.
  parts_->reset_scan();
  if (next_member_ < 0) return ReadStatus::Ok;
  const ZipEntry& e = member(next_member_);
  bool small = parts_->phase == Phase::Workbook || parts_->phase == Phase::Relations || parts_->phase == Phase::Styles;
  if (small && e.uncompressed_size > limits_.max_small_part_bytes)
    return fail("The workbook is refused: its part " + e.name + " unpacks to more than " +
                thousands(limits_.max_small_part_bytes / 1048576) + " MB.");
  if (inflated_total_ + e.uncompressed_size > limits_.max_inflated_bytes)
    return fail("The workbook is refused: it unpacks to more than " + thousands(limits_.max_inflated_bytes / 1048576) +
                " MB of sheet data.");
  return ReadStatus::Ok;
}

ReadStatus SheetReader::end_member() {
  if (failed_) return ReadStatus::Failed;
  Parts& p = *parts_;
  if (next_member_ >= 0 && member_fed_ != member(next_member_).uncompressed_size)
    return fail("The workbook is damaged: its part " + member(next_member_).name +
                " does not unpack to the size the archive declares.");
  // A member that unpacks to its listed size can still be wrong inside (a
  // flipped bit in stored data, a damaged copy that still inflates): its
  // checksum is what tells, and the whole file is refused on it.
  if (next_member_ >= 0 && member_crc_ != member(next_member_).crc32)
    return fail("The workbook is damaged: its part " + member(next_member_).name +
                " does not match the checksum the archive lists for it.");
  switch (p.phase) {
    case Phase::Workbook: {
      std::string_view xml = p.buf;
      if (xml.find("purl.oclc.org/ooxml/spreadsheetml") != std::string_view::npos) return unsupported("strict workbook");
      if (xml.find("<x:workbook") != std::string_view::npos || xml.find("<workbook") == std::string_view::npos)
        return unsupported("prefixed or unknown workbook");
      std::size_t lt = xml.find("<workbookPr");
      if (lt != std::string_view::npos) {
        std::size_t gt = xml.find('>', lt);
        std::string_view v;
        if (gt != std::string_view::npos && find_attribute(xml.substr(lt, gt - lt), "date1904", v))
          p.date1904 = v == "1" || v == "true";
      }
      // Each search starts after the tag before it, so the scan stays linear.
      for (std::size_t at = xml.find("<sheet"), next = 0; at != std::string_view::npos; at = xml.find("<sheet", next)) {
        char after = at + 6 < xml.size() ? xml[at + 6] : 0;
        next = at + 6;
        if (!is_space(after) && after != '/' && after != '>') continue;
        std::size_t gt = tag_end(p.buf, at);
        if (gt == std::string_view::npos) break;
        next = gt + 1;
        std::string_view tag = xml.substr(at, gt - at);
        std::string_view id;
        if (!find_attribute(tag, "r:id", id)) {
          // Another prefix for the relationships namespace is legal but rare.
          return unsupported("sheet without r:id");
        }
        p.sheet_rel_id = std::string(id);
        p.has_sheet = true;
        break;
      }
      if (!p.has_sheet) {
        p.phase = Phase::Done;
        next_member_ = -1;
        return choose_next_member();
      }
      p.phase = Phase::Relations;
      next_member_ = directory_.find("xl/_rels/workbook.xml.rels");
      if (next_member_ < 0) return unsupported("no workbook relations");
      return choose_next_member();
    }
    case Phase::Relations: {
      std::string_view xml = p.buf;
      for (std::size_t at = xml.find("<Relationship"), next = 0; at != std::string_view::npos;
           at = xml.find("<Relationship", next)) {
        std::size_t gt = tag_end(p.buf, at);
        if (gt == std::string_view::npos) break;
        next = gt + 1;
        std::string_view tag = xml.substr(at, gt - at), id, target, type;
        if (!find_attribute(tag, "Target", target)) continue;
        find_attribute(tag, "Id", id);
        find_attribute(tag, "Type", type);
        std::string resolved = resolve_target(target);
        if (id == p.sheet_rel_id) p.sheet_path = resolved;
        if (type.size() >= 14 && type.substr(type.size() - 14) == "/sharedStrings") p.strings_path = resolved;
        if (type.size() >= 7 && type.substr(type.size() - 7) == "/styles") p.styles_path = resolved;
      }
      if (p.sheet_path.empty() || directory_.find(p.sheet_path) < 0) return unsupported("first sheet not found");
      if (p.styles_path.empty()) p.styles_path = "xl/styles.xml";
      if (p.strings_path.empty()) p.strings_path = "xl/sharedStrings.xml";
      p.phase = Phase::Styles;
      next_member_ = directory_.find(p.styles_path);
      if (next_member_ >= 0) return choose_next_member();
      [[fallthrough]];
    }
    case Phase::Styles: {
      if (p.phase == Phase::Styles && next_member_ >= 0) {
        std::string_view xml = p.buf;
        std::map<std::uint64_t, std::string> custom;  // a later definition of an id wins
        // Both lists are bounded: a styles part of 64 MB packs into 100 KB
        // and would otherwise grow to a gigabyte of entries.
        std::uint32_t number_formats = 0;
        for (std::size_t at = xml.find("<numFmt "), next = 0; at != std::string_view::npos; at = xml.find("<numFmt ", next)) {
          std::size_t gt = tag_end(p.buf, at);
          if (gt == std::string::npos) break;
          next = gt + 1;
          std::string_view tag = xml.substr(at, gt - at), id, code;
          std::uint64_t n = 0;
          if (++number_formats > limits_.max_number_formats)
            return fail("The workbook is refused: its styles hold more than " + thousands(limits_.max_number_formats) +
                        " number formats.");
          if (find_attribute(tag, "numFmtId", id) && find_attribute(tag, "formatCode", code) && leading_int(id, n)) {
            std::string text;
            unescape_xml(code, false, text);
            custom[n] = std::move(text);
          }
        }
        // Each format is classified once, however many cell formats use it.
        std::map<std::uint64_t, FormatClass> classes;
        auto format_class = [&](std::uint64_t id) -> const FormatClass& {
          auto known = classes.find(id);
          if (known != classes.end()) return known->second;
          FormatClass c;
          auto it = custom.find(id);
          const char* builtin = id < 1000 ? builtin_format(static_cast<int>(id)) : nullptr;
          std::string_view code = it != custom.end() ? std::string_view(it->second)
                                  : builtin != nullptr ? std::string_view(builtin)
                                                       : std::string_view();
          if (!code.empty()) {
            c.date = number_format_is_date(code);
            c.elapsed = c.date && number_format_is_elapsed(code);
            if (c.elapsed) c.date = false;
            if (!c.date && !c.elapsed) c.padding = zero_padding(code);
          }
          return classes.emplace(id, std::move(c)).first->second;
        };
        std::size_t xfs = xml.find("<cellXfs");
        if (xfs != std::string_view::npos) {
          p.have_formats = true;
          std::size_t xfs_end = xml.find("</cellXfs>", xfs);
          std::string_view section = xml.substr(xfs, xfs_end == std::string_view::npos ? std::string_view::npos : xfs_end - xfs);
          for (std::size_t at = section.find("<xf"), next = 0; at != std::string_view::npos; at = section.find("<xf", next)) {
            char after = at + 3 < section.size() ? section[at + 3] : 0;
            next = at + 3;
            if (!is_space(after) && after != '/' && after != '>') continue;
            std::size_t gt = section.find('>', at);
            if (gt == std::string_view::npos) break;
            next = gt + 1;
            std::string_view id;
            std::uint64_t n = 0;
            FormatClass none;
            if (p.formats.size() >= limits_.max_cell_formats)
              return fail("The workbook is refused: its styles hold more than " + thousands(limits_.max_cell_formats) +
                          " cell formats, the format's limit.");
            bool known = find_attribute(section.substr(at, gt - at), "numFmtId", id) && leading_int(id, n) && n > 0;
            p.formats.push_back(known ? format_class(n) : none);
          }
        }
      }
      p.phase = Phase::SharedStrings;
      next_member_ = directory_.find(p.strings_path);
      if (next_member_ >= 0) return choose_next_member();
      [[fallthrough]];
    }
    case Phase::SharedStrings: {
      if (p.phase == Phase::SharedStrings && next_member_ >= 0) {
        ReadStatus s = feed(nullptr, 0);  // the last item, if the input ended right after it
        if (s != ReadStatus::Ok) return s;
        if (std::string_view(p.buf).substr(p.pos).find("<si") != std::string_view::npos)
          return fail("The workbook is damaged: its shared texts end in the middle of an item.");
      }
      p.phase = Phase::Sheet;
      p.in_sheet_data = false;
      next_member_ = directory_.find(p.sheet_path);
      return choose_next_member();
    }
    case Phase::Sheet: {
      ReadStatus s = feed(nullptr, 0);
      if (s != ReadStatus::Ok) return s;
      if (in_row_ || p.in_sheet_data || p.pos < p.buf.size())
        return fail("The workbook is damaged: its first sheet ends in the middle of its rows.");
      flush_batch();
      p.phase = Phase::Done;
      next_member_ = -1;
      return ReadStatus::Ok;
    }
    default:
      return fail("The reader was used out of order.");
  }
}

// ---------------------------------------------------------------- rows

void SheetReader::note_column(std::uint32_t col) {
  if (min_col_ < 0 || col < min_col_) min_col_ = col;
  if (static_cast<std::int64_t>(col) > max_col_) max_col_ = col;
}

void SheetReader::open_row(std::int64_t row) {
  current_row_ = row;
  in_row_ = true;
  row_cells_.clear();
  row_cell_count_ = 0;
  row_text_bytes_ = 0;
}

ReadStatus SheetReader::add_cell(RowCell cell) {
  if (cell.col >= limits_.max_columns)
    return fail("The workbook is refused: row " + thousands(static_cast<std::uint64_t>(current_row_) + 1) +
                " has a cell beyond column " + thousands(limits_.max_columns) + ", the format's last column.");
  // Cells repeating a column replace each other, so a row never needs more
  // cells than the format has columns; beyond that it is a file that would
  // grow without end (empty cells count too).
  if (++row_cell_count_ > limits_.max_columns)
    return fail("The workbook is refused: row " + thousands(static_cast<std::uint64_t>(current_row_) + 1) +
                " holds more than " + thousands(limits_.max_columns) + " cells.");
  // A cell without a value (an empty text included) is left out: a styled
  // empty cell at the sheet's far corner must not widen the range, nor pad
  // every row to it.
  if ((cell.kind == CellKind::Text || cell.kind == CellKind::Error) && cell.text.empty()) cell.kind = CellKind::Blank;
  if (cell.kind == CellKind::Blank) return ReadStatus::Ok;
  if (cell.kind == CellKind::Text || cell.kind == CellKind::Error) {
    if (utf16_length(cell.text) > limits_.max_cell_chars)
      return fail("The workbook is refused: a cell in row " + thousands(static_cast<std::uint64_t>(current_row_) + 1) +
                  " holds more than " + thousands(limits_.max_cell_chars) + " characters.");
  }
  row_text_bytes_ += cell.text.size();
  if (row_text_bytes_ > limits_.max_row_text_bytes)
    return fail("The workbook is refused: row " + thousands(static_cast<std::uint64_t>(current_row_) + 1) +
                " holds more than " + thousands(limits_.max_row_text_bytes / 1048576) + " MB of text.");
  note_column(cell.col);
  row_cells_.push_back(std::move(cell));
  return ReadStatus::Ok;
}

ReadStatus SheetReader::close_row() {
  in_row_ = false;
  if (row_cells_.empty()) return ReadStatus::Ok;
  if (min_row_ < 0 || current_row_ < min_row_) min_row_ = current_row_;
  if (current_row_ > max_row_) max_row_ = current_row_;
  row_text_bytes_ = 0;
  for (const RowCell& c : row_cells_) row_text_bytes_ += c.text.size();
  // Cells out of column order are put in order; a later cell of a column replaces an earlier one.
  if (!std::is_sorted(row_cells_.begin(), row_cells_.end(),
                      [](const RowCell& a, const RowCell& b) { return a.col < b.col; })) {
    std::stable_sort(row_cells_.begin(), row_cells_.end(),
                     [](const RowCell& a, const RowCell& b) { return a.col < b.col; });
  }
  // A batch ends at its rows, its cells or its text, whichever comes first,
  // so one batch's text always fits a JavaScript string with room to spare.
  if (batch_.rows() > 0 && (batch_.rows() >= limits_.batch_rows || batch_.cells() + row_cells_.size() > limits_.batch_cells ||
                            batch_.text.size() + row_text_bytes_ > limits_.batch_text_bytes))
    flush_batch();
  batch_.row_index.push_back(static_cast<std::uint32_t>(current_row_));
  for (std::size_t i = 0; i < row_cells_.size(); ++i) {
    RowCell& c = row_cells_[i];
    if (i + 1 < row_cells_.size() && row_cells_[i + 1].col == c.col) continue;
    batch_.cell_col.push_back(static_cast<std::uint16_t>(c.col));
    batch_.cell_kind.push_back(static_cast<std::uint8_t>(c.kind));
    if (c.kind == CellKind::Text || c.kind == CellKind::Error || c.kind == CellKind::NumberText) {
      batch_.cell_number.push_back(batch_.add_text(c.text, utf16_length(c.text)));
    } else {
      batch_.cell_number.push_back(c.number);
    }
  }
  batch_.row_cell_start.push_back(static_cast<std::uint32_t>(batch_.cells()));
  row_cells_.clear();
  return ReadStatus::Ok;
}

void SheetReader::flush_batch() {
  if (batch_.rows() == 0) return;
  ready_.push_back(std::move(batch_));
  batch_ = CellBatch();
}

// ---------------------------------------------------------------- feeding

namespace {

// Scans the shared-string items in p.buf from p.pos.
ReadStatus scan_shared_strings(SheetReader& r, SheetReader::Parts& p, bool final);
ReadStatus scan_sheet(SheetReader& r, SheetReader::Parts& p);
ReadStatus scan_delimited(SheetReader& r, SheetReader::Parts& p, const std::uint8_t* data, std::size_t size);

}  // namespace

ReadStatus SheetReader::feed(const std::uint8_t* data, std::size_t size) {
  if (failed_) return ReadStatus::Failed;
  Parts& p = *parts_;
  if (p.phase == Phase::Delimited) return scan_delimited(*this, p, data, size);
  if (next_member_ < 0) return fail("The reader was used out of order.");
  const std::uint64_t declared = member(next_member_).uncompressed_size;
  if (member_fed_ + size > declared) {
    // What fits the declared size is read first, so the verdict does not
    // depend on where the pieces end: those bytes may already have settled it.
    const std::size_t fits = member_fed_ < declared ? static_cast<std::size_t>(declared - member_fed_) : 0;
    if (fits > 0) {
      if (ReadStatus s = feed(data, fits); s != ReadStatus::Ok) return s;
    }
    return fail("The workbook is damaged: its part " + member(next_member_).name +
                " unpacks to more than the archive declares.");
  }
  member_fed_ += size;
  inflated_total_ += size;
  member_crc_ = crc32_update(member_crc_, data, size);
  if (inflated_total_ > limits_.max_inflated_bytes)
    return fail("The workbook is refused: it unpacks to more than " + thousands(limits_.max_inflated_bytes / 1048576) +
                " MB of sheet data.");
  if (p.pos > 0 && p.pos >= p.buf.size() / 2) {
    auto shift = [&](std::size_t& unit, std::size_t& at) {
      if (unit == Parts::kNone) return;
      if (unit < p.pos) {
        unit = Parts::kNone;
        return;
      }
      unit -= p.pos;
      at -= p.pos;
    };
    shift(p.tag_unit, p.tag_at);
    shift(p.close_unit, p.close_at);
    p.buf.erase(0, p.pos);
    p.pos = 0;
  }
  if (size > 0) p.buf.append(reinterpret_cast<const char*>(data), size);
  switch (p.phase) {
    case Phase::Workbook:
    case Phase::Relations:
    case Phase::Styles:
      return ReadStatus::Ok;  // small parts are read whole at their end
    case Phase::SharedStrings:
      return scan_shared_strings(*this, p, size == 0);
    case Phase::Sheet:
      return scan_sheet(*this, p);
    default:
      return fail("The reader was used out of order.");
  }
}

namespace {

// tag_end for the unit at `lt`, resumed where an earlier call on the same unit stopped.
std::size_t resumable_tag_end(SheetReader::Parts& p, std::size_t lt) {
  bool resumed = p.tag_unit == lt;
  char quote = resumed ? p.tag_quote : 0;
  std::size_t from = resumed ? p.tag_at : lt + 1;
  std::size_t gt = tag_end(p.buf, from, quote);
  p.searched += (gt == std::string::npos ? p.buf.size() : gt + 1) - std::min(from, p.buf.size());
  if (gt == std::string::npos) {
    p.tag_unit = lt;
    p.tag_at = p.buf.size();
    p.tag_quote = quote;
  }
  return gt;
}

// buf.find(needle, from) for the unit at `unit`, resumed likewise.
std::size_t resumable_find(SheetReader::Parts& p, std::size_t unit, std::string_view needle, std::size_t from) {
  if (p.close_unit == unit) from = std::max(from, p.close_at);
  std::size_t at = p.buf.find(needle, from);
  p.searched += (at == std::string::npos ? p.buf.size() : at + needle.size()) - std::min(from, p.buf.size());
  if (at == std::string::npos) {
    p.close_unit = unit;
    p.close_at = std::max(from, p.buf.size() >= needle.size() ? p.buf.size() - needle.size() + 1 : 0);
  }
  return at;
}

ReadStatus need_more(SheetReader& r, SheetReader::Parts& p, std::size_t unit_start) {
  p.pos = unit_start;
  if (p.buf.size() - unit_start > kMaxUnitBytes)
    return r.fail("The workbook is refused: one cell or tag of its XML is larger than 4 MB.");
  return ReadStatus::Ok;
}

// Skips a comment, processing instruction or declaration at p.pos; false
// when it is not complete yet. A document type declaration is refused: its
// entity definitions could make a small file expand without end.
bool skip_markup(SheetReader& r, SheetReader::Parts& p, ReadStatus& status) {
  std::string_view rest = std::string_view(p.buf).substr(p.pos);
  const char* close = nullptr;
  if (starts_with(rest, "<?")) close = "?>";
  else if (starts_with(rest, "<!--")) close = "-->";
  else if (starts_with(rest, "<![CDATA[")) close = "]]>";
  else if (rest.size() < 9) return false;
  else if (starts_with(rest, "<!DOCTYPE")) {
    status = r.fail("The workbook is refused: its XML declares a document type (DOCTYPE), which a workbook never needs.");
    return true;
  } else close = ">";
  std::size_t end = resumable_find(p, p.pos, close, p.pos + 2);
  if (end == std::string::npos) return false;
  p.pos = end + std::strlen(close);
  return true;
}

// The next complete tag at or after p.pos (`lt` its '<', `gt` its '>'),
// comments, declarations and processing instructions skipped. False when the
// scan stops first, with `status` saying why: Ok when the buffer ends before
// the next tag does (p.pos then stands where the next piece goes on).
bool next_tag(SheetReader& r, SheetReader::Parts& p, std::size_t& lt, std::size_t& gt, ReadStatus& status) {
  while (true) {
    lt = p.buf.find('<', p.pos);
    if (lt == std::string::npos) {
      p.pos = p.buf.size();
      status = ReadStatus::Ok;
      return false;
    }
    p.pos = lt;
    if (lt + 1 >= p.buf.size()) {
      status = need_more(r, p, lt);
      return false;
    }
    char c1 = p.buf[lt + 1];
    if (c1 == '?' || c1 == '!') {
      status = ReadStatus::Ok;
      if (!skip_markup(r, p, status)) {
        status = need_more(r, p, lt);
        return false;
      }
      if (status != ReadStatus::Ok) return false;
      continue;
    }
    gt = resumable_tag_end(p, lt);
    if (gt == std::string::npos) {
      status = need_more(r, p, lt);
      return false;
    }
    return true;
  }
}

ReadStatus scan_shared_strings(SheetReader& r, SheetReader::Parts& p, bool /*final*/) {
  const Limits& limits = r.limits();
  while (true) {
    std::size_t lt = 0, gt = 0;
    ReadStatus status = ReadStatus::Ok;
    if (!next_tag(r, p, lt, gt, status)) return status;
    char c1 = p.buf[lt + 1];
    std::string_view tag(p.buf.data() + lt, gt - lt + 1);
    std::string_view name = tag_name(tag);
    if (!p.root_seen && c1 != '/') {
      p.root_seen = true;
      if (has_prefixed_name(name)) return r.unsupported("prefixed shared strings");
    }
    if (name == "si" && c1 != '/') {
      std::string_view item;
      std::size_t next = gt + 1;
      if (tag[tag.size() - 2] != '/') {
        std::size_t close = resumable_find(p, lt, "</si>", gt + 1);
        if (close == std::string::npos) return need_more(r, p, lt);
        item = std::string_view(p.buf).substr(gt + 1, close - gt - 1);
        next = close + 5;
      }
      string_item_text(trim(item), p.scratch);
      std::uint32_t units = utf16_length(p.scratch);
      if (units > limits.max_cell_chars)
        return r.fail("The workbook is refused: one of its shared texts holds more than " +
                      thousands(limits.max_cell_chars) + " characters.");
      if (p.shared_offsets.size() > limits.max_shared_strings)
        return r.fail("The workbook is refused: it has more than " + thousands(limits.max_shared_strings) +
                      " shared texts.");
      if (p.shared_text.size() + p.scratch.size() > limits.max_shared_string_bytes)
        return r.fail("The workbook is refused: its shared texts exceed " +
                      thousands(limits.max_shared_string_bytes / 1048576) + " MB.");
      p.shared_text += p.scratch;
      p.shared_units += units;
      p.shared_offsets.push_back(p.shared_units);
      p.pos = next;
      continue;
    }
    p.pos = gt + 1;
  }
}

// Column of a cell reference ("AB12" gives 27); -1 without letters.
std::int64_t reference_column(std::string_view ref) {
  std::int64_t col = 0;
  std::size_t i = 0;
  for (; i < ref.size() && i < 4; ++i) {
    int v = ref[i] - 64;
    if (v < 1 || v > 26) break;
    col = col * 26 + v;
  }
  if (i == 4 && i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') return 1 << 20;  // far beyond the last column
  return col - 1;
}

// A number in a date format: the date it stands for. Office suites show
// dates from day 0 to 9999-12-31 and "####" for a date-formatted number
// outside that span; such a cell is no date and no plain number either (read
// as one, a date column would take it for milliseconds since 1970), so it
// reads as the error #VALUE!.
void set_date(SheetReader::RowCell& cell, double number, bool date1904) {
  if (!(number >= 0 && number < (date1904 ? kLastSerial1904 : kLastSerial1900))) {
    cell.kind = CellKind::Error;
    cell.text = "#VALUE!";
    return;
  }
  double v = number + (date1904 ? 1462 : 0);
  if (!(v >= 60 && v < 61)) {
    cell.kind = CellKind::Date;
    // To the nearest millisecond: a serial written to 15 digits lands a hair
    // below the second it stands for, and the office suite shows that second.
    cell.number = std::round((v > 60 ? v : v + 1) * kDayMs) + kExcelEpochMs;
  } else {
    cell.kind = CellKind::Number;
    cell.number = v;
  }
}

// A number in an elapsed-time format ([h]:mm:ss): the duration in seconds,
// to the millisecond, negative ones too (rounded half up, as the interface
// rounds).
void set_elapsed(SheetReader::RowCell& cell, double days) {
  double ms = days * kDayMs, whole = std::floor(ms);
  if (ms - whole >= 0.5) whole += 1;
  cell.kind = CellKind::Number;
  cell.number = whole / 1000;
}

// Leading digits of `s` from `i` (at most 9); false without any.
bool iso_digits(std::string_view s, std::size_t& i, std::int64_t& out, std::size_t* count = nullptr) {
  std::size_t start = i;
  out = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (i - start >= 9) return false;
    out = out * 10 + (s[i++] - '0');
  }
  if (count) *count = i - start;
  return i > start;
}

// Days since 1970-01-01 of a proleptic Gregorian date, months past 12 and
// days past the month's end carried over as Date.UTC carries them.
double days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  std::int64_t yy = m <= 2 ? y - 1 : y;
  std::int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  std::int64_t yoe = yy - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<double>(era * 146097 + doe - 719468 + (d - 1));
}

// The milliseconds since 1970 of the sheet's wall clock an ISO 8601 value
// names, read as the general reader reads it: "hh:mm[:ss][.fff]" is that time
// on day 0 (1899-12-31, or 1904-01-01 in the 1904 system);
// "yyyy-mm-dd[Thh:mm[:ss][.fff]]" (T or a blank) the wall clock written;
// a time ending in "Z" or an offset ("+06:00") is moved to UTC. Two-digit
// years are of the 1900s. Fractions of a millisecond are dropped.
std::optional<double> iso_date_ms(std::string_view s, bool date1904) {
  constexpr double kMaxMs = 8.64e15;
  std::size_t i = 0;
  std::int64_t a = 0, b = 0;
  auto fraction_ms = [&](std::int64_t& ms) {
    ms = 0;
    if (i >= s.size() || s[i] != '.') return true;
    ++i;
    std::size_t start = i;
    int taken = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (taken < 3) {
        ms = ms * 10 + (s[i] - '0');
        ++taken;
      }
      ++i;
    }
    if (i == start) return false;
    for (; taken < 3; ++taken) ms *= 10;
    return true;
  };
  auto clock = [&](std::int64_t h, std::int64_t mi, double& out) {
    std::int64_t sec = 0, ms = 0;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!iso_digits(s, i, sec)) return false;
    }
    if (!fraction_ms(ms)) return false;
    out = ((static_cast<double>(h) * 60 + static_cast<double>(mi)) * 60 + static_cast<double>(sec)) * 1000 +
          static_cast<double>(ms);
    return true;
  };
  if (!iso_digits(s, i, a)) return std::nullopt;
  if (i < s.size() && s[i] == ':') {
    ++i;
    double t = 0;
    if (!iso_digits(s, i, b) || !clock(a, b, t) || i != s.size()) return std::nullopt;
    double base = date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 31);
    return base * kDayMs + t;
  }
  std::int64_t month = 0, day = 0;
  if (i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  if (!iso_digits(s, i, month) || i >= s.size() || s[i] != '-') return std::nullopt;
  ++i;
  if (!iso_digits(s, i, day)) return std::nullopt;
  std::int64_t year = a >= 0 && a <= 99 ? a + 1900 : a;
  double ms = days_from_civil(year, month, day) * kDayMs;
  if (i < s.size()) {
    if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
    ++i;
    std::int64_t h = 0, mi = 0;
    double t = 0;
    if (!iso_digits(s, i, h) || i >= s.size() || s[i] != ':') return std::nullopt;
    ++i;
    if (!iso_digits(s, i, mi) || !clock(h, mi, t)) return std::nullopt;
    ms += t;
    if (i < s.size()) {
      // A zone: only in the strict form (four-digit year, two-digit parts).
      if (a < 1000 || a > 9999 || month > 12 || day > 31 || h > 24 || mi > 59) return std::nullopt;
      if (s[i] == 'Z' && i + 1 == s.size()) {
        ++i;
      } else if ((s[i] == '+' || s[i] == '-') && s.size() - i == 6 && s[i + 3] == ':') {
        int sign = s[i] == '+' ? 1 : -1;
        std::size_t k = i + 1;
        std::int64_t oh = 0, om = 0;
        if (!iso_digits(s, k, oh) || k != i + 3) return std::nullopt;
        ++k;
        if (!iso_digits(s, k, om) || k != s.size() || oh > 23 || om > 59) return std::nullopt;
        ms -= sign * (static_cast<double>(oh) * 60 + static_cast<double>(om)) * 60000;
        i = k;
      } else {
        return std::nullopt;
      }
    }
  }
  if (i != s.size() || !(std::fabs(ms) <= kMaxMs)) return std::nullopt;
  return ms;
}

ReadStatus read_cell(SheetReader& r, SheetReader::Parts& p, std::string_view tag, std::string_view content,
                     bool has_content) {
  std::string_view ref, type, style;
  bool has_ref = find_attribute(tag, "r", ref);
  bool has_type = find_attribute(tag, "t", type);
  bool has_style = find_attribute(tag, "s", style);
  std::int64_t col = has_ref ? reference_column(ref) : p.last_col + 1;
  p.last_col = col;
  if (col < 0) return r.fail("The workbook is damaged: a cell has the reference \"" + std::string(ref) + "\".");

  SheetReader::RowCell cell{static_cast<std::uint32_t>(std::min<std::int64_t>(col, 1 << 20)), CellKind::Blank, 0, {}};
  std::string_view raw_value;
  bool has_value = has_content && element_content(content, "v", raw_value) && !raw_value.empty();
  std::string& value = p.scratch;
  if (has_value) unescape_xml(raw_value, false, value);

  // A cell without type and value (a formula never calculated included) is empty.
  if (!has_type && !has_value) return r.add_cell(std::move(cell));
  std::string_view t = has_type ? type : std::string_view("n");
  if (t == "n") {
    if (!has_value) return r.add_cell(std::move(cell));
    std::optional<double> number = parse_plain_number(value);
    if (!number) {
      cell.kind = CellKind::NumberText;
      cell.text = value;
      return r.add_cell(std::move(cell));
    }
    cell.kind = CellKind::Number;
    cell.number = *number;
    std::uint64_t xf = 0;
    const FormatClass* format =
        p.have_formats && has_style && parse_index(style, xf) && xf < p.formats.size() ? &p.formats[xf] : nullptr;
    if (format != nullptr && format->padding) {
      if (std::optional<std::string> text = padded_text(*number, *format->padding)) {
        cell.kind = CellKind::Text;
        cell.text = std::move(*text);
        make_valid_utf8(cell.text);
        return r.add_cell(std::move(cell));
      }
    }
    if (format != nullptr && format->elapsed) {
      set_elapsed(cell, *number);
      return r.add_cell(std::move(cell));
    }
    if (format != nullptr && format->date) set_date(cell, *number, p.date1904);
    return r.add_cell(std::move(cell));
  }
  if (t == "s") {
    if (!has_value) return r.add_cell(std::move(cell));
    std::uint64_t index = 0;
    if (!leading_int(value, index) || index + 1 >= p.shared_offsets.size())
      return r.fail("The workbook is damaged: a cell refers to a shared text that does not exist.");
    // An empty shared text is an empty cell.
    if (p.shared_offsets[index + 1] == p.shared_offsets[index]) return r.add_cell(std::move(cell));
    cell.kind = CellKind::SharedText;
    cell.number = static_cast<double>(index);
    return r.add_cell(std::move(cell));
  }
  if (t == "str") {
    cell.kind = CellKind::Text;
    // The value was unescaped once above; formula strings are unescaped a second time.
    if (has_value) unescape_xml(value, true, cell.text);
    return r.add_cell(std::move(cell));
  }
  if (t == "inlineStr") {
    cell.kind = CellKind::Text;
    std::string_view item;
    if (has_content && element_content(content, "is", item)) string_item_text(item, cell.text);
    return r.add_cell(std::move(cell));
  }
  if (t == "b") {
    cell.kind = CellKind::Bool;
    cell.number = (has_value && (value == "1" || value == "true")) ? 1 : 0;
    return r.add_cell(std::move(cell));
  }
  if (t == "e") {
    cell.kind = CellKind::Error;
    if (has_value) cell.text = value;
    return r.add_cell(std::move(cell));
  }
  if (t == "d") {
    // An ISO 8601 date (the form some writers save dates in) is the date it
    // names, through its serial as the general reader takes it, so both
    // readers give one value; in an elapsed-time format it is that duration.
    // A value that names no date keeps its text.
    std::optional<double> ms = has_value ? iso_date_ms(value, p.date1904) : std::nullopt;
    if (!ms) {
      if (has_value) {
        cell.kind = CellKind::Text;
        cell.text = value;
      }
      return r.add_cell(std::move(cell));
    }
    double serial = (*ms - kExcelEpochMs) / kDayMs;
    if (p.date1904) {
      serial -= 1462;
      if (serial < -1402) serial -= 1;
    } else if (serial < 60) {
      serial -= 1;
    }
    cell.kind = CellKind::Number;
    cell.number = serial;
    std::uint64_t xf = 0;
    const FormatClass* format =
        p.have_formats && has_style && parse_index(style, xf) && xf < p.formats.size() ? &p.formats[xf] : nullptr;
    if (format != nullptr && format->elapsed) set_elapsed(cell, serial);
    else set_date(cell, serial, p.date1904);
    return r.add_cell(std::move(cell));
  }
  // An unknown type keeps its value as text.
  if (has_value) {
    cell.kind = CellKind::Text;
    cell.text = value;
  }
  return r.add_cell(std::move(cell));
}

ReadStatus scan_sheet(SheetReader& r, SheetReader::Parts& p) {
  const Limits& limits = r.limits();
  while (true) {
    std::size_t lt = 0, gt = 0;
    ReadStatus status = ReadStatus::Ok;
    if (!next_tag(r, p, lt, gt, status)) return status;
    char c1 = p.buf[lt + 1];
    std::string_view tag(p.buf.data() + lt, gt - lt + 1);
    std::string_view name = tag_name(tag);
    bool closing = c1 == '/';
    bool self_closing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
    if (!p.root_seen && !closing) {
      p.root_seen = true;
      if (name != "worksheet") return r.unsupported("sheet root " + std::string(name));
    }
    if (has_prefixed_name(name)) {
      std::string_view local = name.substr(name.find(':') + 1);
      if (local == "row" || local == "c" || local == "sheetData") return r.unsupported("prefixed sheet elements");
    }
    if (name == "sheetData") {
      p.in_sheet_data = !closing && !self_closing;
      p.pos = gt + 1;
      continue;
    }
    if (!p.in_sheet_data) {
      p.pos = gt + 1;
      continue;
    }
    if (name == "row") {
      p.pos = gt + 1;
      if (closing) {
        ReadStatus s = r.close_row();
        if (s != ReadStatus::Ok) return s;
      } else if (!self_closing) {
        // A row opened inside another ends that one: its cells are kept.
        if (r.in_row()) {
          ReadStatus s = r.close_row();
          if (s != ReadStatus::Ok) return s;
        }
        std::string_view ref;
        std::uint64_t n = 0;
        // A row without a number follows the one before it.
        std::int64_t row = p.row;
        if (find_attribute(tag, "r", ref) && leading_int(ref, n) && n > 0) row = static_cast<std::int64_t>(n) - 1;
        if (row >= static_cast<std::int64_t>(limits.max_rows))
          return r.fail("The workbook is refused: it has rows beyond row " + thousands(limits.max_rows) +
                        ", the format's last row.");
        p.row = row + 1;
        p.last_col = -1;
        r.open_row(row);
      }
      continue;
    }
    if (name == "c" && !closing) {
      if (!r.in_row())
        return r.fail("The workbook is damaged: its first sheet has a cell outside any row.");
      if (self_closing) {
        ReadStatus s = read_cell(r, p, tag, {}, false);
        if (s != ReadStatus::Ok) return s;
        p.pos = gt + 1;
        continue;
      }
      std::size_t close = resumable_find(p, lt, "</c>", gt + 1);
      if (close == std::string::npos) return need_more(r, p, lt);
      ReadStatus s = read_cell(r, p, tag, std::string_view(p.buf).substr(gt + 1, close - gt - 1), true);
      if (s != ReadStatus::Ok) return s;
      p.pos = close + 4;
      continue;
    }
    p.pos = gt + 1;
  }
}

// ---------------------------------------------------------------- delimited text

ReadStatus finish_field(SheetReader& r, SheetReader::Parts& p, bool row_end) {
  const Limits& limits = r.limits();
  std::string& s = p.field;
  if (!s.empty() && s.back() == '\r') s.pop_back();
  if (s.size() >= 1 && s.front() == '"' && s.back() == '"') {
    std::string unquoted;
    std::size_t end = s.size() >= 2 ? s.size() - 1 : 1;
    for (std::size_t i = 1; i < end; ++i) {
      unquoted.push_back(s[i]);
      if (s[i] == '"' && i + 1 < end && s[i + 1] == '"') ++i;
    }
    s.swap(unquoted);
  }
  if (p.row >= static_cast<std::int64_t>(limits.max_rows))
    return r.fail("The file is refused: it has more than " + thousands(limits.max_rows) + " rows.");
  if (p.col >= limits.max_columns)
    return r.fail("The file is refused: row " + thousands(static_cast<std::uint64_t>(p.row) + 1) + " has more than " +
                  thousands(limits.max_columns) + " columns.");
  if (!p.row_has_cells) {
    r.open_row(p.row);
    p.row_has_cells = true;
  }
  if (!s.empty()) {
    make_valid_utf8(s);
    ReadStatus st = r.add_cell({p.col, CellKind::Text, 0, s});
    if (st != ReadStatus::Ok) return st;
  }
  s.clear();
  p.in_quotes = false;
  if (row_end) {
    ReadStatus st = r.close_row();
    if (st != ReadStatus::Ok) return st;
    p.row_has_cells = false;
    p.col = 0;
    ++p.row;
  } else {
    ++p.col;
  }
  return ReadStatus::Ok;
}

ReadStatus scan_delimited(SheetReader& r, SheetReader::Parts& p, const std::uint8_t* data, std::size_t size) {
  const std::size_t max_field_bytes = static_cast<std::size_t>(r.limits().max_cell_chars) * 4 + 16;
  for (std::size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (p.pending_cr) {
      p.pending_cr = false;
      ReadStatus st = finish_field(r, p, true);
      if (st != ReadStatus::Ok) return st;
      if (c == '\n') continue;
    }
    bool quoted_field = !p.field.empty() && p.field.front() == '"';
    if (c == '"') {
      if (p.field.empty() || quoted_field) p.in_quotes = !p.in_quotes;
      p.field.push_back(c);
    } else if (c == '\r' && !p.in_quotes) {
      p.pending_cr = true;
    } else if ((c == p.separator || c == '\n') && !p.in_quotes) {
      ReadStatus st = finish_field(r, p, c == '\n');
      if (st != ReadStatus::Ok) return st;
    } else {
      p.field.push_back(c);
    }
    if (p.field.size() > max_field_bytes)
      return r.fail("The file is refused: a cell in row " + thousands(static_cast<std::uint64_t>(p.row) + 1) +
                    " holds more than " + thousands(r.limits().max_cell_chars) + " characters.");
  }
  return ReadStatus::Ok;
}

}  // namespace

ReadStatus SheetReader::begin_delimited(int separator) {
  // The scan splits bytes: a separator beyond ASCII is a character of
  // several bytes, left to the general reader.
  if (separator <= 0 || separator >= 0x80) return unsupported("separator beyond ASCII");
  parts_->phase = Phase::Delimited;
  parts_->has_sheet = true;
  parts_->separator = static_cast<char>(separator);
  return ReadStatus::Ok;
}

ReadStatus SheetReader::end_delimited() {
  if (failed_) return ReadStatus::Failed;
  Parts& p = *parts_;
  if (p.pending_cr) {
    p.pending_cr = false;
    ReadStatus st = finish_field(*this, p, true);
    if (st != ReadStatus::Ok) return st;
  } else if (!p.field.empty()) {
    ReadStatus st = finish_field(*this, p, true);
    if (st != ReadStatus::Ok) return st;
  }
  if (p.row_has_cells) close_row();
  flush_batch();
  p.phase = Phase::Done;
  return ReadStatus::Ok;
}

}  // namespace kestrium::sheet
