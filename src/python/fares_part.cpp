/*
 * Holds one part of a streamed feed's input, which can be a str, a buffer or an object with a read
 * method. accept sorts the value into a kind and keeps what that kind needs. open, called later,
 * builds the matching JsonText in text_, and the text, progress and conversion methods then work
 * on whichever alternative text_ holds. Until open runs, text_ is empty.
 */
#include "python/fares_part.hpp"

#include <stdexcept>
#include <string_view>
#include <type_traits>

namespace vesk::python {

bool FaresPart::accept(PyObject* value) {
    if (PyUnicode_Check(value)) {
        kind_ = Kind::Str;
        // The str is kept in object_ and turned into text only when the part is opened.
        object_ = OwnedRef::borrow(value);
        return true;
    }
    if (PyObject_CheckBuffer(value)) {
        kind_ = Kind::Buffer;
        // Held from now on, so that no Python code run during the call can resize or close it.
        return buffer_.hold(value);
    }
    // For a readable, the part keeps its read method rather than the object itself.
    object_ = OwnedRef::steal(PyObject_GetAttrString(value, "read"));
    if (object_ && PyCallable_Check(object_.get())) {
        kind_ = Kind::Readable;
        return true;
    }
    object_ = {};
    PyErr_Clear();
    return false;
}

bool FaresPart::open() {
    switch (kind_) {
        case Kind::Str: {
            PyObject* str = object_.get();
            if (PyUnicode_IS_ASCII(str)) {
                text_.emplace<InPlaceJsonText>(
                    std::string_view(static_cast<const char*>(PyUnicode_DATA(str)),
                                     static_cast<std::size_t>(PyUnicode_GET_LENGTH(str))),
                    false);
                return true;
            }
            // A non-ASCII str is converted window by window, and start can fail on the first
            // window.
            return text_.emplace<str::StrJsonText>(str).start();
        }
        case Kind::Buffer: text_.emplace<InPlaceJsonText>(buffer_.text(), true); return true;
        case Kind::Readable: return text_.emplace<ReadableJsonText>(object_.get()).start();
    }
    return false;
}

json::JsonText& FaresPart::text() {
    return std::visit(
        [](auto& text) -> json::JsonText& {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(text)>, std::monostate>) {
                // Reading a part before open is a program error, so it is reported as a C++
                // exception rather than a Python one.
                throw std::logic_error("a fares part was read before it was opened");
            } else {
                return text;
            }
        },
        text_);
}

std::optional<std::size_t> FaresPart::utf8_size() const {
    switch (kind_) {
        case Kind::Str: {
            PyObject* str = object_.get();
            if (PyUnicode_IS_ASCII(str)) return static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
            // Counting the UTF-8 size of a non-ASCII str walks the whole str, so the result is
            // cached; a readable's size is unknown until it is read.
            if (!counted_utf8_size_) counted_utf8_size_ = str::StrJsonText(str).utf8_size();
            return counted_utf8_size_;
        }
        case Kind::Buffer: return buffer_.text().size();
        case Kind::Readable: return std::nullopt;
    }
    return std::nullopt;
}

std::size_t FaresPart::bytes_read() const {
    if (const auto* readable = std::get_if<ReadableJsonText>(&text_)) return readable->bytes_read();
    return *utf8_size();
}

void FaresPart::report_progress_to(ProgressReport* progress) {
    std::visit(
        [progress](auto& text) {
            if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(text)>, std::monostate>) {
                text.report_progress_to(progress);
            }
        },
        text_);
}

bool FaresPart::rest_is_convertible() {
    if (kind_ != Kind::Str) return true;
    if (auto* text = std::get_if<str::StrJsonText>(&text_)) return text->rest_is_convertible();
    // An opened ASCII str is viewed in place and can hold no lone surrogate.
    if (!std::holds_alternative<std::monostate>(text_)) return true;  // an ASCII str, in place
    // The part is not opened yet, so a temporary StrJsonText checks the whole str.
    return str::StrJsonText(object_.get()).rest_is_convertible();
}

}  // namespace vesk::python
