#include "json/piecewise_json_text.hpp"

#include <algorithm>

namespace vesk::json {

bool PiecewiseJsonText::read_beyond(std::size_t size) {
    bool read = true;
    while (!reaches_end_ && buffer_.size() <= size) {
        const std::size_t before = buffer_.size();
        if (!read_piece(buffer_)) {
            read = false;
            break;
        }
        reaches_end_ = buffer_.size() == before;
    }
    window_ = buffer_;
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
    bytes_before_window_ += offset;
    buffer_.erase(0, offset);
    const std::size_t kept = buffer_.size();
    return read_beyond(2 * kept);
}

TextPosition PiecewiseJsonText::position_of(std::size_t offset) const {
    const TextPosition inside = position_in(window_, offset);
    if (inside.line == 1) return {window_start_.line, window_start_.column + inside.column};
    return {window_start_.line + inside.line - 1, inside.column};
}

}  // namespace vesk::json
