// The AVX2 kernel of scan_markup, compiled with -mavx2 on its own and called only where the
// processor runs it. It uses nothing inline from elsewhere, so no AVX2 code can stand in for
// code that other files share.
#include <immintrin.h>

#include "xml/markup_scan.hpp"

namespace vesk::xml::markup_scan_detail {

// __builtin_cpu_supports reads the CPU's feature flags at run time; scan_markup keeps its answer
// in a function-local static, so this runs once.
bool avx2_available() { return __builtin_cpu_supports("avx2"); }

MarkupScan scan_markup_avx2(std::string_view text) {
    // The tail step below loads the 32 bytes ending at the text's end, so a shorter text would
    // read before its start; the baseline kernel handles those texts.
    if (text.size() < 32) return scan_markup_baseline(text);
    MarkupScan scan;
    // "<" (3C) and ">" (3E) differ only in bit 1, so clearing that bit and comparing with "<"
    // matches both in one compare.
    const __m256i not_bit_1 = _mm256_set1_epi8(static_cast<char>(~0x02));
    const __m256i angle_bracket = _mm256_set1_epi8('<');
    const __m256i ampersand = _mm256_set1_epi8('&');
    const __m256i lead_of_ffff = _mm256_set1_epi8('\xEF');
    const __m256i last_control = _mm256_set1_epi8(0x1F);
    const __m256i zero = _mm256_setzero_si256();
    __m256i special = zero;
    __m256i counts = zero;
    const auto take = [&](__m256i block, __m256i wanted) {
        const __m256i bracket =
            _mm256_cmpeq_epi8(_mm256_and_si256(block, not_bit_1), angle_bracket);
        counts = _mm256_sub_epi8(counts, _mm256_and_si256(bracket, wanted));
        special = _mm256_or_si256(special, _mm256_cmpeq_epi8(block, ampersand));
        special = _mm256_or_si256(special, _mm256_cmpeq_epi8(block, lead_of_ffff));
        // The unsigned minimum with 0x1F equals the byte only when the byte is at most 0x1F, which
        // flags every control byte.
        special = _mm256_or_si256(special,
                                  _mm256_cmpeq_epi8(_mm256_min_epu8(block, last_control), block));
    };
    const auto add_counts = [&] {
        // Summing absolute differences against zero adds each group of eight byte counts into one
        // of four 64-bit lanes.
        const __m256i sums = _mm256_sad_epu8(counts, zero);
        scan.angle_brackets += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                               static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                               static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                               static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
        counts = zero;
    };
    const __m256i every = _mm256_set1_epi8(-1);
    const std::size_t blocks = text.size() / 32;
    std::size_t at = 0;
    for (std::size_t done = 0; done < blocks;) {
        // A lane gains at most one per block, so flushing after 255 blocks keeps every byte
        // counter within 255.
        const std::size_t round_end = blocks - done > 255 ? done + 255 : blocks;
        for (; done < round_end; ++done, at += 32) {
            take(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at)), every);
        }
        add_counts();
    }
    if (at < text.size()) {
        // The last 32 bytes, counting only those past the blocks already taken.
        const __m256i wanted =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask_table + (text.size() - at)));
        take(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + text.size() - 32)),
             wanted);
        add_counts();
    }
    // testz is 1 only when special has no set bit.
    scan.special = !_mm256_testz_si256(special, special);
    return scan;
}

}  // namespace vesk::xml::markup_scan_detail
