// A checker for the XML that the feeds write: parses a document of XML 1.0 restricted to what
// feeds use (an optional declaration, elements with double-quoted attributes, character data and
// references; no comments, CDATA sections, processing instructions or DOCTYPE) into a tree, or
// reports the first place where the text is not well-formed.
//
// Texts are given back as a conforming parser gives them to an application: references resolved,
// line ends normalised (CR LF and a lone CR read as LF) and, in attribute values, each white-space
// character read as a space.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::fuzz::xml_tree {

struct Element {
    std::string_view name;
    // Each attribute's name and value, the value as a parser gives it back.
    std::vector<std::pair<std::string_view, std::string>> attributes;
    std::vector<Element> children;
    std::string_view content;  // everything between the start tag and the end tag, as written
    // The content as a parser gives it back: character data with references resolved and line
    // ends normalised, child elements kept as their tags around their own parsed content.
    std::string text;

    // The value of the attribute `name`, or nullptr.
    const std::string* attribute(std::string_view name) const;
};

struct NotWellFormed {
    std::size_t offset;
    std::string reason;
};

// The root element of `document`. Elements nest at most `max_depth` levels.
std::expected<Element, NotWellFormed> parse_document(std::string_view document,
                                                     std::size_t max_depth = 64);

}  // namespace vesk::fuzz::xml_tree
