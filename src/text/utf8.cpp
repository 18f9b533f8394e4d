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
            return index + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
        }
    }
#endif
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    for (; index + 8 <= text.size(); index += 8) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + index, sizeof block);
        if ((block & high_bits) != 0) break;
    }
    while (index < text.size() && static_cast<unsigned char>(text[index]) < 0x80) ++index;
    return index;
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
