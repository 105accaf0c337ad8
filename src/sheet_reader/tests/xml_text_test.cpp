/*
 * Pins the behaviour of the reader's text helpers: unescaping XML, counting UTF-16 units, parsing
 * plain numbers, classifying number formats and finding an attribute in a raw tag. The wider tests
 * walk a table of inputs and expected results, and stream the input into the failure message so
 * that a broken row names itself. Non-ASCII text is spelled as UTF-8 bytes, which keeps the
 * expectations independent of the source encoding. The tests share no state.
 */
#include "sheet_reader/xml_text.h"

#include <gtest/gtest.h>

namespace kestrium::sheet {
namespace {

// Hands unescape_xml an empty string to fill, so a case fits in one expression. Folding of line
// ends is on by default because the table expects "\r\n" to come out as "\n".
std::string unescaped(std::string_view raw, bool fold = true) {
  std::string out;
  unescape_xml(raw, fold, out);
  return out;
}

TEST(XmlText, EscapesDecodeAsTheWorkbookWroteThem) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {
      {"plain", "plain"},
      {"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", "a & b <c> \"d\" 'e'"},
      {"&#65;&#x42;&#X43;", "AB+"},
      // Beyond U+FFFF the whole code point: an emoji as some writers escape it, in hex and decimal.
      {"&#x1F980;&#128512;&#x10FFFF;", "\xF0\x9F\xA6\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {"&#xD83D;&#xDE00;", "\xF0\x9F\x98\x80"},  // a surrogate pair written as two references
      // No character: past U+10FFFF (however long) and a lone surrogate become U+FFFD.
      {"a&#x110000;b&#99999999999999999999;c&#xD800;d", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d"},           // an upper-case X reads the digits as decimal: 43 is "+"
      {"_x0041__x00e9_", "A\xC3\xA9"},        // _xHHHH_ escapes
      {"_x005F_x0041_", "_x0041_"},           // an escaped underscore keeps the escape literal
      {"&#95;x0042_", "B"},                   // references first, then underscore escapes
      {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a surrogate pair written as two escapes
      {"line\r\nnext", "line\nnext"},
      {"<![CDATA[a &amp; _x0041_]]> &amp;", "a &amp; _x0041_ &"},
      {"&unknown; &amp", "&unknown; &amp"},
      {"\xE0\xA6\xA2\xE0\xA6\xBE\xE0\xA6\x95\xE0\xA6\xBE", "\xE0\xA6\xA2\xE0\xA6\xBE\xE0\xA6\x95\xE0\xA6\xBE"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescaped(c.raw), c.text) << c.raw;
  // With folding off the carriage return survives, and all four characters come back.
  EXPECT_EQ(unescaped("a\r\nb", false), "a\r\nb");
  EXPECT_EQ(unescaped("&AMP;"), std::string(1, '\0'));
}

// The three bytes E0 A6 A2 are one code point below U+10000, so one unit; F0 9F 98 80 is U+1F600,
// which needs two.
TEST(XmlText, Utf16LengthCountsSurrogatePairsTwice) {
  EXPECT_EQ(utf16_length("abc"), 3u);
  EXPECT_EQ(utf16_length("\xE0\xA6\xA2"), 1u);
  EXPECT_EQ(utf16_length("\xF0\x9F\x98\x80"), 2u);
}

TEST(XmlText, PlainNumbersOnly) {
  EXPECT_EQ(parse_plain_number("42"), 42.0);
  EXPECT_EQ(parse_plain_number("-1.5e3"), -1500.0);
  EXPECT_EQ(parse_plain_number(".5"), 0.5);
  // Thirteen digits stay below 2^53, so a double holds the value exactly and comparing with == is
  // fair.
  EXPECT_EQ(parse_plain_number("8801712345678"), 8801712345678.0);
  EXPECT_FALSE(parse_plain_number(""));
  EXPECT_FALSE(parse_plain_number(" 1"));
  // The whole input has to be a number: "1e" is refused, not read as 1 with a leftover letter.
  EXPECT_FALSE(parse_plain_number("1e"));
  EXPECT_FALSE(parse_plain_number("0x10"));
  EXPECT_FALSE(parse_plain_number("Infinity"));
}

TEST(XmlText, DateFormats) {
  struct Case {
    const char* format;
    bool date;
  } cases[] = {
      {"General", false}, {"0.00", false},          {"#,##0", false},       {"0.00E+00", false},
      {"@", false},       {"m/d/yy", true},         {"dd/mm/yyyy hh:mm:ss", true},
      {"[h]:mm:ss", true}, {"[Red]0.00", false},    {"\"day\" 0", false},   {"h:mm AM/PM", true},
      {"yyyy-mm-dd", true}, {"0%", false},          {"[$-409]mmm d", true}, {"# ?/?", false},
      {"\\d0", false},    {"_(* #,##0_)", false},
  };
  // Date letters count only outside quotes, backslash escapes and colour or locale brackets: the d
  // in "[Red]0.00" and "\\d0" is ignored, while "[$-409]mmm d" qualifies by what follows the
  // bracket.
  for (const Case& c : cases) EXPECT_EQ(number_format_is_date(c.format), c.date) << c.format;
}

TEST(XmlText, ElapsedTimeFormats) {
  struct Case {
    const char* format;
    bool elapsed;
  } cases[] = {
      {"[h]:mm", true},        {"[h]:mm:ss", true},  {"[mm]:ss", true},       {"[s]", true},
      {"[HH]:MM", true},       {"[Red][h]:mm", true}, {"[$-409][mm]:ss.00", true},
      {"HH[M]", false},        {"h:mm", false},      {"mm:ss", false},        {"dd/mm/yyyy hh:mm", false},
      {"\"[h]\" 0", false},   {"[Red]0.00", false}, {"[hm]:ss", false},      {"h:mm;[h]:mm", false},
  };
  // The bracket has to repeat a single unit letter, in either case, so "[hm]" fails. In
  // "h:mm;[h]:mm" the bracket sits in the second section and doesn't count.
  for (const Case& c : cases) EXPECT_EQ(number_format_is_elapsed(c.format), c.elapsed) << c.format;
}

TEST(XmlText, Attributes) {
  std::string_view v;
  // ASSERT stops the test when the lookup fails, since v would then hold nothing worth comparing.
  ASSERT_TRUE(find_attribute("<c r=\"B2\" s='3' t=\"s\"", "s", v));
  EXPECT_EQ(v, "3");
  ASSERT_TRUE(find_attribute("<c r=\"B2\" s='3' t=\"s\"", "r", v));
  EXPECT_EQ(v, "B2");
  // The name has to match in full: "rs" doesn't answer a search for "r".
  EXPECT_FALSE(find_attribute("<c rs=\"1\"", "r", v));
  // A ">" inside quotes belongs to the value and doesn't end the tag.
  ASSERT_TRUE(find_attribute("<sheet name=\"a>b\" r:id=\"rId1\"/>", "r:id", v));
  EXPECT_EQ(v, "rId1");
}

}  // namespace
}  // namespace kestrium::sheet
