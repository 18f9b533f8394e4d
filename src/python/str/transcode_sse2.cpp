// The transcoding kernels with 16 characters a block, with the SSE2 that every x86-64 processor
// has. Built for x86-64 only.
#include <emmintrin.h>

#include <bit>

#include "python/str/transcode_kernels.hpp"

namespace vesk::python::str::transcode::kernels {

namespace {

struct Sse2Blocks {
    static constexpr std::size_t size = 16;

    static std::size_t ascii_start(unsigned mask) {
        return mask == 0 ? size : static_cast<std::size_t>(std::countr_zero(mask));
    }

    static std::size_t put_ascii(const std::uint8_t* units, char* out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return ascii_start(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
    }

    // The bytes of 16 characters at most 0x7FFF, packed from two halves: ASCII characters come out
    // as themselves; a mask with a bit for every other one.
    static std::size_t put_packed(__m128i low, __m128i high, char* out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
        // Adding 0x7F80 with saturation takes every character from 0x80 on to 0x8000 or above,
        // which signed packing turns into a byte with its high bit set.
        const __m128i bias = _mm_set1_epi16(0x7F80);
        const __m128i marks =
            _mm_packs_epi16(_mm_adds_epu16(low, bias), _mm_adds_epu16(high, bias));
        return ascii_start(static_cast<unsigned>(_mm_movemask_epi8(marks)));
    }

    static std::size_t put_ascii(const std::uint16_t* units, char* out) {
        return put_packed(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)), out);
    }

    // Signed packing keeps characters up to 0x7FFF and brings wider ones down to 0x7FFF.
    static std::size_t put_ascii(const std::uint32_t* units, char* out) {
        const auto load = [units](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 4 * i));
        };
        return put_packed(_mm_packs_epi32(load(0), load(1)), _mm_packs_epi32(load(2), load(3)),
                          out);
    }

    static std::size_t put_ascii(const char* text, std::uint8_t* out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        return ascii_start(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
    }

    static std::size_t put_ascii(const char* text, std::uint16_t* out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        return ascii_start(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
    }

    static std::size_t put_ascii(const char* text, std::uint32_t* out) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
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
        return ascii_start(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
    }
};
}  // namespace

const KernelSet* sse2_kernels() {
    static constexpr KernelSet set = kernel_set<Sse2Blocks>();
    return &set;
}

}  // namespace vesk::python::str::transcode::kernels
