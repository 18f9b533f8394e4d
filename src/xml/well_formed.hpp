// Whether a text keeps a document well-formed where it stands: as character data of an element,
// or as the value of an attribute in double quotes. XML 1.0, Fifth Edition.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vesk::xml {

enum class TextPlace {
    Element,    // character data between a start and an end tag
    Attribute,  // an attribute value between double quotes
};

// Whether `text` holds markup that breaks the document there: "<"; an "&" that does not begin
// one of the five predefined entity references or a numeric character reference to a character
// XML allows; in an element, the sequence "]]>"; in an attribute, a double quote.
bool breaks_markup(std::string_view text, TextPlace place);

// The first character of UTF-8 `text` that XML 1.0 forbids (U+0000 to U+0008, U+000B, U+000C,
// U+000E to U+001F, U+FFFE, U+FFFF), or nothing.
std::optional<char32_t> forbidden_character(std::string_view text);

// Whether any byte of `text` can begin markup or a forbidden character: the fast test that lets
// most texts skip both checks above.
bool may_break(std::string_view text);

// What one pass over the text of a whole item tells: how many "<" and ">" it holds together, and
// whether it holds any byte that may begin a stray reference or a forbidden character ("&", a
// control byte, or the lead byte of U+FFFE and U+FFFF). An item whose count is just that of its
// own tags and that holds no such byte has no text that breaks the document or needs escaping
// ("]]>" holds a ">"), which settles nearly every item without looking at its texts one by one.
struct MarkupScan {
    std::size_t angle_brackets = 0;
    bool special = false;
};
MarkupScan scan_markup(std::string_view text);

// The number of characters an XML parser reads back from `text`: UTF-8 characters, each entity
// or character reference counted as one.
std::size_t parsed_length(std::string_view text);

}  // namespace vesk::xml
