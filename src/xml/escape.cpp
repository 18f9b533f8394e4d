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

const char* special_characters(TextPlace place) {
    return place == TextPlace::Attribute ? "&<>\r\"\t\n" : "&<>\r";
}

}  // namespace

void append_escaped(std::string& out, std::string_view text, TextPlace place) {
    const char* const specials = special_characters(place);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = text.find_first_of(specials, at);
        if (found == std::string_view::npos) {
            out.append(text.substr(at));
            return;
        }
        out.append(text.substr(at, found - at)).append(reference_for(text[found], place));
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
    if (text.find_first_of(special_characters(place)) == std::string::npos) return;
    text = escaped(text, place);
}

}  // namespace vesk::xml
