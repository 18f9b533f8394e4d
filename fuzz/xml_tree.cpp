/*
 * Parses XML by recursive descent: parse_document builds one Parser over the text, and its
 * document() checks the encoding, skips an optional declaration, parses the root element and then
 * allows only white space after it. element() calls attributes() and then loops over the content.
 * It recurses for child elements and passes references and other bytes to reference() and
 * character(), which append to the element's text. All methods move one shared cursor, index_.
 * Each bool method returns false after error() has stored a reason, and fail() turns that reason
 * into a NotWellFormed at the offset where parsing stopped.
 */
#include "xml_tree.hpp"

#include <cstdint>

#include "plain_text.hpp"

namespace vesk::fuzz::xml_tree {

// A linear scan that returns the first match; attributes() refuses a repeated name, so an element
// parsed here holds each name at most once.
const std::string* Element::attribute(std::string_view wanted) const {
    for (const auto& [name, value] : attributes) {
        if (name == wanted) return &value;
    }
    return nullptr;
}

namespace {

// Only ASCII letters, '_' and ':' start a name, so a name whose first byte belongs to a multi-byte
// character fails with "expected a name".
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

// A name runs up to the first byte outside this set; any non-ASCII byte ends it.
bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The Char production of XML 1.0.
bool is_legal_character(std::uint32_t code_point) {
    // The surrogate range D800 to DFFF is excluded, so reference() never passes a surrogate to
    // append_utf8.
    return code_point == 0x9 || code_point == 0xA || code_point == 0xD ||
           (code_point >= 0x20 && code_point <= 0xD7FF) ||
           (code_point >= 0xE000 && code_point <= 0xFFFD) ||
           (code_point >= 0x10000 && code_point <= 0x10FFFF);
}

// Encodes a code point of at most U+10FFFF in one to four bytes; for U+00E9, 0xC0 | (0xE9 >> 6)
// gives 0xC3 and 0x80 | (0xE9 & 0x3F) gives 0xA9.
void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Where a text stands decides how a parser reads its white space.
enum class Place { CharacterData, AttributeValue };

class Parser {
public:
    explicit Parser(std::string_view text, std::size_t max_depth)
        : text_(text), max_depth_(max_depth) {}

    // The encoding check runs over the whole text before any parsing, which lets character() copy
    // bytes one at a time and look only for the two three-byte forms it refuses.
    std::expected<Element, NotWellFormed> document() {
        if (!is_valid_utf8(text_)) return fail("the document is not UTF-8");
        if (text_.starts_with("<?xml")) {
            // The declaration's pseudo-attributes go into an Element that is then dropped, so only
            // their syntax is checked; attributes() stops at '?', after which "?>" must follow.
            index_ = 5;
            Element declaration;
            if (!attributes(declaration)) return fail();
            skip_space();
            if (!take("?>")) return fail("declaration does not end with ?>");
        }
        skip_space();
        Element root;
        // The root is at depth 1, so with a max_depth of 64 elements nest 64 levels.
        if (!element(root, 1)) return fail();
        skip_space();
        if (index_ != text_.size()) return fail("text after the root element");
        return root;
    }

private:
    // When called without a reason after a bool method failed, it reports the reason that method
    // stored through error().
    std::expected<Element, NotWellFormed> fail(std::string reason = {}) {
        if (!reason.empty()) reason_ = std::move(reason);
        return std::unexpected(NotWellFormed{index_, reason_});
    }

    bool error(std::string reason) {
        reason_ = std::move(reason);
        return false;
    }

    bool at_end() const { return index_ >= text_.size(); }
    // Callers check at_end() first; peek() does no bounds check of its own.
    char peek() const { return text_[index_]; }

    bool take(std::string_view expected) {
        if (!text_.substr(index_).starts_with(expected)) return false;
        index_ += expected.size();
        return true;
    }

    // Returns whether any white space was consumed; attributes() uses this to require space before
    // each attribute.
    bool skip_space() {
        const std::size_t start = index_;
        while (!at_end() && is_space(peek())) ++index_;
        return index_ > start;
    }

    bool name(std::string_view& out) {
        const std::size_t start = index_;
        if (at_end() || !is_name_start(peek())) return error("expected a name");
        while (!at_end() && is_name_char(peek())) ++index_;
        out = text_.substr(start, index_ - start);
        return true;
    }

    // One character of a text that is neither markup nor a reference, appended to `out` as a
    // parser reads it: line ends normalised, and in an attribute value white space as a space.
    bool character(std::string& out, Place place) {
        const auto byte = static_cast<unsigned char>(peek());
        // CR LF and a lone CR both become one line end: LF in character data and a space in an
        // attribute value, so a value with CR LF between a and b reads as "a b".
        if (byte == '\r') {
            ++index_;
            if (!at_end() && peek() == '\n') ++index_;
            out.push_back(place == Place::AttributeValue ? ' ' : '\n');
            return true;
        }
        // Tab and LF pass here and become spaces below when in an attribute value; every other
        // byte under 0x20 is refused.
        if (byte < 0x20 && !is_space(peek())) return error("control character in a text");
        // U+FFFE and U+FFFF, the only characters of valid UTF-8 above U+001F that XML forbids.
        if (text_.substr(index_).starts_with("\xEF\xBF\xBE") ||
            text_.substr(index_).starts_with("\xEF\xBF\xBF")) {
            return error("U+FFFE or U+FFFF in a text");
        }
        // Bytes of multi-byte characters are copied one at a time; only ASCII white space is
        // replaced.
        out.push_back(place == Place::AttributeValue && is_space(peek()) ? ' ' : peek());
        ++index_;
        return true;
    }

