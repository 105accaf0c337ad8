/*
 * Turns the raw text of workbook XML into valid UTF-8 and answers small questions about tags,
 * numbers and number formats. Text without special characters takes a short path that only repairs
 * bad bytes. Other text goes to UTF-16, is split at CDATA sections, has its references and then
 * its underscore escapes decoded outside them, and is written back as UTF-8. Both paths read UTF-8
 * through the same decoder, so a bad sequence is replaced alike in either. The functions keep no
 * state between calls, and the tag and number format scanners work on their own.
 */
#include "sheet_reader/xml_text.h"

#include <cstdlib>
#include <string>

namespace kestrium::sheet {
namespace {

// One code point of UTF-8 at `i`, as a WHATWG decoder reads it: an invalid
// sequence (overlong forms, surrogates, beyond U+10FFFF, cut short) gives
// U+FFFD for its longest valid beginning, at least one byte.
char32_t next_code_point(std::string_view in, std::size_t i, std::size_t& len) {
  // The caller must pass an `i` inside the text, since this byte is read without a check.
  unsigned char c = static_cast<unsigned char>(in[i]);
  len = 1;
  if (c < 0x80) return c;
  std::size_t need = 0;
  char32_t cp = 0;
  // These bounds apply to the second byte only. Some lead bytes narrow them below, and the loop
  // widens them again for the bytes after it.
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms. They end in the last
  // branch with stray continuation bytes and F5 to FF.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    cp = c & 0x0F;
    // E0 A0 80 is U+0800, the first code point that needs three bytes. A smaller second byte would
    // be an overlong form.
    if (c == 0xE0) lo = 0xA0;
    // ED 9F BF is U+D7FF, the last code point before the surrogates.
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    cp = c & 0x07;
    // F0 90 80 80 is U+10000, and F4 8F BF BF is U+10FFFF, so these two limits keep four-byte
    // forms inside their range.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0xFFFD;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= in.size()) return 0xFFFD;
    unsigned char b = static_cast<unsigned char>(in[i + k]);
    if (b < lo || b > hi) return 0xFFFD;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
    // The length grows only after a byte is accepted, so a byte that does not fit is left for the
    // next call. E2 82 41 gives U+FFFD with length 2, and then the letter A is read normally.
    len = k + 1;
  }
  return cp;
}

void utf8_to_utf16(std::string_view in, std::u16string& out) {
  out.clear();
  // UTF-16 never needs more units than UTF-8 has bytes (one for up to three bytes, two for four),
  // so the buffer does not grow in the loop.
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t len = 1;
    char32_t cp = next_code_point(in, i, len);
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here. Its upper ten bits are 0x3D and its lower ten 0x200, which
      // gives the pair D83D DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

// Splits the code point into groups of six bits from the low end, with the rest in the lead byte:
// U+20AC becomes E2 82 AC. Surrogates are not checked here, so the caller must have replaced them.
void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A lone surrogate cannot be written as UTF-8; it becomes U+FFFD, as a
// decoder would show it.
void utf16_to_utf8(const std::u16string& in, std::string& out) {
  // Appends to `out` without emptying it. The caller does that.
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t u = in[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      append_utf8(0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_utf8(0xFFFD, out);
    } else {
      append_utf8(u, out);
    }
  }
}

char16_t lower(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c; }
bool is_hex(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that `is_hex` accepts. Digits sort before letters, so one comparison
// tells the two apart.
int hex_value(char16_t c) { return c <= '9' ? c - '0' : (lower(c) - 'a' + 10); }

// Compares without regard to ASCII case, so `word` must be in lower case. `exact` has a meaning
// only when the result is true: "AMP" matches "amp" with `exact` false.
bool match_word(const std::u16string& s, std::size_t at, const char* word, bool& exact) {
  exact = true;
  std::size_t k = 0;
  for (; word[k] != 0; ++k) {
    if (at + k >= s.size() || lower(s[at + k]) != word[k]) return false;
    if (s[at + k] != word[k]) exact = false;
  }
  return true;
}

// Named and numeric references: &quot; &apos; &gt; &lt; &amp; &#NN; &#xHH;
// (names in any case; a name not written in lower case, or a number that
// reads as nothing, gives U+0000, the way the interface's reader gave it).
// Works on UTF-16, so a reference beyond U+FFFF becomes a surrogate pair.
void decode_entities(const std::u16string& s, std::u16string& out) {
  static const struct { const char* name; char16_t value; } kNamed[] = {
      {"quot", u'"'}, {"apos", u'\''}, {"gt", u'>'}, {"lt", u'<'}, {"amp", u'&'}};
  // The result is built in one pass and never read again, so "&amp;lt;" gives "&lt;" and not "<".
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      out.push_back(s[i]);
      continue;
    }
    bool done = false;
    for (const auto& e : kNamed) {
      bool exact = false;
      std::size_t n = std::char_traits<char>::length(e.name);
      if (match_word(s, i + 1, e.name, exact) && i + 1 + n < s.size() && s[i + 1 + n] == u';') {
        out.push_back(exact ? e.value : u'\0');
        // Stops on the semicolon, which the loop's own step then passes. For "&gt;" at 0, `i`
        // becomes 3.
        i += n + 1;
        done = true;
        break;
      }
    }
    if (done) continue;
    if (i + 1 < s.size() && s[i + 1] == u'#') {
      std::size_t j = i + 2;
      bool lower_x = false;
      if (j < s.size() && (s[j] == u'x' || s[j] == u'X')) {
        lower_x = s[j] == u'x';
        ++j;
      }
      // Hex digits are accepted here for decimal references too, so "&#12a;" is taken as a whole
      // and reads as 12, while "&#a;" matches but has no decimal digit and gives U+0000.
      std::size_t digits = j;
      while (j < s.size() && is_hex(s[j])) ++j;
      // "&#x;" still matches with the x taken as a hex digit-less prefix? No:
      // the reference needs at least one hex digit after the optional x.
      if (j > digits && j < s.size() && s[j] == u';') {
        // The whole code point, not its low 16 bits: every character beyond
        // the Basic Multilingual Plane (emoji among them) is written this way
        // by some writers. A value past U+10FFFF is no character and becomes
        // U+FFFD, as invalid UTF-8 does; a surrogate written alone becomes
        // U+FFFD when the text is turned into UTF-8, while two written in a
        // row join into their character.
        std::uint32_t value = 0;
        bool any = false;
        for (std::size_t k = digits; k < j; ++k) {
          // Only a small x selects base 16. After a capital X the digits are read as decimal:
          // "&#x41;" gives U+0041 and "&#X41;" gives U+0029.
          if (lower_x) {
            value = value * 16 + static_cast<std::uint32_t>(hex_value(s[k]));
          } else {
            if (s[k] < u'0' || s[k] > u'9') break;  // decimal reading stops at the first letter
            value = value * 10 + static_cast<std::uint32_t>(s[k] - u'0');
          }
          any = true;
          if (value > 0x10FFFF) value = 0x110000;  // stays out of range however many digits follow
        }
        if (!any) {
          out.push_back(u'\0');
        } else if (value > 0x10FFFF) {
          out.push_back(u'\uFFFD');
        } else if (value >= 0x10000) {
          value -= 0x10000;
          out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
          out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
          out.push_back(static_cast<char16_t>(value));
        }
        i = j;
        continue;
      }
      // "&#x41;" written as "&#" + "x41;" where x is a hex digit? 'x' is not
      // hex, so nothing else can match here.
    }
    // An ampersand that begins no complete reference is kept, and the characters after it are read
    // on their own.
    out.push_back(s[i]);
  }
}

// Replaces seven units by one, so "_x0041_" becomes "A". The closing underscore is used up and
// cannot open another escape: "_x005F_x0041_" gives the literal text "_x0041_".
void decode_underscore_escapes(const std::u16string& s, std::u16string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The length check comes first because it covers all the indexes up to `i + 6` read after it.
    if (s[i] == u'_' && i + 6 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X') && is_hex(s[i + 2]) &&
        is_hex(s[i + 3]) && is_hex(s[i + 4]) && is_hex(s[i + 5]) && s[i + 6] == u'_') {
      out.push_back(static_cast<char16_t>((hex_value(s[i + 2]) << 12) | (hex_value(s[i + 3]) << 8) |
                                          (hex_value(s[i + 4]) << 4) | hex_value(s[i + 5])));
      i += 6;
    } else {
      out.push_back(s[i]);
    }
  }
}

