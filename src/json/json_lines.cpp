#include "json/json_lines.hpp"

namespace vesk::json {

JsonLines::Next JsonLines::next_line(std::string_view& line) {
    // Bytes from start_ on that are known to hold no line feed: not searched again after a slide.
    std::size_t searched = 0;
    while (true) {
        if (part_ == nullptr) {
            if (!next_part(part_)) return Next::Stopped;
            if (part_ == nullptr) return Next::End;
            window_ = part_->window();
            start_ = 0;
            searched = 0;
        }
        const std::size_t feed = window_.find('\n', start_ + searched);
        if (feed != std::string_view::npos) {
            line_ = window_.substr(start_, feed - start_);
            start_ = feed + 1;
            bytes_read_ += line_.size() + 1;
            break;
        }
        if (!part_->window_reaches_end()) {
            searched = window_.size() - start_;
            if (!part_->slide(start_)) return Next::Stopped;
            window_ = part_->window();
            start_ = 0;
            // A text that brings nothing more would have the line looked for again for ever.
            if (window_.size() <= searched && !part_->window_reaches_end()) return Next::Stopped;
            continue;
        }
        if (start_ < window_.size()) {  // the text's last line, without a line feed
            line_ = window_.substr(start_);
            start_ = window_.size();
            bytes_read_ += line_.size();
            break;
        }
        part_ = nullptr;
    }
    ++line_number_;
    line = line_;
    return Next::Line;
}

ReadError line_error(std::size_t line_number, ReadError error) {
    error.message.insert(0, "line " + std::to_string(line_number) + ": ");
    return error;
}

}  // namespace vesk::json
