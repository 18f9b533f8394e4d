/*
 * Converts between fixed-width code units of 1, 2 or 4 bytes and UTF-8, in both directions.
 * `encode` writes UTF-8 into a bounded buffer and stops at a surrogate or when the room left might
 * not hold one more character, returning how far it got. `decode` fills a unit buffer, recording
 * the widest code point seen and why it stopped. With SSE2, both take 16 units at a time while
 * they are ASCII. A block holding anything else is done one character at a time before the fast
 * path is tried again.
 */
#include "python/transcode.hpp"

#include <algorithm>
#include <cstring>

#include "models/utf8.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::python::transcode {

namespace {

// Characters are taken 16 at a time while they are ASCII, which is nearly all of a fare list.
constexpr std::size_t block = 16;

// --- characters to UTF-8 -------------------------------------------------------------------------

// Writes a character that is not ASCII and not a surrogate.
char* put_non_ascii(char* out, std::uint32_t c) {
    const auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
    // Example: U+00E9 gives 0xC0|3 = 0xC3 then 0x80|0x29 = 0xA9; U+20AC gives 0xE2, 0x82, 0xAC.
    if (c < 0x800) {
        put(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
    }
    // Every length ends with the low six bits as a continuation byte.
    put(0x80 | (c & 0x3F));
    return out;
}

bool is_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

#ifdef __SSE2__
// Each: when the 16 characters at `units` are all ASCII, writes them as 16 bytes at `out`.
bool put_ascii_block(const std::uint8_t* units, char* out) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    // The movemask takes each byte's top bit, so zero means all 16 bytes are below 0x80.
    if (_mm_movemask_epi8(bytes) != 0) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return true;
}

bool put_ascii_block(const std::uint16_t* units, char* out) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    // -0x80 as a 16-bit lane is 0xFF80, keeping any bit from 0x80 up; OR-ing both halves first
    // tests all 16 units with one compare, and only all-zero lanes give the mask 0xFFFF.
    const __m128i non_ascii = _mm_and_si128(_mm_or_si128(low, high), _mm_set1_epi16(-0x80));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(non_ascii, _mm_setzero_si128())) != 0xFFFF) return false;
    // Every unit is below 0x80 here, so the saturating pack narrows each unit to its byte
    // unchanged, low half first.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    return true;
}

bool put_ascii_block(const std::uint32_t* units, char* out) {
    const auto load = [units](int i) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 4 * i));
    };
    const __m128i a = load(0);
    const __m128i b = load(1);
    const __m128i c = load(2);
    const __m128i d = load(3);
    const __m128i all = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    const __m128i non_ascii = _mm_and_si128(all, _mm_set1_epi32(-0x80));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(non_ascii, _mm_setzero_si128())) != 0xFFFF) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    return true;
}
#endif

// --- UTF-8 to characters -------------------------------------------------------------------------

#ifdef __SSE2__
// Each: the 16 ASCII bytes `bytes` widened to 16 characters at `out`.
void put_ascii_block(__m128i bytes, std::uint8_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

void put_ascii_block(__m128i bytes, std::uint16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero widens each byte to a 16-bit unit, the first eight bytes first.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
}

void put_ascii_block(__m128i bytes, std::uint32_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    const auto store = [out](int i, __m128i units) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), units);
    };
    store(0, _mm_unpacklo_epi16(low, zero));
    store(1, _mm_unpackhi_epi16(low, zero));
    store(2, _mm_unpacklo_epi16(high, zero));
    store(3, _mm_unpackhi_epi16(high, zero));
}
#endif

}  // namespace

template <class Unit>
Encoded encode(const Unit* units, std::size_t count, char* out, std::size_t room) {
    // The most UTF-8 bytes one unit of this width can need; used as the room check before each
    // character.
    constexpr std::size_t widest = max_utf8_length<Unit>;
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < count) {
#ifdef __SSE2__
        // `written` never exceeds `room`, so the subtraction cannot wrap; the fast path needs 16
        // units left and 16 bytes of room.
        if (count - i >= block && room - written >= block) {
            if (put_ascii_block(units + i, out + written)) {
                i += block;
                written += block;
                continue;
            }
        }
#endif
        // One block's worth (or what is left) a character at a time.
        const std::size_t end = std::min(count, i + block);
        for (; i < end; ++i) {
            // The check uses the widest case, so it may stop with a few bytes unused; `i` and
            // `written` say where the rest begins.
            if (room - written < widest) return {i, written, false};
            const std::uint32_t c = units[i];
            if (c < 0x80) {
                out[written++] = static_cast<char>(c);
            } else if (is_surrogate(c)) {
                // The surrogate at `units[i]` is not written; true tells it apart from running out
                // of room.
                return {i, written, true};
            } else {
                // `put_non_ascii` returns its end pointer, and the distance from `out` is the new
                // count.
                written = static_cast<std::size_t>(put_non_ascii(out + written, c) - out);
            }
        }
    }
    return {i, written, false};
}

template <class Unit>
bool has_surrogate(const Unit* units, std::size_t count) {
    // Not instantiated for one-byte units, whose values never reach 0xD800.
    return std::any_of(units, units + count, [](Unit c) { return is_surrogate(c); });
}

template <class Unit>
Decoded decode(std::string_view text, Unit* out, std::uint32_t widest_allowed) {
    Decoded result{0, 0, 0, Decoded::Stop::End};
    // References into `result`, so every early return already carries the bytes consumed and units
    // written.
    std::size_t& i = result.bytes;
    std::size_t& written = result.units;
    while (i < text.size()) {
#ifdef __SSE2__
        if (text.size() - i >= block) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            if (_mm_movemask_epi8(bytes) == 0) {
                put_ascii_block(bytes, out + written);
                i += block;
                written += block;
                // A whole ASCII block records 0x7F rather than its largest byte.
                result.widest = std::max<std::uint32_t>(result.widest, 0x7F);
                continue;
            }
        }
#endif
        const std::size_t end = std::min(text.size(), i + block);
        while (i < end) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80) {
                out[written++] = byte;
                result.widest = std::max<std::uint32_t>(result.widest, byte);
                ++i;
                continue;
            }
            // Decodes from the current byte on; the sequence gives validity, code point and
            // length.
            const models::utf8::Sequence sequence = models::utf8::decode(text.substr(i));
            if (!sequence.valid) {
                result.stop = Decoded::Stop::Invalid;
                return result;
            }
            // Example: with `widest_allowed` 0xFF, U+20AC stops here, leaving `bytes` at its first
            // byte with nothing of it written.
            if (sequence.code_point > widest_allowed) {
                result.stop = Decoded::Stop::TooWide;
                return result;
            }
            out[written++] = static_cast<Unit>(sequence.code_point);
            result.widest = std::max<std::uint32_t>(result.widest, sequence.code_point);
            i += sequence.length;
        }
    }
    return result;
}

// The definitions live only in this file, so the unit widths used elsewhere are instantiated here.
template Encoded encode(const std::uint8_t*, std::size_t, char*, std::size_t);
template Encoded encode(const std::uint16_t*, std::size_t, char*, std::size_t);
template Encoded encode(const std::uint32_t*, std::size_t, char*, std::size_t);
template bool has_surrogate(const std::uint16_t*, std::size_t);
template bool has_surrogate(const std::uint32_t*, std::size_t);
template Decoded decode(std::string_view, std::uint8_t*, std::uint32_t);
template Decoded decode(std::string_view, std::uint16_t*, std::uint32_t);
template Decoded decode(std::string_view, std::uint32_t*, std::uint32_t);

}  // namespace vesk::python::transcode
