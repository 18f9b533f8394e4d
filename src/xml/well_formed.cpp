/*
 * Judges whether a text keeps an XML 1.0 document well-formed where it will stand, and counts its
 * characters as a parser reads them. next_special finds the next byte that can matter (control
 * bytes, "<", "&", "]", '"', 0xEF), 16 bytes at a time where SSE2 exists. may_break, breaks_markup
 * and forbidden_character step only from one such byte to the next. reference_length checks the
 * reference that begins at an "&" and serves both breaks_markup and parsed_length.
 */
#include "xml/well_formed.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::xml {

namespace {

bool is_allowed_character(std::uint32_t code_point) {
    return code_point == 0x9 || code_point == 0xA || code_point == 0xD ||
           (code_point >= 0x20 && code_point <= 0xD7FF) ||
           (code_point >= 0xE000 && code_point <= 0xFFFD) ||
           (code_point >= 0x10000 && code_point <= 0x10FFFF);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the reference that `text` starts with ("&amp;", "&#38;", "&#x26;", ...), or 0
// when the "&" at its front begins none that XML accepts.
std::size_t reference_length(std::string_view text) {
    for (const std::string_view entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        if (text.starts_with(entity)) return entity.size();
    }
    if (!text.starts_with("&#")) return 0;
    std::size_t at = 2;
    // Only a lowercase "x" opens a hexadecimal reference; "&#X26;" fails on the "X".
    const bool hex = at < text.size() && text[at] == 'x';
    if (hex) ++at;
    const std::size_t first_digit = at;
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] != ';'; ++at) {
        const int digit =
            hex ? hex_digit(text[at]) : (text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : -1);
        if (digit < 0) return 0;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        // Stopping once the value passes 0x10FFFF keeps the next multiply within 32 bits;
        // "&#x110000;" fails at its sixth digit.
        if (value > 0x10FFFF) return 0;
    }
    // This covers a missing ";", no digits as in "&#;", and a forbidden code point as in "&#0;".
    // Otherwise the length includes the ";", so "&#38;" gives 5.
    if (at == text.size() || at == first_digit || !is_allowed_character(value)) return 0;
    return at + 1;
}

// Where the next byte that `may_break` looks for stands, from `index` on, or the text's size.
std::size_t next_special(std::string_view text, std::size_t index) {
    const auto special = [](unsigned char byte) {
        return byte < 0x20 || byte == '<' || byte == '&' || byte == ']' || byte == '"' ||
               byte == 0xEF;
    };
#ifdef __SSE2__
    const __m128i last_control = _mm_set1_epi8(0x1F);
    const __m128i zero = _mm_setzero_si128();
    for (; text.size() - index >= 16; index += 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + index));
        // A saturating subtract of 0x1F gives zero exactly for bytes up to 0x1F.
        __m128i hits = _mm_cmpeq_epi8(_mm_subs_epu8(block, last_control), zero);
        for (const char byte : {'<', '&', ']', '"', '\xEF'}) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)));
        }
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            // Bit k of the mask is byte k of the block, so the lowest set bit is the first hit.
            return index + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (index < text.size() && !special(static_cast<unsigned char>(text[index]))) ++index;
    return index;
}

}  // namespace

// Its set of bytes is wider than either check needs ('"' and "]" in elements, any 0xEF), so a true
// result only means the full checks must run.
bool may_break(std::string_view text) { return next_special(text, 0) != text.size(); }

bool breaks_markup(std::string_view text, TextPlace place) {
    for (std::size_t at = next_special(text, 0); at < text.size();
         at = next_special(text, at + 1)) {
        switch (text[at]) {
            case '<': return true;
            case '&':
                if (reference_length(text.substr(at)) == 0) return true;
                break;
            case ']':
                // A lone "]" is allowed; only the "]]>" that starts here breaks character data.
                if (place == TextPlace::Element && text.substr(at).starts_with("]]>")) return true;
                break;
            case '"':
                if (place == TextPlace::Attribute) return true;
                break;
            default: break;
        }
    }
    return false;
}

std::optional<char32_t> forbidden_character(std::string_view text) {
    for (std::size_t at = next_special(text, 0); at < text.size();
         at = next_special(text, at + 1)) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // Tab, line feed and carriage return are the only control bytes XML allows.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return byte;
        // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
        if (byte == 0xEF && text.substr(at + 1).starts_with("\xBF") && at + 2 < text.size()) {
            const auto last = static_cast<unsigned char>(text[at + 2]);
            if (last == 0xBE) return char32_t{0xFFFE};
            if (last == 0xBF) return char32_t{0xFFFF};
        }
    }
    return std::nullopt;
}

std::size_t parsed_length(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            if (const std::size_t reference = reference_length(text.substr(at)); reference > 0) {
                ++length;
                at += reference;
                continue;
            }
        }
        // Each byte that is not a continuation byte (10xxxxxx) starts a character, so C3 A9 then
        // "&amp;" counts 2; an "&" that starts no valid reference counts as one character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++length;
        ++at;
    }
    return length;
}

}  // namespace vesk::xml
