// UTF-8 decoding and validation by the well-formed byte sequences of Unicode (no overlong forms,
// no surrogates, nothing above U+10FFFF).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::text::utf8 {

// The sequence at the front of a text.
struct Sequence {
    char32_t code_point;  // meaningful only when `valid`
    // Bytes of the sequence when valid; else the length of its longest well-formed prefix (cut
    // short by a wrong byte or by the end of the text), at least 1.
    std::size_t length;
    bool valid;
};

// Decodes the sequence at the front of `text`, which must not be empty. Inline: the callers
// decode text a code point at a time.
inline Sequence decode(std::string_view text) {
    const auto byte_at = [text](std::size_t index) {
        return static_cast<unsigned char>(text[index]);
    };
    const unsigned char lead = byte_at(0);
    if (lead < 0x80) return {lead, 1, true};

    // The lead byte fixes the length and the range of the second byte; later bytes are 80..BF.
    std::size_t length = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0FU;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07U;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {0, 1, false};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (index == text.size() || byte_at(index) < low || byte_at(index) > high) {
            return {0, index, false};
        }
        const unsigned char next = byte_at(index);
        code_point = (code_point << 6) | (next & 0x3FU);
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, length, true};
}

// The number of ASCII bytes `text` starts with; scans 16 bytes at a time (8 without SSE2).
std::size_t ascii_prefix_length(std::string_view text);

// The number of characters of UTF-8 `text`: its bytes that do not continue a sequence, counted
// 16 at a time.
std::size_t character_count(std::string_view text);

// Where a text stops being valid UTF-8.
struct Invalid {
    std::size_t index;  // byte offset of the first invalid sequence
    Sequence sequence;
};

// The first invalid sequence of `text`, or nothing when the whole text is valid.
std::optional<Invalid> first_invalid(std::string_view text);

// Appends the UTF-8 bytes of a code point (U+0000 to U+10FFFF, surrogates excluded).
inline void append(std::string& out, char32_t code_point) {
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

}  // namespace vesk::text::utf8
