#include "xml/escape.hpp"

#include <cstring>

namespace vesk::xml {

namespace {

// The reference that stands for `c`, or an empty text when `c` stays as it is. A parser reads a
// carriage return as a line feed, and in an attribute a tab or line feed as a space: written as
// references, they come back as they were.
std::string_view reference_for(char c, TextPlace place) {
    const bool attribute = place == TextPlace::Attribute;
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '\r': return "&#13;";
        case '"': return attribute ? "&quot;" : "";
        case '\t': return attribute ? "&#9;" : "";
        case '\n': return attribute ? "&#10;" : "";
        default: return "";
    }
}

// Where the next character that needs a reference stands, from `at` on, or the text's size.
std::size_t next_special(std::string_view text, std::size_t at, TextPlace place) {
    const bool attribute = place == TextPlace::Attribute;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '&' || c == '<' || c == '>' || c == '\r' ||
            (attribute && (c == '"' || c == '\t' || c == '\n'))) {
            break;
        }
    }
    return at;
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, TextPlace place) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = next_special(text, at, place);
        out.append(text.substr(at, found - at));
        if (found == text.size()) return;
        out.append(reference_for(text[found], place));
        at = found + 1;
    }
}

std::string escaped(std::string_view text, TextPlace place) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text, place);
    return out;
}

void escape_in_place(std::string& text, TextPlace place) {
    if (next_special(text, 0, place) == text.size()) return;
    text = escaped(text, place);
}

}  // namespace vesk::xml
