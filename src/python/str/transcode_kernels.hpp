// The transcoding kernels, written once for every block width: a `Blocks` policy says how many
// characters a block holds and how to move the ASCII start of one block at a time. Each
// transcode_<set>.cpp instantiates the kernels for one instruction set; transcode.cpp chooses the
// widest set the processor runs, once per process. The sets are reachable one by one as well, so
// that the tests run each of them on any processor that can.
//
//   struct Blocks {
//       static constexpr std::size_t size;
//       // Stores the block at `units` as bytes at `out`; the number of ASCII characters it starts
//       // with (all of them: `size`), up to which the stored bytes are right.
//       static std::size_t put_ascii(const Unit* units, char* out);
//       // Stores the block of bytes at `bytes` as characters at `out`; likewise.
//       static std::size_t put_ascii(const char* bytes, Unit* out);
//   };
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "python/str/transcode.hpp"
#include "text/utf8.hpp"

namespace vesk::python::str::transcode::kernels {

inline bool is_surrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Writes a character that is neither ASCII nor a surrogate.
inline char* put_non_ascii(char* out, std::uint32_t c) {
    const auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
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
    put(0x80 | (c & 0x3F));
    return out;
}

template <class Blocks, class Unit>
Encoded encode(const Unit* units, std::size_t count, char* out, std::size_t room) {
    constexpr std::size_t widest = max_utf8_length<Unit>;
    std::size_t i = 0;
    std::size_t written = 0;
    while (i < count) {
        if (count - i >= Blocks::size && room - written >= Blocks::size) {
            const std::size_t ascii = Blocks::put_ascii(units + i, out + written);
            i += ascii;
            written += ascii;
            if (ascii == Blocks::size) continue;
        }
        // The character that ended the ASCII run, or one of the last few.
        if (room - written < widest) break;
        const std::uint32_t c = units[i];
        if (c < 0x80) {
            out[written++] = static_cast<char>(c);
        } else if (is_surrogate(c)) {
            return {i, written, true};
        } else {
            written = static_cast<std::size_t>(put_non_ascii(out + written, c) - out);
        }
        ++i;
    }
    return {i, written, false};
}

template <class Blocks, class Unit>
Decoded decode(std::string_view text, Unit* out, std::size_t room, std::uint32_t widest_allowed) {
    Decoded result{0, 0, 0, Decoded::Stop::End};
    std::size_t& i = result.bytes;
    std::size_t& written = result.units;
    while (i < text.size()) {
        if (text.size() - i >= Blocks::size && room - written >= Blocks::size) {
            const std::size_t ascii = Blocks::put_ascii(text.data() + i, out + written);
            i += ascii;
            written += ascii;
            if (ascii == Blocks::size) continue;
        }
        if (written == room) {
            result.stop = Decoded::Stop::NoRoom;
            return result;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out[written++] = byte;
            ++i;
            continue;
        }
        const text::utf8::Sequence sequence = text::utf8::decode(text.substr(i));
        if (!sequence.valid) {
            result.stop = Decoded::Stop::Invalid;
            return result;
        }
        if (sequence.code_point > widest_allowed) {
            result.stop = Decoded::Stop::TooWide;
            return result;
        }
        out[written++] = static_cast<Unit>(sequence.code_point);
        result.widest = std::max<std::uint32_t>(result.widest, sequence.code_point);
        i += sequence.length;
    }
    return result;
}

// The kernels of one instruction set, for the three widths.
struct KernelSet {
    Encoded (*encode1)(const std::uint8_t*, std::size_t, char*, std::size_t);
    Encoded (*encode2)(const std::uint16_t*, std::size_t, char*, std::size_t);
    Encoded (*encode4)(const std::uint32_t*, std::size_t, char*, std::size_t);
    Decoded (*decode1)(std::string_view, std::uint8_t*, std::size_t, std::uint32_t);
    Decoded (*decode2)(std::string_view, std::uint16_t*, std::size_t, std::uint32_t);
    Decoded (*decode4)(std::string_view, std::uint32_t*, std::size_t, std::uint32_t);
};

template <class Blocks>
constexpr KernelSet kernel_set() {
    return {encode<Blocks, std::uint8_t>,  encode<Blocks, std::uint16_t>,
            encode<Blocks, std::uint32_t>, decode<Blocks, std::uint8_t>,
            decode<Blocks, std::uint16_t>, decode<Blocks, std::uint32_t>};
}

// One character a block, on every architecture (transcode_scalar.cpp).
const KernelSet& scalar_kernels();
// 16 characters a block, with the SSE2 of every x86-64 (transcode_sse2.cpp); null in builds for
// other architectures.
const KernelSet* sse2_kernels();
// 32 characters a block (transcode_avx2.cpp); null in builds for other architectures than x86-64,
// and where the processor lacks AVX2.
const KernelSet* avx2_kernels();

}  // namespace vesk::python::str::transcode::kernels
