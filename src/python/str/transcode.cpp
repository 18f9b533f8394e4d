#include "python/str/transcode.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "python/str/transcode_kernels.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::python::str::transcode {

namespace {

#ifdef __SSE2__
// 16 characters a block, with the SSE2 of every x86-64.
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
using BaselineBlocks = Sse2Blocks;
#else
// One character a block where no SIMD is known.
struct ScalarBlocks {
    static constexpr std::size_t size = 1;

    template <class Unit>
    static std::size_t put_ascii(const Unit* units, char* out) {
        *out = static_cast<char>(*units);
        return *units < 0x80 ? 1 : 0;
    }

    template <class Unit>
    static std::size_t put_ascii(const char* text, Unit* out) {
        const auto byte = static_cast<unsigned char>(*text);
        *out = byte;
        return byte < 0x80 ? 1 : 0;
    }
};
using BaselineBlocks = ScalarBlocks;
#endif

}  // namespace

#ifndef VESK_AVX2_KERNELS
// A build without the AVX2 kernels (other architectures than x86-64).
const kernels::KernelSet* kernels::avx2_kernels() { return nullptr; }
#endif

namespace {

// The widest kernels this processor runs, chosen once.
const kernels::KernelSet& chosen() {
    static const kernels::KernelSet set = [] {
        if (const kernels::KernelSet* avx2 = kernels::avx2_kernels()) return *avx2;
        return kernels::kernel_set<BaselineBlocks>();
    }();
    return set;
}

}  // namespace

template <>
Encoded encode(const std::uint8_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode1(units, count, out, room);
}
template <>
Encoded encode(const std::uint16_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode2(units, count, out, room);
}
template <>
Encoded encode(const std::uint32_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode4(units, count, out, room);
}

template <>
Decoded decode(std::string_view text, std::uint8_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode1(text, out, room, widest_allowed);
}
template <>
Decoded decode(std::string_view text, std::uint16_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode2(text, out, room, widest_allowed);
}
template <>
Decoded decode(std::string_view text, std::uint32_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode4(text, out, room, widest_allowed);
}

template <class Unit>
bool has_surrogate(const Unit* units, std::size_t count) {
    return std::any_of(units, units + count, [](Unit c) { return kernels::is_surrogate(c); });
}

template bool has_surrogate(const std::uint16_t*, std::size_t);
template bool has_surrogate(const std::uint32_t*, std::size_t);

}  // namespace vesk::python::str::transcode