// References go first, so an escape may itself be written with one: "&#95;x0041_" turns into
// "_x0041_" and then into "A". The two decoders empty their targets, but this one appends, which
// lets the caller join segments.
void unescape_segment(const std::u16string& s, std::u16string& out) {
  std::u16string step;
  decode_entities(s, step);
  std::u16string done;
  decode_underscore_escapes(step, done);
  out += done;
}

}  // namespace

// `raw` must not point into `out`, which is emptied before `raw` is read.
void unescape_xml(std::string_view raw, bool fold_crlf, std::string& out) {
  out.clear();
  bool plain = true;
  for (char c : raw) {
    // These characters can begin a reference, an escape, a CR LF pair or a CDATA section. Without
    // them no later step could change the text, and repairing invalid bytes is enough. A new kind
    // of escape needs its first character added here.
    if (c == '&' || c == '_' || c == '\r' || c == '<') {
      plain = false;
      break;
    }
  }
  if (plain) {
    out.assign(raw);
    make_valid_utf8(out);
    return;
  }
  std::u16string s;
  utf8_to_utf16(raw, s);
  static const std::u16string kOpen = u"<![CDATA[";
  static const std::u16string kClose = u"]]>";
  std::u16string result;
  std::size_t pos = 0;
  while (true) {
    std::size_t open = s.find(kOpen, pos);
    if (open == std::u16string::npos) {
      unescape_segment(s.substr(pos), result);
      break;
    }
    // Each stretch between CDATA sections is decoded alone, so a reference cannot begin before a
    // section and end inside it.
    unescape_segment(s.substr(pos, open - pos), result);
    std::size_t close = s.find(kClose, open + kOpen.size());
    // A section that is never closed runs to the end of the text and is kept as written.
    if (close == std::u16string::npos) {
      result += s.substr(open + kOpen.size());
      break;
    }
    result += s.substr(open + kOpen.size(), close - open - kOpen.size());
    pos = close + kClose.size();
  }
  // Folding follows decoding and joining, so it also catches a CR that came from "&#13;" or
  // "_x000D_" and an LF on the other side of a CDATA border. A CR without an LF after it stays.
  if (fold_crlf) {
    std::u16string folded;
    folded.reserve(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
      if (result[i] == u'\r' && i + 1 < result.size() && result[i + 1] == u'\n') continue;
      folded.push_back(result[i]);
    }
    result.swap(folded);
  }
  utf16_to_utf8(result, out);
}