    // Attributes up to (not including) the end of the tag.
    bool attributes(Element& element) {
        // Each pass reads one attribute; the loop returns with index_ on '>', '/' or '?', which
        // the caller must take.
        while (true) {
            const bool spaced = skip_space();
            if (at_end()) return error("document ends inside a tag");
            if (peek() == '>' || peek() == '/' || peek() == '?') return true;
            // So a tag such as <a b="1"c="2"> fails at c.
            if (!spaced) return error("attributes need white space before them");
            std::string_view key;
            if (!name(key)) return false;
            if (element.attribute(key) != nullptr) return error("attribute given twice");
            skip_space();
            if (!take("=")) return error("expected = after an attribute name");
            skip_space();
            if (!take("\"")) return error("expected a double-quoted attribute value");
            std::string value;
            while (!at_end() && peek() != '"') {
                if (peek() == '<') return error("< inside an attribute value");
                if (peek() == '&') {
                    if (!reference(value)) return false;
                } else if (!character(value, Place::AttributeValue)) {
                    return false;
                }
            }
            if (at_end()) return error("document ends inside an attribute value");
            element.attributes.emplace_back(key, std::move(value));
            // Steps past the closing quote the inner loop stopped on.
            ++index_;
        }
    }

    // A reference, its character appended to `out`.
    bool reference(std::string& out) {
        // Called with index_ on '&'.
        ++index_;  // '&'
        if (take("#")) {
            // Only a lowercase x marks hex; in &#X41; the X fails as not a digit.
            const bool hex = take("x");
            const std::size_t start = index_;
            std::uint32_t code_point = 0;
            while (!at_end() && peek() != ';') {
                const char c = peek();
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                if (digit < 0) return error("not a digit in a character reference");
                code_point = code_point * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
                // Checking after each digit keeps code_point within 32 bits, since 0x10FFFF * 16 +
                // 15 still fits; &#x41; gives 4, then 65, and is appended as A.
                if (code_point > 0x10FFFF) return error("character reference beyond U+10FFFF");
                ++index_;
            }
            // &#; and &#x; have no digits.
            if (index_ == start) return error("empty character reference");
            // This check comes before the ';' is looked for, so &#0; fails here.
            if (!is_legal_character(code_point))
                return error("character reference to a character XML forbids");
            if (!take(";")) return error("reference without ;");
            append_utf8(out, code_point);
            return true;
        }
        std::string_view entity;
        if (!name(entity)) return false;
        if (!take(";")) return error("reference without ;");
        // Only these five names resolve; any other name fails as undeclared.
        constexpr std::pair<std::string_view, char> predefined[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [known, character] : predefined) {
            if (entity == known) {
                out.push_back(character);
                return true;
            }
        }
        return error("undeclared entity");
    }

    // Fills `out` in place; on failure the error travels back up through each parent to
    // document().
    bool element(Element& out, std::size_t depth) {
        if (depth > max_depth_) return error("elements nested too deeply");
        if (!take("<")) return error("expected an element");
        if (!name(out.name)) return false;
        if (!attributes(out)) return false;
        // An empty-element tag leaves content with a null data pointer, which is how the parent
        // tells it apart from <a></a>, whose empty content still points into the text.
        if (take("/>")) return true;
        if (!take(">")) return error("expected > at the end of a start tag");
        const std::size_t content_start = index_;
        while (true) {
            if (at_end()) return error("document ends inside an element");
            const char c = peek();
            if (c == '<') {
                // Any other '<', including "<!" and "<?", is parsed as a child and fails on its
                // name.
                if (text_.substr(index_).starts_with("</")) break;
                const std::size_t child_start = index_;
                Element& child = out.children.emplace_back();
                if (!element(child, depth + 1)) return false;
                if (child.content.data() == nullptr) {  // an empty-element tag
                    out.text.append(text_.substr(child_start, index_ - child_start));
                } else {
                    // The child's content begins where its start tag ends, so the start tag is
                    // copied as written, then the child's parsed text, then a rebuilt end tag
                    // without any spaces the written one held.
                    const auto start_tag_end =
                        static_cast<std::size_t>(child.content.data() - text_.data());
                    out.text.append(text_.substr(child_start, start_tag_end - child_start))
                        .append(child.text)
                        .append("</")
                        .append(child.name)
                        .append(">");
                }
            } else if (c == '&') {
                if (!reference(out.text)) return false;
            } else {
                // A reference or tag at this position was handled above, so "]]>" is checked only
                // in character data.
                if (text_.substr(index_).starts_with("]]>")) return error("]]> in character data");
                if (!character(out.text, Place::CharacterData)) return false;
            }
        }
        // content is set only after the loop finds the end tag, which is what the null check on
        // children above relies on.
        out.content = text_.substr(content_start, index_ - content_start);
        // The loop broke on "</", so these two bytes are known.
        index_ += 2;  // "</"
        std::string_view end_name;
        if (!name(end_name)) return false;
        if (end_name != out.name) return error("end tag does not match its start tag");
        // White space may follow the end tag's name before the '>'.
        skip_space();
        if (!take(">")) return error("expected > at the end of an end tag");
        return true;
    }

    std::string_view text_;
    std::size_t max_depth_;
    // The one cursor shared by every method; it never passes text_.size(), so substr in take() and
    // character() does not throw.
    std::size_t index_ = 0;
    std::string reason_;
};

}  // namespace

// The names, attribute names and content in the returned Element are views into `document`, so
// `document` must outlive the Element.
std::expected<Element, NotWellFormed> parse_document(std::string_view document,
                                                     std::size_t max_depth) {
    return Parser(document, max_depth).document();
}

}  // namespace vesk::fuzz::xml_tree
