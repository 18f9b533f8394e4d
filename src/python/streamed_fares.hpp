// The fares of a streamed feed: what `fare_objects_list` may be, in the form `input_format` names.
//
// As one JSON array ("json"), a str, a bytes-like object holding UTF-8 (read in place) or a binary
// readable (read in pieces as the reader goes). As JSON Lines ("jsonl"), any of these, or a list
// or tuple of them read one after another as one input.
#pragma once

#include <Python.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "feed/json_input.hpp"
#include "python/fares_lines.hpp"
#include "python/fares_part.hpp"
#include "python/progress_report.hpp"

namespace vesk::python {

enum class InputFormat { Json, JsonLines };

class StreamedFaresArgument {
public:
    explicit StreamedFaresArgument(InputFormat format) : format_(format) {}
    StreamedFaresArgument(const StreamedFaresArgument&) = delete;
    StreamedFaresArgument& operator=(const StreamedFaresArgument&) = delete;

    // Whether no Python code can change the fares while they are read: no part is a writable
    // buffer (a bytearray, say).
    bool is_immutable() const noexcept;
    // The bytes of their UTF-8, counted for a str of wide characters; unknown when a part is a
    // readable.
    std::optional<std::size_t> utf8_size() const;
    void report_progress_to(ProgressReport* progress);

    // Makes the text of a fare list read as one array (JSON Lines make each part's text when they
    // come to it). False with the exception set: a lone surrogate in a str's first window, or
    // what the first read of a readable raised.
    [[nodiscard]] bool open();
    // The input the batch reads, once open.
    feed::JsonInput json_input();
    // The bytes read, once the whole input has been (known up front, but for readables).
    std::size_t bytes_read() const;

    // After a later argument failed to convert: a str that cannot be converted at all (it holds a
    // lone surrogate) came first, so its UnicodeEncodeError replaces the exception.
    void prefer_own_conversion_error();

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value,
                                 StreamedFaresArgument& fares);

    InputFormat format_;
    std::vector<std::unique_ptr<FaresPart>> parts_;  // one, unless JSON Lines came in a sequence
    std::optional<FaresLines> lines_;
    ProgressReport* progress_ = nullptr;  // of a fare list read as one array, once open
};

// "json" or "jsonl"; ValueError naming both for any other value. An omitted argument (null)
// leaves `format` as it is.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    InputFormat& format);

// The fares in the argument's format; TypeError for a value of another type.
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value,
                                    StreamedFaresArgument& fares);

}  // namespace vesk::python
