// Between the characters of a Python str, stored 1, 2 or 4 bytes each (PEP 393), and UTF-8, for
// texts of any size: piece by piece, so that neither side needs a copy of the whole text.
//
// The kernels stay on ASCII runs as long as they last, a block at a time, and take other
// characters one by one. They know nothing of Python objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk::python::str::transcode {

// The most UTF-8 bytes one character of a str of this width can take.
template <class Unit>
constexpr std::size_t max_utf8_length = sizeof(Unit) == 1   ? 2
                                        : sizeof(Unit) == 2 ? 3
                                                            : 4;

struct Encoded {
    std::size_t units;  // characters consumed
    std::size_t bytes;  // UTF-8 bytes written
    bool surrogate;     // stopped at a lone surrogate, which UTF-8 cannot hold
};

// Encodes the characters `units[0, count)` as UTF-8 into `out`, which has room for `room` bytes;
// stops early where the next character might not fit, or at a surrogate.
template <class Unit>
Encoded encode(const Unit* units, std::size_t count, char* out, std::size_t room);

// Whether `units[0, count)` holds a surrogate, which UTF-8 cannot hold.
template <class Unit>
bool has_surrogate(const Unit* units, std::size_t count);

struct Decoded {
    std::size_t bytes;  // UTF-8 bytes consumed
    std::size_t units;  // characters written
    std::uint32_t widest;
    enum class Stop : std::uint8_t {
        End,      // every byte was decoded
        TooWide,  // the next character is above `widest_allowed`
        NoRoom,   // `out` is full
        Invalid,  // the next bytes are not valid UTF-8
    } stop;
};

// Decodes UTF-8 `text` into characters of width Unit at `out`, which has room for `room`
// characters, as long as they are at most `widest_allowed` and fit; `widest` is the widest one
// written that is not ASCII.
template <class Unit>
Decoded decode(std::string_view text, Unit* out, std::size_t room, std::uint32_t widest_allowed);

// Each width's kernels use the widest SIMD the processor runs (transcode.cpp).
template <>
Encoded encode(const std::uint8_t*, std::size_t, char*, std::size_t);
template <>
Encoded encode(const std::uint16_t*, std::size_t, char*, std::size_t);
template <>
Encoded encode(const std::uint32_t*, std::size_t, char*, std::size_t);
template <>
Decoded decode(std::string_view, std::uint8_t*, std::size_t, std::uint32_t);
template <>
Decoded decode(std::string_view, std::uint16_t*, std::size_t, std::uint32_t);
template <>
Decoded decode(std::string_view, std::uint32_t*, std::size_t, std::uint32_t);
extern template bool has_surrogate(const std::uint16_t*, std::size_t);
extern template bool has_surrogate(const std::uint32_t*, std::size_t);

}  // namespace vesk::python::str::transcode
