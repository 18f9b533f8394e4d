// The JSON text of a str whose characters are not all ASCII, converted to UTF-8 a window at a
// time as the reader goes (see json/json_text.hpp): a fare list of any size is read without a
// converted copy of it. An ASCII str is its own UTF-8 and is read whole, in place.
#pragma once

#include <Python.h>

#include <cstddef>
#include <memory>
#include <string>

#include "json/json_text.hpp"
#include "python/progress_report.hpp"

namespace vesk::python::str {

class StrJsonText final : public json::JsonText {
public:
    // `str` is borrowed: the caller's argument outlives the read.
    explicit StrJsonText(PyObject* str);

    // Converts the first window. False with Python's own UnicodeEncodeError set when it holds a
    // lone surrogate.
    [[nodiscard]] bool start();

    bool slide(std::size_t offset) override;
    bool passed(std::size_t offset) override {
        return progress_ == nullptr || progress_->reached(bytes_before_window_ + offset);
    }
    bool rest_is_convertible() override;
    json::TextPosition position_of(std::size_t offset) const override;
    std::string whole_text() const override;

    // The UTF-8 bytes of the whole text, counted (read only for progress reports).
    std::size_t utf8_size() const;

    void report_progress_to(ProgressReport* progress) { progress_ = progress; }

private:
    // Converts characters after the window's end until the buffer is full or the text ends.
    bool fill();
    bool raise_encode_error() const;

    PyObject* str_;
    int kind_;
    const void* characters_;
    std::size_t length_;         // characters of the str
    std::size_t converted_ = 0;  // characters converted so far: the window ends with them
    std::size_t bytes_before_window_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t filled_ = 0;
    ProgressReport* progress_ = nullptr;
};

}  // namespace vesk::python::str
