// Converting bound argument values to the types the feed operations take.
//
// Each conversion returns false with a Python exception set when the value is not acceptable.
// A TypeError of exactly that type is raised again with the parameter named in front
// ("argument 'feed_title': 'bytes' object cannot be converted to 'str'"), keeping the cause of
// the one it replaces; every other exception (UnicodeEncodeError, OverflowError, ...) passes
// through unchanged.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_map.hpp"
#include "json/json_text.hpp"
#include "python/in_place_json_text.hpp"
#include "python/owned_ref.hpp"
#include "python/str/str_json_text.hpp"

namespace vesk::python {

// A text argument of a feed operation: the UTF-8 of a str, which converts to the
// std::string_view the operations take. An ASCII str is viewed in place (str objects are
// immutable and the caller's arguments outlive the call); any other is encoded into the
// argument's own storage, released with it (see str_utf8.hpp). Never copied or moved, so the view
// into that storage stays valid.
class TextArgument {
public:
    TextArgument() = default;
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;

    operator std::string_view() const noexcept { return text_; }

    // The widest character the str's width holds (0x7F, 0xFF, 0xFFFF or 0x10FFFF).
    Py_UCS4 widest() const noexcept { return widest_; }

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value, TextArgument& text);

    std::string_view text_;
    std::string storage_;
    Py_UCS4 widest_ = 0;
};

// The fare list of a batch method: the JSON text of a str, read in place when the str is ASCII
// and converted a window at a time as it is read otherwise (see str_json_text.hpp).
class FareListArgument {
public:
    FareListArgument() = default;
    FareListArgument(const FareListArgument&) = delete;
    FareListArgument& operator=(const FareListArgument&) = delete;

    json::JsonText& text() noexcept {
        return windowed_ ? static_cast<json::JsonText&>(*windowed_) : *in_place_;
    }

    // The widest character the str's width holds, and its length in characters.
    Py_UCS4 widest() const noexcept { return widest_; }
    std::size_t length() const noexcept { return length_; }

    // After a later argument failed to convert: a str that cannot be converted at all (it holds
    // a lone surrogate further on) came first, so its UnicodeEncodeError replaces the exception.
    void prefer_own_conversion_error();

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value,
                                 FareListArgument& fares);

    std::optional<InPlaceJsonText> in_place_;
    std::optional<str::StrJsonText> windowed_;
    Py_UCS4 widest_ = 0;
    std::size_t length_ = 0;
};

// The binary writable of a streamed feed: its `write` method.
class WritableArgument {
public:
    PyObject* write() const noexcept { return write_.get(); }

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value,
                                 WritableArgument& out);
    OwnedRef write_;
};

// An optional callable: null for None.
class CallableArgument {
public:
    PyObject* callable() const noexcept { return callable_; }

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value,
                                 CallableArgument& progress);
    PyObject* callable_ = nullptr;
};

// A str (or subclass).
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    TextArgument& text);

// A str (or subclass) holding the JSON text of a fare list.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    FareListArgument& fares);

// Anything with a callable `write` attribute.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    WritableArgument& out);

// None or a callable.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    CallableArgument& callable);

// A dict (or subclass) of str to str, copied pair by pair in iteration order; a later key with
// the same text replaces an earlier one. Copied because Python code that runs during the call
// (logging handlers) may change the dict.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    base::TextMap& map);

// Any object, by its truth value (a keyword-only flag); an omitted flag (null) leaves `flag` as it
// is.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value, bool& flag);

// Any object that the integer protocol accepts (int, bool, objects with __index__), from 0 to
// 255. Outside the signed 64-bit range Python's own OverflowError is raised.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    std::uint8_t& number);

}  // namespace vesk::python
