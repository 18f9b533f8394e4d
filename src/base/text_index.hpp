// Texts numbered in the order they were first added, found through an open-addressing table: the
// lookups a batch makes once per fare (the image of an airport, the airport codes without image)
// cost a multiplicative hash of a few bytes and, nearly always, one probe, where a
// std::unordered_map of strings hashes with a general-purpose hash and follows node pointers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk::base {

// A hash of a short text (a code, an id): eight bytes at a time, each mixed in by a
// multiplication.
inline std::uint64_t short_text_hash(std::string_view text) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t hash = text.size() * multiplier;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        hash = std::rotl((hash ^ word) * multiplier, 29);
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        hash = std::rotl((hash ^ word) * multiplier, 29);
    }
    return hash ^ (hash >> 32);
}

class TextIndex {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The number of `key`, or npos.
    std::size_t find(std::string_view key) const {
        if (keys_.empty()) return npos;
        for (std::size_t at = short_text_hash(key) & (slots_.size() - 1);;
             at = (at + 1) & (slots_.size() - 1)) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0) return npos;
            if (keys_[slot - 1] == key) return slot - 1;
        }
    }

    // Adds `key`, whose bytes must outlive the index, unless it is there already: its number, and
    // whether it was added.
    std::pair<std::size_t, bool> insert(std::string_view key) {
        if (2 * (keys_.size() + 1) > slots_.size()) grow();
        for (std::size_t at = short_text_hash(key) & (slots_.size() - 1);;
             at = (at + 1) & (slots_.size() - 1)) {
            std::uint32_t& slot = slots_[at];
            if (slot == 0) {
                keys_.push_back(key);
                slot = static_cast<std::uint32_t>(keys_.size());
                return {keys_.size() - 1, true};
            }
            if (keys_[slot - 1] == key) return {slot - 1, false};
        }
    }

    std::size_t size() const noexcept { return keys_.size(); }
    std::string_view key(std::size_t number) const { return keys_[number]; }

private:
    // Slots hold a key's number plus one; 0 is free. Half of them at most are taken.
    void grow() {
        if (keys_.size() >= UINT32_MAX / 2) throw std::length_error("too many texts to index");
        slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), 0);
        for (std::size_t number = 0; number < keys_.size(); ++number) {
            std::size_t at = short_text_hash(keys_[number]) & (slots_.size() - 1);
            while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = static_cast<std::uint32_t>(number + 1);
        }
    }

    std::vector<std::uint32_t> slots_;
    std::vector<std::string_view> keys_;
};

}  // namespace vesk::base
