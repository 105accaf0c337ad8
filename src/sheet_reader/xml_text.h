// Text rules of workbook XML: entity and _xHHHH_ escapes, UTF-16 lengths and
// number texts, read exactly as the interface's previous reader read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrium::sheet {

// Decodes the five named entities, numeric character references and
// `_xHHHH_` escapes (in that order, CDATA sections kept as written); with
// `fold_crlf`, CR LF becomes LF as for every text of a workbook.
void unescape_xml(std::string_view raw, bool fold_crlf, std::string& out);

// Replaces each invalid UTF-8 sequence by U+FFFD as a WHATWG decoder does,
// so the text decodes to the same characters everywhere and its UTF-16
// length can be counted from its bytes. The result of unescape_xml is always
// valid.
void make_valid_utf8(std::string& text);

// Number of UTF-16 code units the (valid) UTF-8 text decodes to.
std::uint32_t utf16_length(std::string_view utf8);

// A plain decimal number ([+-]digits[.digits][e[+-]digits]); nullopt for any
// other form.
std::optional<double> parse_plain_number(std::string_view text);

// Reads the value of attribute `name` in the tag text (after the element
// name); false when absent. The value is returned raw (entities kept).
bool find_attribute(std::string_view tag, std::string_view name, std::string_view& value);

// True when the number format text shows a date or time.
bool number_format_is_date(std::string_view format);

// True when the number format's first section shows an elapsed time: its
// first date or time part is an elapsed-time bracket ([h], [mm], [ss], one
// letter repeated), as in "[h]:mm:ss" or "[Red][mm]:ss". A bracket after
// another time part ("HH[M]") does not make a format elapsed.
bool number_format_is_elapsed(std::string_view format);

}  // namespace kestrium::sheet
