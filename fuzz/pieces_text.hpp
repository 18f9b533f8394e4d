// A text handed over in pieces of pseudo-random sizes, as a readable gives it: pieces end anywhere,
// inside characters, values and lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/piecewise_json_text.hpp"

namespace vesk::fuzz {

class PiecesText final : public json::PiecewiseJsonText {
public:
    // Pieces of 1 to 1 + `seed` % 97 bytes, their sizes drawn from `seed`; `unchecked_utf8` as for
    // a text that came as bytes.
    PiecesText(std::string_view text, std::uint8_t seed, bool unchecked_utf8)
        : rest_(text), largest_(1 + seed % 97), state_(2U * seed + 1U) {
        unchecked_utf8_ = unchecked_utf8;
    }

protected:
    bool read_piece(std::string& buffer) override {
        state_ = state_ * 1103515245U + 12345U;
        const std::size_t size = std::min<std::size_t>(rest_.size(), 1 + (state_ >> 16) % largest_);
        buffer.append(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }

private:
    std::string_view rest_;
    std::uint32_t largest_;
    std::uint32_t state_;
};

}  // namespace vesk::fuzz
