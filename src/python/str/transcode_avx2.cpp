// The transcoding kernels with 32 characters a block, for processors with AVX2. This file alone is
// compiled for AVX2; its kernels run only where the processor reports it.
#include <immintrin.h>

#include <bit>

#include "python/str/transcode_kernels.hpp"

namespace vesk::python::str::transcode::kernels {

namespace {

struct Avx2Blocks {
    static constexpr std::size_t size = 32;

    static std::size_t ascii_start(unsigned mask) {
        return mask == 0 ? size : static_cast<std::size_t>(std::countr_zero(mask));
    }

    static __m256i load(const void* at) {
        return _mm256_loadu_si256(static_cast<const __m256i*>(at));
    }

    // Packing works within 128-bit lanes: the quarters are put back in order.
    static __m256i in_order(__m256i packed) { return _mm256_permute4x64_epi64(packed, 0xD8); }

    static std::size_t put_ascii(const std::uint8_t* units, char* out) {
        const __m256i bytes = load(units);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        return ascii_start(static_cast<unsigned>(_mm256_movemask_epi8(bytes)));
    }

    // The bytes of 32 characters at most 0x7FFF, packed from two halves: ASCII characters come out
    // as themselves; a mask with a bit for every other one.
    static std::size_t put_packed(__m256i low, __m256i high, char* out) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            in_order(_mm256_packus_epi16(low, high)));
        // Adding 0x7F80 with saturation takes every character from 0x80 on to 0x8000 or above,
        // which signed packing turns into a byte with its high bit set.
        const __m256i bias = _mm256_set1_epi16(0x7F80);
        const __m256i marks =
            _mm256_packs_epi16(_mm256_adds_epu16(low, bias), _mm256_adds_epu16(high, bias));
        return ascii_start(static_cast<unsigned>(_mm256_movemask_epi8(in_order(marks))));
    }

    static std::size_t put_ascii(const std::uint16_t* units, char* out) {
        return put_packed(load(units), load(units + 16), out);
    }

    // Signed packing keeps characters up to 0x7FFF and brings wider ones down to 0x7FFF.
    static std::size_t put_ascii(const std::uint32_t* units, char* out) {
        const auto half = [units](int i) {
            return in_order(_mm256_packs_epi32(load(units + 16 * i), load(units + 16 * i + 8)));
        };
        return put_packed(half(0), half(1), out);
    }

    static std::size_t put_ascii(const char* text, std::uint8_t* out) {
        const __m256i bytes = load(text);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
        return ascii_start(static_cast<unsigned>(_mm256_movemask_epi8(bytes)));
    }

    static std::size_t put_ascii(const char* text, std::uint16_t* out) {
        const __m256i bytes = load(text);
        const auto store = [out](int i, __m128i half) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * i),
                                _mm256_cvtepu8_epi16(half));
        };
        store(0, _mm256_castsi256_si128(bytes));
        store(1, _mm256_extracti128_si256(bytes, 1));
        return ascii_start(static_cast<unsigned>(_mm256_movemask_epi8(bytes)));
    }

    static std::size_t put_ascii(const char* text, std::uint32_t* out) {
        const __m256i bytes = load(text);
        for (int i = 0; i < 4; ++i) {
            const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 8 * i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i),
                                _mm256_cvtepu8_epi32(eight));
        }
        return ascii_start(static_cast<unsigned>(_mm256_movemask_epi8(bytes)));
    }
};

}  // namespace

const KernelSet* avx2_kernels() {
    static const KernelSet set = kernel_set<Avx2Blocks>();
    return __builtin_cpu_supports("avx2") ? &set : nullptr;
}

}  // namespace vesk::python::str::transcode::kernels
