/*
 * Converts a borrowed str to UTF-8 a window at a time: start allocates the first buffer and fills
 * it, fill encodes on from `converted_` until the buffer has no room for one more worst-case
 * character or the str ends, and slide drops the bytes the reader is done with and fills again.
 * `bytes_before_window_` turns an offset in the window into a byte offset in the whole text, for
 * progress and positions. A lone surrogate stops the conversion, and the error is raised by
 * Python's encoder.
 */
#include "python/str/str_json_text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "python/released_gil.hpp"
#include "python/str/transcode.hpp"

namespace vesk::python::str {

namespace {

// Large enough that sliding costs nothing next to reading, small enough to stay in the cache.
constexpr std::size_t window_size = 256 * 1024;

// Calls `action` with the characters of a str as an array of their width.
template <class Action>
auto with_characters(int kind, const void* characters, Action&& action) {
    switch (kind) {
        case PyUnicode_1BYTE_KIND: return action(static_cast<const std::uint8_t*>(characters));
        case PyUnicode_2BYTE_KIND: return action(static_cast<const std::uint16_t*>(characters));
        // The 4-byte kind, the only one left after the first two cases.
        default: return action(static_cast<const std::uint32_t*>(characters));
    }
}

// Bytes UTF-8 takes for a code point: for example U+00E9 takes 2 and U+20AC takes 3.
std::size_t utf8_length(Py_UCS4 c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

}  // namespace

StrJsonText::StrJsonText(PyObject* str)
    : str_(str),
      kind_(PyUnicode_KIND(str)),
      characters_(PyUnicode_DATA(str)),
      length_(static_cast<std::size_t>(PyUnicode_GET_LENGTH(str))) {
    // Set in the body rather than the initializer list, since it is not a member declared by this
    // class.
    reaches_end_ = false;
}

bool StrJsonText::start() {
    capacity_ = window_size;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    return fill();
}

bool StrJsonText::fill() {
    const bool converted = with_characters(kind_, characters_, [&](const auto* characters) {
        using Unit = std::remove_cvref_t<decltype(*characters)>;
        // Encoding goes on only while the worst case for this width still fits, so each call
        // writes at least one character: a 2-byte str stops once fewer than 3 bytes are left.
        while (converted_ < length_ && capacity_ - filled_ >= transcode::max_utf8_length<Unit>) {
            const transcode::Encoded encoded =
                transcode::encode(characters + converted_, length_ - converted_,
                                  buffer_.get() + filled_, capacity_ - filled_);
            converted_ += encoded.units;
            filled_ += encoded.bytes;
            // The bytes before the surrogate stay in the buffer and are still published as the
            // window below.
            if (encoded.surrogate) return false;
        }
        return true;
    });
    window_ = {buffer_.get(), filled_};
    // The window reaches the end only once every character has been converted.
    reaches_end_ = converted_ == length_;
    return converted || raise_encode_error();
}

bool StrJsonText::slide(std::size_t offset) {
    const std::size_t kept = filled_ - offset;
    bytes_before_window_ += offset;
    // The window must hold at least twice what it keeps, so that a read that needs more than
    // the window held gets it.
    if (2 * kept > capacity_) {
        // With 256 KiB capacity, all of it filled, and offset 100 KiB, 156 KiB is kept; twice that
        // is more than 256 KiB, so the buffer grows to max(312, 512) = 512 KiB.
        const std::size_t capacity = std::max(2 * kept, 2 * capacity_);
        auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(buffer.get(), buffer_.get() + offset, kept);
        buffer_ = std::move(buffer);
        capacity_ = capacity;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + offset, kept);
    }
    filled_ = kept;
    return fill();
}

bool StrJsonText::rest_is_convertible() {
    // A 1-byte str holds nothing above U+00FF, so it can hold no surrogate.
    if (kind_ == PyUnicode_1BYTE_KIND) return true;
    const bool surrogate = with_characters(kind_, characters_, [&](const auto* characters) {
        if constexpr (sizeof(*characters) == 1) {
            return false;
        } else {
            // Only the characters not yet converted are checked.
            return transcode::has_surrogate(characters + converted_, length_ - converted_);
        }
    });
    return !surrogate || raise_encode_error();
}

bool StrJsonText::raise_encode_error() const {
    // The Python calls below are made with the GIL held.
    const HeldGil held;
    // Python's own encoder raises the error callers expect for a lone surrogate.
    PyObject* encoded = PyUnicode_AsUTF8String(str_);
    if (encoded == nullptr) return false;
    Py_DECREF(encoded);
    // Reached only if the encoder accepted the str, which means it held no lone surrogate after
    // all.
    PyErr_SetString(PyExc_SystemError, "a str said to hold a lone surrogate was encoded");
    return false;
}

json::TextPosition StrJsonText::position_of(std::size_t offset) const {
    // Rescans from the str's first character on every call, so its cost grows with the offset.
    const std::size_t target = bytes_before_window_ + offset;
    std::size_t bytes = 0;
    json::TextPosition position{1, 0};
    for (std::size_t i = 0; i < length_ && bytes < target; ++i) {
        const Py_UCS4 c = PyUnicode_READ(kind_, characters_, static_cast<Py_ssize_t>(i));
        // A position may fall inside a character: its bytes count up to there.
        const std::size_t length = std::min(utf8_length(c), target - bytes);
        bytes += length;
        if (c == '\n') {
            ++position.line;
            position.column = 0;
        } else {
            position.column += length;
        }
    }
    return position;
}

std::size_t StrJsonText::utf8_size() const {
    return with_characters(kind_, characters_, [&](const auto* characters) {
        std::size_t size = 0;
        for (std::size_t i = 0; i < length_; ++i) size += utf8_length(characters[i]);
        return size;
    });
}

std::string StrJsonText::whole_text() const {
    std::string text;
    with_characters(kind_, characters_, [&](const auto* characters) {
        using Unit = std::remove_cvref_t<decltype(*characters)>;
        // Sized for the worst case, then cut to the bytes written.
        text.resize_and_overwrite(
            length_ * transcode::max_utf8_length<Unit>, [&](char* out, std::size_t room) {
                return transcode::encode(characters, length_, out, room).bytes;
            });
    });
    return text;
}

}  // namespace vesk::python::str
