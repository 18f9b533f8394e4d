// A JSON text read forward in pieces, from a source that cannot go back or be held whole (a pipe, a
// decompressor, standard input): the pieces are copied into a buffer of the text's own that holds
// the window. Sliding drops what the reader has passed and reads pieces until the window holds at
// least as much again as it kept, so memory follows the largest value the reader needs at once
// and the piece size, never the length of the text. Pieces may end anywhere; windows end between
// characters, as the reader of a text that came as bytes needs them to.
#pragma once

#include <cstddef>
#include <string>

#include "json/json_text.hpp"

namespace vesk::json {

class PiecewiseJsonText : public JsonText {
public:
    // Pieces are bytes, which may not be UTF-8: the reader checks its strings.
    PiecewiseJsonText() {
        reaches_end_ = false;
        unchecked_utf8_ = true;
    }

    // Reads the first piece. False when the source failed; it keeps the reason.
    [[nodiscard]] bool start() { return read_beyond(0); }

    bool slide(std::size_t offset) override;

    // Lines and columns of the whole text, counted in the bytes that slid out of the window.
    TextPosition position_of(std::size_t offset) const override;

    // What the text still holds: its window. The bytes before it are gone.
    std::string whole_text() const override { return std::string(window_); }

    // The bytes of the text that the window starts after.
    std::size_t bytes_before_window() const noexcept { return bytes_before_window_; }

protected:
    // Appends the next piece of the text to `buffer`; appending nothing ends the text. False when
    // the source failed, keeping the reason.
    [[nodiscard]] virtual bool read_piece(std::string& buffer) = 0;

private:
    // Reads pieces until the window holds more than `size` bytes or the text ends.
    bool read_beyond(std::size_t size);

    std::string buffer_;  // the window, then the start of a character it does not finish
    std::size_t bytes_before_window_ = 0;
    TextPosition window_start_{1, 0};  // the position of the window's first byte
};

}  // namespace vesk::json