// Copies only when something must be replaced. Valid text is left untouched, and pure ASCII
// returns after the first scan.
void make_valid_utf8(std::string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == n) return;
  std::string out;
  std::size_t copied = 0;
  while (i < n) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 1;
    char32_t cp = next_code_point(text, i, len);
    // A U+FFFD truly present in the text must not count as an error. The length alone cannot tell,
    // since F0 9F 98 cut short also gives length 3, so the bytes are compared as well.
    if (cp == 0xFFFD && !(len == 3 && text.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
      if (out.empty()) out.reserve(n + 16);
      // Copies the valid run since the last replacement in one piece, then moves `copied` past the
      // bad bytes.
      out.append(text, copied, i - copied);
      out.append("\xEF\xBF\xBD");
      copied = i + len;
    }
    i += len;
  }
  // Every replacement sets `copied` to at least 1, so zero means that the text was valid.
  if (copied == 0) return;
  out.append(text, copied, std::string::npos);
  text.swap(out);
}

// Counts lead bytes and skips continuation bytes. A lead from F0 on begins a four-byte sequence,
// which is a surrogate pair. One, three and four byte characters in a row give 1 + 1 + 2 = 4 units
// from 8 bytes.
std::uint32_t utf16_length(std::string_view utf8) {
  std::uint32_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

// Checks the whole form before `strtod` sees it, because `strtod` alone would also take leading
// spaces, hex numbers, "inf" and "nan". ".5" and "5." pass, while "." and "1e" do not.
std::optional<double> parse_plain_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++int_digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != t.size() || t.size() > 64) return std::nullopt;
  // The view need not end in a zero byte, which `strtod` requires. The limit of 64 characters
  // above leaves room for it in the buffer.
  char buf[72];
  t.copy(buf, t.size());
  buf[t.size()] = 0;
  return std::strtod(buf, nullptr);
}

