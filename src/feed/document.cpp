#include "feed/document.hpp"

namespace vesk::feed {

namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool Document::hand_on(bool everything) {
    if (sink_ == nullptr) return true;
    std::string_view rest = text_;
    while (rest.size() >= chunk_ || (everything && !rest.empty())) {
        std::size_t size = rest.size();
        if (size > chunk_) {
            // Back to the start of the character that the chunk's end would cut.
            size = chunk_;
            while (size > 0 && is_continuation_byte(rest[size])) --size;
            if (size == 0) size = chunk_;  // not UTF-8: the sink gets the bytes as they are
        }
        if (!sink_->take(rest.substr(0, size))) return false;
        rest.remove_prefix(size);
    }
    // What is left, less than a chunk, opens the next one.
    text_.erase(0, text_.size() - rest.size());
    return true;
}

}  // namespace vesk::feed
