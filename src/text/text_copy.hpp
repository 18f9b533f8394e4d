// Copies of the short texts that items are made of (codes, names, dates, links): most are under 32
// bytes, where a call to memcpy costs more than the copy itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace vesk::text {

// copy_text for more than 32 bytes: 16 at a time, the last 16 overlapping the ones before.
inline void copy_long_text(char* to, const char* from, std::size_t size, std::uint64_t& seen) {
    std::uint64_t gathered = 0;
    const auto copy_16 = [&](std::size_t at) {
        std::uint64_t words[2];
        std::memcpy(words, from + at, 16);
        std::memcpy(to + at, words, 16);
        gathered |= words[0] | words[1];
    };
    for (std::size_t at = 0; at + 16 < size; at += 16) copy_16(at);
    copy_16(size - 16);
    seen |= gathered;
}

// Copies `size` bytes from `from` to `to` (which do not overlap); the end of the copy. Ors the
// bytes copied into `seen`, whose high bit then tells whether any of them was not ASCII.
[[gnu::always_inline]] inline char* copy_text(char* to, const char* from, std::size_t size,
                                              std::uint64_t& seen) {
    // Two fixed-size copies that overlap in the middle cover every size of a range.
    const auto copy_two = [&]<std::size_t Half>() {
        std::uint64_t head[Half / 8 + (Half < 8)] = {};
        std::uint64_t tail[Half / 8 + (Half < 8)] = {};
        std::memcpy(head, from, Half);
        std::memcpy(tail, from + size - Half, Half);
        std::memcpy(to, head, Half);
        std::memcpy(to + size - Half, tail, Half);
        for (std::size_t i = 0; i < std::size(head); ++i) seen |= head[i] | tail[i];
    };
    if (size >= 16) {
        if (size <= 32) {
            copy_two.template operator()<16>();
        } else {
            copy_long_text(to, from, size, seen);
        }
    } else if (size >= 8) {
        copy_two.template operator()<8>();
    } else if (size >= 4) {
        copy_two.template operator()<4>();
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
        seen |= static_cast<unsigned char>(from[0] | from[size / 2] | from[size - 1]);
    }
    return to + size;
}

// Whether bytes ored into `seen` by copy_text were all ASCII.
inline bool only_ascii(std::uint64_t seen) { return (seen & 0x8080808080808080ULL) == 0; }

[[gnu::always_inline]] inline char* copy_text(char* to, const char* from, std::size_t size) {
    std::uint64_t ignored = 0;
    return copy_text(to, from, size, ignored);
}

// Sets `target` to `text`, keeping its capacity.
inline void assign_text(std::string& target, std::string_view text) {
    const char* const begin = target.data();
    if (std::less_equal<>{}(begin, text.data()) &&
        std::less<>{}(text.data(), begin + target.capacity())) {
        target.assign(text);  // a part of itself
        return;
    }
    target.resize_and_overwrite(text.size(), [text](char* out, std::size_t) {
        copy_text(out, text.data(), text.size());
        return text.size();
    });
}

// Appends `text` to `target`.
inline void append_text(std::string& target, std::string_view text) {
    const std::size_t start = target.size();
    target.resize_and_overwrite(start + text.size(), [&](char* out, std::size_t) {
        copy_text(out + start, text.data(), text.size());
        return start + text.size();
    });
}

}  // namespace vesk::text