// The result is a view into `tag` and lives only as long as that text. `value` is left unchanged
// when the answer is false, and the first of two equal names wins.
bool find_attribute(std::string_view tag, std::string_view name, std::string_view& value) {
  std::size_t i = 0;
  // Skip "<name" (or a leading name without "<").
  if (i < tag.size() && tag[i] == '<') ++i;
  while (i < tag.size() && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\n' && tag[i] != '\r' && tag[i] != '>' &&
         tag[i] != '/')
    ++i;
  while (i < tag.size()) {
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r' || tag[i] == '/'))
      ++i;
    if (i >= tag.size() || tag[i] == '>') return false;
    std::size_t name_start = i;
    while (i < tag.size() && tag[i] != '=' && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\n' && tag[i] != '\r' &&
           tag[i] != '>' && tag[i] != '/')
      ++i;
    std::string_view attr = tag.substr(name_start, i - name_start);
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
    // A name without an equals sign is passed over, and the search goes on with the next one.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r')) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return false;
    // The value is skipped up to the same kind of quote, so a ">" or something like `r=` inside it
    // is not taken for the tag's end or another attribute.
    char quote = tag[i++];
    std::size_t value_start = i;
    while (i < tag.size() && tag[i] != quote) ++i;
    if (i >= tag.size()) return false;
    // The whole name must match, letter case included: asking for "id" does not find "r:id".
    if (attr == name) {
      value = tag.substr(value_start, i - value_start);
      return true;
    }
    ++i;
  }
  return false;
}

