/*
 * Measures UTF-8 text in bulk: how many ASCII bytes it starts with, how many characters it holds,
 * and where its first invalid sequence stands. first_invalid skips each ASCII run with
 * ascii_prefix_length and calls the inline decode only at the byte after that run. With SSE2 the
 * scans take 16 bytes per step, then finish with 8-byte words and single bytes.
 */
#include "text/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::text::utf8 {

std::size_t ascii_prefix_length(std::string_view text) {
    std::size_t index = 0;
#ifdef __SSE2__
    for (; text.size() - index >= 16; index += 16) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + index));
        if (const int high = _mm_movemask_epi8(block); high != 0) {
            // Bit i of `high` is the top bit of byte i, so its lowest set bit marks the first
            // non-ASCII byte; for example, 0b100 gives index + 2.
            return index + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        }
    }
#endif
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    for (; index + 8 <= text.size(); index += 8) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + index, sizeof block);
        // The loop stops at the word that holds the first non-ASCII byte, and the byte loop below
        // finds where it is in that word.
        if ((block & high_bits) != 0) break;
    }
    while (index < text.size() && static_cast<unsigned char>(text[index]) < 0x80) ++index;
    return index;
}

std::size_t character_count(std::string_view text) {
    std::size_t continuations = 0;
    std::size_t at = 0;
#ifdef __SSE2__
    // As signed bytes, the continuation bytes 80 to BF are the ones below C0 (-64).
    const __m128i below = _mm_set1_epi8(-64);
    const __m128i zero = _mm_setzero_si128();
    while (text.size() - at >= 16) {
        __m128i counts = zero;  // each lane counts its own (a match is -1); summed every 255
        // After 255 rounds a lane has grown by at most 255, which is the most an 8-bit counter
        // holds before it wraps.
        for (int round = 0; round < 255 && text.size() - at >= 16; ++round, at += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            counts = _mm_sub_epi8(counts, _mm_cmpgt_epi8(below, block));
        }
        // Summing absolute differences from zero adds each half's eight lanes into 16-bit totals
        // at lanes 0 and 4.
        const __m128i sums = _mm_sad_epu8(counts, zero);
        continuations += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; at < text.size(); ++at) {
        continuations += (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    }
    // For example, "é" (C3 A9) is 2 bytes with 1 continuation byte, so it counts as 1 character.
    return text.size() - continuations;
}

std::optional<Invalid> first_invalid(std::string_view text) {
    std::size_t index = 0;
    for (;;) {
        index += ascii_prefix_length(text.substr(index));
        if (index == text.size()) return std::nullopt;
        const Sequence sequence = decode(text.substr(index));
        if (!sequence.valid) return Invalid{index, sequence};
        index += sequence.length;
    }
}

}  // namespace vesk::text::utf8
