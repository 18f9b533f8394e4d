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

// The number of characters an XML parser reads back from `text`: UTF-8 characters, each entity
// or character reference counted as one.
std::size_t parsed_length(std::string_view text);

}  // namespace vesk::xml
