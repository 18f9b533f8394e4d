// JSON Lines: one value a line, the form in which logs and data lakes hold records. A line ends at
// "\n" (a "\r" before it is white space to the reader); lines that are empty or hold only white
// space are skipped but counted. The input may come in several texts read one after another (the
// partitions of a data set): a text that does not end with a line feed ends its last line all the
// same.
//
// Each line is read on its own, as the single-value read `read_one` reads a text, so a line gives
// exactly the value or the error that reading it alone gives; an error is prefixed with the line's
// number in the whole input ("line 12: missing field `tessaroId` at line 1 column 40").
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "json/json_errors.hpp"
#include "json/json_reader.hpp"
#include "json/json_text.hpp"

namespace vesk::json {

// The lines of a JSON Lines input, taken from its texts a window at a time: no line is copied, and
// a text read in pieces holds only about the current line at once.
class JsonLines {
public:
    enum class Next : std::uint8_t {
        Line,     // a line was given
        End,      // every text has been read
        Stopped,  // a text could not be had or read further; the source keeps the reason
    };

    JsonLines() = default;
    JsonLines(const JsonLines&) = delete;
    JsonLines& operator=(const JsonLines&) = delete;
    virtual ~JsonLines() = default;

    // The next line, blank or not, without its line feed: a view valid until the next call.
    Next next_line(std::string_view& line);

    // The number of the last line given, from 1, counting every line of every text before it.
    std::size_t line_number() const noexcept { return line_number_; }
    // The last line given, for the log of a line that cannot be read.
    std::string_view line() const noexcept { return line_; }
    // Whether the last line came as bytes, so that its strings must be checked for UTF-8.
    bool line_unchecked_utf8() const noexcept {
        return part_ != nullptr && part_->unchecked_utf8();
    }
    // The bytes of the input read so far: every line given, with its line feed.
    std::size_t bytes_read() const noexcept { return bytes_read_; }

    // Called after each value handed over, with the bytes read so far. False stops the read; the
    // source keeps the reason.
    [[nodiscard]] virtual bool passed(std::size_t /*bytes_read*/) { return true; }

    // Called when a line cannot be read, before the error is reported: whether the rest of the
    // input could be had at all (see JsonText::rest_is_convertible). False keeps the reason.
    [[nodiscard]] virtual bool rest_is_convertible() {
        return part_ == nullptr || part_->rest_is_convertible();
    }

protected:
    // Moves on to the next text of the input: true with `part` set to it, or to null when every
    // text has been read; false when it cannot be had, keeping the reason. The text before it is
    // no longer looked at.
    [[nodiscard]] virtual bool next_part(JsonText*& part) = 0;

private:
    JsonText* part_ = nullptr;
    std::string_view window_;  // the window of part_ the lines are cut from
    std::size_t start_ = 0;    // where the next line starts in the window
    std::string_view line_;
    std::size_t line_number_ = 0;
    std::size_t bytes_read_ = 0;
};

// Whether a line holds nothing but JSON white space (it holds no line feed).
inline bool is_blank_line(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The error of the line with number `line_number`: its own message after "line N: ".
ReadError line_error(std::size_t line_number, ReadError error);

// Reads each line of `lines` that is not blank as one T, handing it to `on_element` as soon as it
// is read; the views of a record stay valid only during its call, and `on_element` returns false
// to stop the read, which then fails with ErrorCategory::Stopped. Returns the number of values;
// on an error the values before it have been handed over.
template <class T, class OnElement>
std::expected<std::size_t, ReadError> read_each_line(JsonLines& lines, OnElement&& on_element) {
    const auto stopped = [] { return std::unexpected(ReadError{{}, ErrorCategory::Stopped}); };
    TextStore texts;
    T record{};
    std::size_t count = 0;
    std::string_view line;
    while (true) {
        switch (lines.next_line(line)) {
            case JsonLines::Next::Line: break;
            case JsonLines::Next::End: return count;
            case JsonLines::Next::Stopped: return stopped();
        }
        if (is_blank_line(line)) continue;
        WholeJsonText text(line, lines.line_unchecked_utf8());
        if (auto error = read_one_into(text, record, texts)) {
            if (!lines.rest_is_convertible()) return stopped();
            return std::unexpected(line_error(lines.line_number(), std::move(*error)));
        }
        if (!on_element(std::as_const(record))) return stopped();
        ++count;
        texts.clear();  // the record's views are gone
        if (!lines.passed(lines.bytes_read())) return stopped();
    }
}

}  // namespace vesk::json
