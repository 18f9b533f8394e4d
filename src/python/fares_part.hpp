// One text of a streamed feed's fares, as the caller gave it: a str, a bytes-like object or a
// binary readable. Its JsonText is made only when the reading comes to it and dropped when the
// reading is done with it, so that of many parts only the one being read holds a window.
#pragma once

#include <Python.h>

#include <cstddef>
#include <optional>
#include <variant>

#include "json/json_text.hpp"
#include "python/held_buffer.hpp"
#include "python/in_place_json_text.hpp"
#include "python/owned_ref.hpp"
#include "python/progress_report.hpp"
#include "python/readable_json_text.hpp"
#include "python/str/str_json_text.hpp"

namespace vesk::python {

class FaresPart {
public:
    FaresPart() = default;
    FaresPart(const FaresPart&) = delete;
    FaresPart& operator=(const FaresPart&) = delete;

    // Takes a str, a bytes-like object (its buffer held until the part is destroyed) or an object
    // with a callable `read`. False for anything else with no exception set, or with the
    // exception raised when a bytes-like object's buffer cannot be had.
    [[nodiscard]] bool accept(PyObject* value);

    // Makes the part's text: a str is converted a window at a time (UnicodeEncodeError for a lone
    // surrogate in the first), a readable is read for its first piece. False with the exception
    // set.
    [[nodiscard]] bool open();
    // Drops the text and its window; the part may not be read again.
    void close() noexcept { text_.emplace<std::monostate>(); }
    // The text of an open part.
    json::JsonText& text();

    // Whether Python code could change the part while it is read: only a writable buffer can (a
    // readable's pieces are copied as they come).
    bool is_immutable() const noexcept { return kind_ != Kind::Buffer || buffer_.read_only(); }
    // The bytes of its UTF-8, counted once for a str of wide characters; unknown for a readable.
    std::optional<std::size_t> utf8_size() const;
    // The bytes of an open part that has been read whole.
    std::size_t bytes_read() const;

    // Progress of the open part, for a fare list read as one JSON array.
    void report_progress_to(ProgressReport* progress);

    // Whether what is left of the part can be had at all: false, with its UnicodeEncodeError set,
    // for a str holding a lone surrogate beyond what was read of it.
    [[nodiscard]] bool rest_is_convertible();

private:
    enum class Kind { Str, Buffer, Readable };

    Kind kind_ = Kind::Str;
    OwnedRef object_;  // the str, or the readable's read method
    HeldBuffer buffer_;
    mutable std::optional<std::size_t> counted_utf8_size_;  // of a str of wide characters
    std::variant<std::monostate, InPlaceJsonText, str::StrJsonText, ReadableJsonText> text_;
};

}  // namespace vesk::python
