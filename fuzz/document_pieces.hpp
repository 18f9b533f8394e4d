// A document handed to a DocumentCheck in pieces cut where the input says, as a readable or a
// stream of chunks hands it over: anywhere, inside a tag or a character too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xml/document_check.hpp"

namespace vesk::fuzz {

// Pieces of alternately 1 + first and 1 + second bytes.
struct PieceSizes {
    std::uint8_t first;
    std::uint8_t second;
};

// Takes `document` piece by piece and finishes; whether the reader accepted it.
inline bool check_in_pieces(xml::DocumentCheck& reader, std::string_view document,
                            PieceSizes sizes) {
    bool first = true;
    while (!document.empty()) {
        const std::size_t size =
            std::min<std::size_t>(document.size(), 1 + (first ? sizes.first : sizes.second));
        if (!reader.take(document.substr(0, size))) return false;
        document.remove_prefix(size);
        first = !first;
    }
    return reader.finish();
}

}  // namespace vesk::fuzz
