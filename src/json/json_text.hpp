// The JSON text of one read, as the reader takes it in: a window of UTF-8 bytes onto the text.
//
// A text held whole in memory is one window that reaches its end. A text that must be converted
// first (a Python str of wide characters) is converted a window at a time as the reader goes, so
// that no converted copy of the whole text is ever made: the list reads slide the window forward
// between two elements, when no view into it is left (see json_reader.hpp), and JSON Lines between
// two lines (json_lines.hpp). A text that comes in pieces is held a window at a time in the same
// way (piecewise_json_text.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk::json {

// Where a byte lies in the text: line from 1, column in UTF-8 bytes from the line's start.
struct TextPosition {
    std::size_t line;
    std::size_t column;
};

// The position of `offset` within `text`, counted from the start of `text`.
TextPosition position_in(std::string_view text, std::size_t offset);

class JsonText {
public:
    virtual ~JsonText() = default;

    // The text's bytes in the window: whole characters, valid UTF-8 unless the text came as bytes.
    std::string_view window() const noexcept { return window_; }
    // Whether the window reaches the end of the text.
    bool window_reaches_end() const noexcept { return reaches_end_; }
    // Whether the bytes of its strings must be checked for UTF-8: a text that came as bytes; text
    // converted from a str is UTF-8.
    bool unchecked_utf8() const noexcept { return unchecked_utf8_; }

    // Moves the window to start at `offset` of the current window and fills it with more of the
    // text, at least as much again as it held from `offset` on. Only called while the window does
    // not reach the end. False when no more text can be had; the text keeps the reason.
    [[nodiscard]] virtual bool slide(std::size_t offset) = 0;

    // Called by a list read after each element, with the window offset the read has reached.
    // False stops the read; the text keeps the reason.
    [[nodiscard]] virtual bool passed(std::size_t /*offset*/) { return true; }

    // Called when a read fails, before the failure is reported: whether the text beyond the window
    // could be had at all. A str holding a lone surrogate cannot be converted, and that failure
    // must win over any reading error. False keeps the reason.
    [[nodiscard]] virtual bool rest_is_convertible() { return true; }

    // The position of a window offset in the whole text.
    virtual TextPosition position_of(std::size_t offset) const {
        return position_in(window_, offset);
    }

    // The whole text as UTF-8, for the log of a failed read.
    virtual std::string whole_text() const { return std::string(window_); }

protected:
    std::string_view window_;
    bool reaches_end_ = true;
    bool unchecked_utf8_ = false;
};

// A text held whole in memory; `unchecked_utf8` for bytes that may not be UTF-8.
class WholeJsonText : public JsonText {
public:
    explicit WholeJsonText(std::string_view text, bool unchecked_utf8 = false) {
        window_ = text;
        unchecked_utf8_ = unchecked_utf8;
    }

    bool slide(std::size_t) override { return false; }
};

}  // namespace vesk::json
