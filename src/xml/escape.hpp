// Escaping of texts written into a document, the writer's opt-in mode: "&" as "&amp;", "<" as
// "&lt;", ">" as "&gt;", a carriage return as "&#13;", and in an attribute also the double quote
// as "&quot;", a tab as "&#9;" and a line feed as "&#10;" (a parser would read those as a line feed
// and as spaces). Nothing else changes (the apostrophe stays), so a text without these characters
// is written as it is and an XML parser reads back exactly the text that was escaped.
#pragma once

#include <string>
#include <string_view>

#include "xml/well_formed.hpp"

namespace vesk::xml {

// Appends `text` to `out`, escaped for its place in the document.
void append_escaped(std::string& out, std::string_view text, TextPlace place);

// `text` escaped for its place in the document.
std::string escaped(std::string_view text, TextPlace place);

// Escapes `text` where it stands; a text with nothing to escape is left untouched.
void escape_in_place(std::string& text, TextPlace place);

}  // namespace vesk::xml
