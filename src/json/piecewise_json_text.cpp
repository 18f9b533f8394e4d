#include "json/piecewise_json_text.hpp"

#include <algorithm>

namespace vesk::json {

namespace {

// The bytes of `text` up to a UTF-8 sequence begun at its end but not complete there. A reader of
// bytes checks its strings for UTF-8 and would take a character cut by the end of a piece for
// bytes that are not UTF-8; the cut character comes whole in the next window.
std::size_t whole_characters(std::string_view text) {
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if (byte < 0x80) return size;  // ASCII: nothing begun
        if (byte < 0xC0) continue;     // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

bool PiecewiseJsonText::read_beyond(std::size_t size) {
    bool read = true;
    std::size_t whole = whole_characters(buffer_);
    while (!reaches_end_ && whole <= size) {
        const std::size_t before = buffer_.size();
        if (!read_piece(buffer_)) {
            read = false;
            break;
        }
        reaches_end_ = buffer_.size() == before;
        whole = whole_characters(buffer_);
    }
    // At the end, bytes that begin a character they do not finish are the text's last bytes.
    window_ = std::string_view(buffer_).substr(0, reaches_end_ ? buffer_.size() : whole);
    return read;
}

bool PiecewiseJsonText::slide(std::size_t offset) {
    const std::string_view passed = window_.substr(0, offset);
    const std::size_t last_feed = passed.rfind('\n');
    if (last_feed == std::string_view::npos) {
        window_start_.column += offset;
    } else {
        window_start_.line += static_cast<std::size_t>(std::ranges::count(passed, '\n'));
        window_start_.column = offset - (last_feed + 1);
    }
    const std::size_t kept = window_.size() - offset;
    bytes_before_window_ += offset;
    buffer_.erase(0, offset);
    return read_beyond(2 * kept);
}

TextPosition PiecewiseJsonText::position_of(std::size_t offset) const {
    const TextPosition inside = position_in(window_, offset);
    if (inside.line == 1) return {window_start_.line, window_start_.column + inside.column};
    return {window_start_.line + inside.line - 1, inside.column};
}

}  // namespace vesk::json
