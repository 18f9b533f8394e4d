#include "xml/markup_scan.hpp"

#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::xml {

namespace markup_scan_detail {

// Masks for the last block of a text, which overlaps the blocks before it: the 16 (or 32) bytes
// from `mask_table + 16 + new_bytes` (or `mask_table + new_bytes`) hold -1 in the last
// `new_bytes` lanes only.
alignas(32) const char mask_table[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Adds the bytes from `at` on one by one.
void scan_rest(std::string_view text, std::size_t at, MarkupScan& scan) {
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        scan.angle_brackets += byte == '<' || byte == '>';
        scan.special = scan.special || byte == '&' || byte == 0xEF || byte < 0x20;
    }
}

}  // namespace

MarkupScan scan_markup_baseline(std::string_view text) {
    MarkupScan scan;
    std::size_t at = 0;
#ifdef __SSE2__
    if (text.size() >= 16) {
        const __m128i not_bit_1 = _mm_set1_epi8(static_cast<char>(~0x02));
        const __m128i angle_bracket = _mm_set1_epi8('<');  // "<" 3C and ">" 3E differ in bit 1
        const __m128i ampersand = _mm_set1_epi8('&');
        const __m128i lead_of_ffff = _mm_set1_epi8('\xEF');
        const __m128i last_control = _mm_set1_epi8(0x1F);
        const __m128i zero = _mm_setzero_si128();
        __m128i special = zero;
        // Each byte lane counts its own brackets (a match is -1, so subtracting it adds one); the
        // lanes are summed after at most 255 blocks, before any can overflow.
        __m128i counts = zero;
        const auto take = [&](__m128i block, __m128i wanted) {
            const __m128i bracket = _mm_cmpeq_epi8(_mm_and_si128(block, not_bit_1), angle_bracket);
            counts = _mm_sub_epi8(counts, _mm_and_si128(bracket, wanted));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, ampersand));
            special = _mm_or_si128(special, _mm_cmpeq_epi8(block, lead_of_ffff));
            special =
                _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(block, last_control), block));
        };
        const auto add_counts = [&] {
            const __m128i sums = _mm_sad_epu8(counts, zero);
            scan.angle_brackets += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                                   static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
            counts = zero;
        };
        const __m128i every = _mm_set1_epi8(-1);
        const std::size_t blocks = text.size() / 16;
        for (std::size_t done = 0; done < blocks;) {
            const std::size_t round_end = std::min(blocks, done + 255);
            for (; done < round_end; ++done, at += 16) {
                take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)), every);
            }
            add_counts();
        }
        if (at < text.size()) {
            // The last 16 bytes, counting only those past the blocks already taken.
            alignas(16) static constexpr char tail_masks[32] = {
                0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
            const __m128i wanted =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail_masks + (text.size() - at)));
            take(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16)),
                 wanted);
            add_counts();
            at = text.size();
        }
        scan.special = _mm_movemask_epi8(special) != 0;
    }
#endif
    scan_rest(text, at, scan);
    return scan;
}

#if !defined(VESK_AVX2_KERNELS)
bool avx2_available() { return false; }
MarkupScan scan_markup_avx2(std::string_view text) { return scan_markup_baseline(text); }
#endif

}  // namespace markup_scan_detail

MarkupScan scan_markup(std::string_view text) {
    static const bool avx2 = markup_scan_detail::avx2_available();
    return avx2 ? markup_scan_detail::scan_markup_avx2(text)
                : markup_scan_detail::scan_markup_baseline(text);
}

}  // namespace vesk::xml