// Steps over literals, number parts and brackets, and answers true at the first date or time
// letter left. All sections are searched, so "0;yyyy" is a date format.
bool number_format_is_date(std::string_view format_utf8) {
  std::u16string f;
  utf8_to_utf16(format_utf8, f);
  const std::size_t n = f.size();
  auto at = [&](std::size_t k) -> char16_t { return k < n ? f[k] : 0; };
  auto upper_equals = [&](std::size_t k, const std::u16string& want) {
    for (std::size_t j = 0; j < want.size(); ++j) {
      char16_t c = at(k + j);
      if (c >= 'a' && c <= 'z') c = static_cast<char16_t>(c - 32);
      if (c != want[j]) return false;
    }
    return true;
  };
  auto in_set = [](char16_t c, const char16_t* set) {
    // Loops that use this must check for the end themselves, or they would run on past the text.
    if (c == 0) return true;  // the end of the text counts as found, as indexOf("") does
    for (const char16_t* p = set; *p; ++p)
      if (*p == c) return true;
    return false;
  };
  std::size_t i = 0;
  while (i < n) {
    char16_t c = f[i];
    switch (c) {
      case u'G':
        // Skips the seven letters of "General" together, or its "e" would be taken for a date
        // letter.
        if (n >= 7 + i && upper_equals(i, u"GENERAL")) i += 6;
        ++i;
        break;
      case u'"':
        // Moves to the closing quote, or to the end if there is none, so the "d" in "0 \"days\""
        // does not count.
        for (; at(++i) != u'"' && i < n;) {
        }
        ++i;
        break;
      case u'\\':
      case u'_':
        // The character after a backslash or underscore is no format code, so both are skipped.
        i += 2;
        break;
      case u'@':
        ++i;
        break;
      case u'B':
      case u'b':
        if (at(i + 1) == u'1' || at(i + 1) == u'2') return true;
        return true;  // falls through to the date letters
      case u'M': case u'D': case u'Y': case u'H': case u'S': case u'E':
      case u'm': case u'd': case u'y': case u'h': case u's': case u'e': case u'g':
        return true;
      case u'A':
      case u'a':
      case u'\u4E0A':
        // The letter "a" counts only as part of a complete day-half marker. Otherwise it is passed
        // over.
        if (upper_equals(i, u"A/P")) return true;
        if (upper_equals(i, u"AM/PM")) return true;
        if (upper_equals(i, u"\u4E0A\u5348/\u4E0B\u5348")) return true;
        ++i;
        break;
      case u'[': {
        // Collects the bracket with its closing sign and leaves `i` after it. The letters of
        // "[Red]" therefore never reach the switch, where "e" or "d" would mean a date.
        std::u16string o(1, c);
        while (at(i++) != u']' && i < n) o.push_back(at(i));
        // Elapsed-time brackets ([h], [mm], [ss]) are times.
        for (std::size_t s = 0; s < o.size(); ++s) {
          if (o[s] != u'[') continue;
          std::size_t k = s + 1;
          while (k < o.size() && in_set(o[k], u"HhMmSs\u0E0A\u0E19\u0E17") && o[k] != 0) ++k;
          if (k < o.size() && o[k] == u']') return true;
        }
        break;
      }
      case u'.':
      case u'0':
      case u'#':
        // Takes the number part in one run, so that the "E" of "0.00E+00" is read as an exponent
        // and not as a date letter.
        while (i < n) {
          char16_t d = at(++i);
          if (in_set(d, u"0#?.,E+-%")) continue;
          // An escaped hyphen between digit places, as in "000\-00", belongs to the number.
          if (d == u'\\' && at(i + 1) == u'-' && (at(i + 2) == u'0' || at(i + 2) == u'#')) continue;
          break;
        }
        break;
      case u'?':
        while (at(++i) == c) {
        }
        break;
      case u'*':
        ++i;
        if (at(i) == u' ' || at(i) == u'*') ++i;
        break;
      case u'(':
      case u')':
        ++i;
        break;
      case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
        while (i < n && in_set(at(++i), u"0123456789")) {
        }
        break;
      default:
        ++i;
        break;
    }
  }
  return false;
}

// Walks the first section and is decided by its first date or time part: a fitting bracket gives
// true, a plain letter false.
bool number_format_is_elapsed(std::string_view f) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == ';') return false;  // only the first section counts
    if (c == '"') {
      std::size_t end = f.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      i = end;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      // The loop's own step passes the second character of the pair, so a literal such as "\h" is
      // not read as hours.
      ++i;
      continue;
    }
    if (c == '[') {
      std::size_t end = f.find(']', i + 1);
      if (end == std::string_view::npos) return false;
      std::string_view inside = f.substr(i + 1, end - i - 1);
      char first = inside.empty() ? 0 : lower(inside[0]);
      if (first == 'h' || first == 'm' || first == 's') {
        bool same = true;
        // "[mm]" passes, while "[Magenta]" begins with the same letter but fails at its "a" and is
        // skipped as a colour.
        for (char k : inside) same = same && lower(k) == first;
        if (same) return true;
      }
      i = end;  // a colour, a condition or a locale
      continue;
    }
    char l = lower(c);
    if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's' || l == 'e' || l == 'g' || l == 'b' || l == 'a')
      return false;
  }
  return false;
}

}  // namespace kestrium::sheet
