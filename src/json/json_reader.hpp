// Strict JSON reading straight into typed records: one pass over the UTF-8 bytes, no document tree.
//
// `read_one` and `read_list` read a record type of json_record.hpp in the object form and the
// array form, at any depth; `read_each` hands each element of a list over as soon as it is read.
//
// Errors are values: the first error stops the read and is returned with its message (reason and
// " at line L column C") and its category (json_errors.hpp). The reader keeps only a byte offset
// while reading and builds the message on the cold path.
//
// The reader's parts, by concept: the grammar around values and the windows (json_reader.cpp),
// errors and positions (json_errors.cpp), strings (json_strings.cpp), numbers (json_numbers.cpp),
// skipping unknown values (json_skip.cpp), and the records' tables with the dispatch from keys to
// members (json_record.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json_errors.hpp"
#include "json/json_record.hpp"
#include "json/json_scan.hpp"
#include "json/json_text.hpp"

namespace vesk::json {

// Owns the decoded form of strings that held escapes; the views it hands out stay valid as long
// as the store lives, also after the store itself has been moved.
class TextStore {
public:
    std::string_view keep(std::string_view text);
    // Drops every text kept so far, keeping one chunk for the texts to come.
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> chunks_;  // shared by short texts, the last one in use
    std::vector<std::unique_ptr<char[]>> blocks_;  // one per long text
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

// A successful read: the records and the store their decoded texts live in.
template <class T>
struct Parsed {
    T value;
    TextStore texts;
};

template <class T>
using ReadResult = std::expected<Parsed<T>, ReadError>;

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// A JSON number as read: exactly when it is an integer within the 64-bit ranges, else a double.
struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
};

class Reader {
public:
    Reader(JsonText& json, TextStore& texts)
        : json_(json), text_(json.window()), texts_(texts), check_utf8_(json.unchecked_utf8()) {}

    template <class T>
    bool read_value(T& out);

    // Reads one array, each element into `record` (the same object every time, so its buffers
    // are reused), calling `on_element(record)` after each; `on_element` returning false stops
    // the read. Between two elements the text's window slides on: the views of an element are
    // valid during its call only.
    template <class T, class OnElement>
    bool read_each_element(T& record, OnElement&& on_element);

    // Tests that nothing but whitespace follows the value.
    bool end();

    // How far the read has come, as an offset in the text's window.
    std::size_t offset() const noexcept { return index_; }

    // The error that stopped the read; `stopped()` first when the text's source or the receiver
    // of the elements stopped it.
    ReadError take_error() const;
    bool stop();

private:
    // --- bytes -------------------------------------------------------------------------------
    int peek() const {
        return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
    }
    void eat() { ++index_; }
    // The byte after any blanks, or -1 at the end. Inline: it runs before every token.
    [[gnu::always_inline]] int skip_whitespace() {
        if (index_ + 1 < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c > ' ') return c;
            // Most writers put one blank after a comma or a colon, and nothing else.
            const auto next = static_cast<unsigned char>(text_[index_ + 1]);
            if (c == ' ' && next > ' ') {
                ++index_;
                return next;
            }
        }
        while (index_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[index_]);
            if (c > ' ' || (c != ' ' && c != '\n' && c != '\t' && c != '\r')) return c;
            ++index_;
        }
        return -1;
    }

    // --- errors ------------------------------------------------------------------------------
    // `error` places the error after the bytes consumed, `peek_error` on the byte looked at.
    bool error(Grammar reason);
    bool peek_error(Grammar reason);
    // A data error has no position until `fix_position` gives it the current one.
    bool data_error(std::string reason);
    [[gnu::cold]] bool duplicate_field(std::string_view key);
    [[gnu::cold]] bool missing_field(std::string_view key);
    // "invalid length 2, expected struct City with 3 elements"
    [[gnu::cold]] bool invalid_length(std::size_t elements, std::string_view record,
                                      std::size_t record_elements);
    void fix_position();
    bool error_has_position() const { return error_.positioned; }

    // --- grammar -----------------------------------------------------------------------------
    bool parse_ident(std::string_view rest);
    bool parse_object_colon() {
        if (skip_whitespace() == ':') {
            eat();
            return true;
        }
        return colon_error();
    }
    bool colon_error();
    // A string after its opening quote: a view into the input when it holds no escape. The
    // common case is inline; escapes and errors are left to parse_escaped_string.
    [[gnu::always_inline]] bool parse_string(std::string_view& out) {
        const std::size_t start = index_;
        index_ = plain_run_end(index_);
        if (index_ < text_.size() && text_[index_] == '"') {
            out = std::string_view(text_.data() + start, index_ - start);
            eat();
            return true;
        }
        return parse_escaped_string(start, out);
    }
    // The end of the run of plain string bytes from `index`; in a text of unchecked UTF-8, the
    // run is checked on the way and ends at the first byte of a sequence that is not UTF-8.
    [[gnu::always_inline]] std::size_t plain_run_end(std::size_t index) const {
        if (!check_utf8_) return scan::plain_run_end(text_, index);
        // Most strings are ASCII: their run ends here, without a call.
        index = scan::plain_run_end<true>(text_, index);
        if (index == text_.size() || static_cast<unsigned char>(text_[index]) < 0x80) return index;
        return checked_run_end(index);
    }
    // The rest of a checked run from a byte above 0x7F.
    std::size_t checked_run_end(std::size_t index) const;
    // At the first byte of a sequence that is not UTF-8, in a text of unchecked UTF-8.
    [[gnu::cold]] bool invalid_utf8_error();
    bool parse_escaped_string(std::size_t start, std::string_view& out);
    bool parse_escape(std::string& decoded);
    bool parse_unicode_escape(std::string& decoded);
    bool decode_hex_escape(std::uint16_t& out);
    bool parse_integer(bool positive, std::size_t start, Number& out);
    bool parse_float_tail(bool positive, std::size_t start, std::uint64_t significand,
                          bool fits_64_bits, Number& out);
    bool finish_float(std::size_t start, bool zero_significand, Number& out);
    bool parse_number(Number& out);
    bool peek_invalid_type(std::string_view expected);
    void describe_number(const Number& number, std::string& out) const;
    bool end_seq();
    void end_map_after_error();
    void end_seq_after_error();
    bool enter_nesting();
    void leave_nesting() { ++remaining_depth_; }

    // --- skipping ----------------------------------------------------------------------------
    bool skip_value();
    bool skip_shallow_value(int depth);
    bool skip_deep_value();
    // A skipped string after its opening quote: plain ones inline, others by skip_string_rest.
    [[gnu::always_inline]] bool skip_string() {
        index_ = plain_run_end(index_);
        if (index_ < text_.size() && text_[index_] == '"') {
            eat();
            return true;
        }
        return skip_string_rest();
    }
    bool skip_string_rest();
    bool skip_escape();
    bool skip_number();

    // --- typed values ------------------------------------------------------------------------
    [[gnu::always_inline]] bool read_text(std::string_view& out) {
        const int c = skip_whitespace();
        if (c == '"') {
            eat();
            return parse_string(out);
        }
        return not_a_string(c);
    }
    bool not_a_string(int c);
    bool read_u8(std::uint8_t& out);
    bool read_f32(float& out);
    // A key, at its opening quote.
    bool read_key(std::string_view& out) {
        eat();
        return parse_string(out);
    }

    template <class T>
    bool read_optional(std::optional<T>& out);
    // An array whose elements `read_element()` reads one at a time.
    template <class ReadElement>
    bool read_array(ReadElement&& read_element);
    template <class T>
    bool read_sequence(std::vector<T>& out);
    template <class T>
    bool read_record(T& out);
    template <class T>
    bool read_record_map(T& out);
    // What became of a member whose key was expected next.
    enum class Member : std::uint8_t { Other, Read, Failed };
    // Reads the member at the key's opening quote when its key is that of field I.
    template <class T, std::size_t I>
    Member read_member_if_next(T& out, typename RecordTable<T>::Fields& seen);
    // The error for what stands where a member must start.
    [[gnu::cold]] bool member_start_error(int c, bool after_comma);
    template <class T>
    bool read_record_seq(T& out);

    // Next element of an array: true with `has_element` set, or true at `]` with it cleared.
    bool next_element(bool& first, bool& has_element);

    // The state a step of a windowed read starts from, to run it again with more text.
    struct Checkpoint {
        std::size_t index;
        int remaining_depth;
    };
    // Runs `step()` and, when it fails for want of text (an error at the window's end while the
    // text goes on), slides the window to the step's start and runs it again on more text.
    template <class Step>
    bool with_more_text(Step&& step);
    bool failed_for_want_of_text() const;
    bool bring_in_more_text(const Checkpoint& from);
    // After the top-level value: only whitespace up to the end of the text, window after window.
    bool end_of_text();

    struct PendingError {
        std::string reason;
        ErrorCategory category = ErrorCategory::Syntax;
        std::size_t offset = 0;
        bool positioned = false;
    };

    JsonText& json_;
    std::string_view text_;  // the window of json_
    TextStore& texts_;
    bool check_utf8_;  // the text came as bytes: its strings are checked for UTF-8
    std::size_t index_ = 0;
    int remaining_depth_ = 128;
    PendingError error_;
    std::string scratch_;
    // The brackets a skipped value has open, one byte each: a string, so that the usual few
    // levels stay within its small-string buffer and skipping allocates nothing.
    std::string skip_stack_;
};

// --- templates ---------------------------------------------------------------------------------

template <class T>
[[gnu::always_inline]] inline bool Reader::read_value(T& out) {
    if constexpr (std::same_as<T, std::string_view>) {
        return read_text(out);
    } else if constexpr (std::same_as<T, std::uint8_t>) {
        return read_u8(out);
    } else if constexpr (std::same_as<T, float>) {
        return read_f32(out);
    } else if constexpr (is_optional<T>::value) {
        return read_optional(out);
    } else if constexpr (is_vector<T>::value) {
        return read_sequence(out);
    } else {
        static_assert(Record<T>, "no JSON reading rule for this type");
        return read_record(out);
    }
}

template <class T>
[[gnu::always_inline]] inline bool Reader::read_optional(std::optional<T>& out) {
    if (skip_whitespace() == 'n') {
        eat();
        if (!parse_ident("ull")) return false;
        out.reset();
        return true;
    }
    return read_value(out.emplace());
}

template <class ReadElement>
bool Reader::read_array(ReadElement&& read_element) {
    const int c = skip_whitespace();
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c != '[') return peek_invalid_type("a sequence");
    if (!enter_nesting()) return false;
    eat();
    bool first = true;
    bool ok = true;
    while (true) {
        bool has_element = false;
        if (!next_element(first, has_element)) {
            ok = false;
            break;
        }
        if (!has_element) break;
        if (!read_element()) {
            ok = false;
            break;
        }
    }
    leave_nesting();
    if (!ok) {
        end_seq_after_error();
        return false;
    }
    return end_seq();
}

template <class T>
bool Reader::read_sequence(std::vector<T>& out) {
    out.clear();  // a reused record keeps the vector's buffer
    return read_array([&] { return read_value(out.emplace_back()); });
}

template <class Step>
bool Reader::with_more_text(Step&& step) {
    while (true) {
        const Checkpoint start{index_, remaining_depth_};
        if (step()) return true;
        if (!failed_for_want_of_text()) return false;
        if (!bring_in_more_text(start)) return false;
    }
}

template <class T, class OnElement>
bool Reader::read_each_element(T& record, OnElement&& on_element) {
    const bool opened = with_more_text([&] {
        const int c = skip_whitespace();
        if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
        if (c != '[') return peek_invalid_type("a sequence");
        if (!enter_nesting()) return false;
        eat();
        return true;
    });
    if (!opened) return false;
    bool first = true;
    bool ok = true;
    while (true) {
        // One step: the comma before an element (or the closing bracket) and the element itself.
        bool has_element = false;
        const bool first_before = first;
        ok = with_more_text([&] {
            first = first_before;
            return next_element(first, has_element) && (!has_element || read_value(record));
        });
        if (!ok || !has_element) break;
        if (!on_element(std::as_const(record))) return stop();
        if (!json_.passed(index_)) return stop();
    }
    leave_nesting();
    if (!ok) {
        end_seq_after_error();
        return false;
    }
    return with_more_text([&] { return end_seq(); }) && end_of_text();
}

template <class T>
[[gnu::always_inline]] inline bool Reader::read_record(T& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c == '{') {
        if (!enter_nesting()) return false;
        eat();
        const bool ok = read_record_map(out);
        leave_nesting();
        if (!ok) {
            end_map_after_error();
            return false;
        }
        return true;
    }
    if (c == '[') {
        if (!enter_nesting()) return false;
        eat();
        const bool ok = read_record_seq(out);
        leave_nesting();
        if (!ok) {
            end_seq_after_error();
            return false;
        }
        return end_seq();
    }
    return peek_invalid_type(RecordDescription<T>::expecting);
}

template <class T>
bool Reader::read_record_map(T& out) {
    using Table = RecordTable<T>;
    typename Table::Fields seen;
    // Senders write the keys of a record in its declaration order: the field after the last one
    // read is tried first, by comparing the text with its key in place.
    std::size_t expected = 0;
    int c = skip_whitespace();
    if (c != '}') {
        bool after_comma = false;
        while (true) {
            if (c != '"') return member_start_error(c, after_comma);
            eat();  // the key's opening quote
            const Member read_in_order =
                expected < Table::size
                    ? Table::with_index(
                          expected, [&](auto i) { return read_member_if_next<T, i>(out, seen); })
                    : Member::Other;
            if (read_in_order == Member::Failed) return false;
            if (read_in_order == Member::Read) {
                ++expected;
            } else {
                std::string_view key;
                if (!parse_string(key)) return false;
                const std::size_t known = Table::find(key);
                if (known == Table::size) {
                    if (!parse_object_colon() || !skip_value()) return false;
                } else {
                    if (seen.has(known)) return duplicate_field(Table::keys[known]);
                    if (!parse_object_colon()) return false;
                    const bool read = Table::with_index(
                        known, [&](auto i) { return read_value(Table::template member<i>(out)); });
                    if (!read) return false;
                    seen.add(known);
                    expected = known + 1;
                }
            }
            c = skip_whitespace();
            if (c == ',') {
                eat();
                c = skip_whitespace();
                after_comma = true;
                continue;
            }
            if (c == '}') break;
            return peek_error(c < 0 ? Grammar::EofWhileParsingObject
                                    : Grammar::ExpectedObjectCommaOrEnd);
        }
    }
    Table::reset_unseen_optionals(out, seen);
    if (!Table::all_required_in(seen)) return missing_field(Table::first_missing(seen));
    eat();  // the closing brace
    return true;
}

template <class T, std::size_t I>
[[gnu::always_inline]] inline Reader::Member Reader::read_member_if_next(
    T& out, typename RecordTable<T>::Fields& seen) {
    using Table = RecordTable<T>;
    if (!Table::template key_with_quote_at<I>(text_.data() + index_, text_.size() - index_)) {
        return Member::Other;
    }
    index_ += Table::template key<I>.size() + 1;
    if (seen.has(I)) {
        duplicate_field(Table::template key<I>);
        return Member::Failed;
    }
    if (!parse_object_colon() || !read_value(Table::template member<I>(out))) return Member::Failed;
    seen.add(I);
    return Member::Read;
}

template <class T>
bool Reader::read_record_seq(T& out) {
    using Table = RecordTable<T>;
    bool first = true;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ([&] {
            bool has_element = false;
            if (!next_element(first, has_element)) return false;
            if (!has_element) {
                return invalid_length(I, RecordDescription<T>::expecting, Table::size);
            }
            return read_value(Table::template member<I>(out));
        }() && ...);
    }(std::make_index_sequence<Table::size>{});
}

// Reads `json`, a text held whole, as exactly one T into `record`, keeping decoded texts in
// `texts`; the error when it cannot. A record reused from an earlier read comes out as a fresh one
// would (absent optionals are emptied, lists cleared), so that a reader of many values keeps its
// buffers.
template <class T>
std::optional<ReadError> read_one_into(JsonText& json, T& record, TextStore& texts) {
    Reader reader(json, texts);
    if (!reader.read_value(record) || !reader.end()) return reader.take_error();
    return std::nullopt;
}

// Reads `text` as exactly one T.
template <class T>
ReadResult<T> read_one(std::string_view text) {
    Parsed<T> parsed{};
    WholeJsonText json(text);
    if (auto error = read_one_into(json, parsed.value, parsed.texts)) {
        return std::unexpected(std::move(*error));
    }
    return parsed;
}

// Reads `text` as one array of T.
template <class T>
ReadResult<std::vector<T>> read_list(std::string_view text) {
    return read_one<std::vector<T>>(text);
}

// Reads `json` as one array of T like read_list, handing each element to `on_element` as soon as
// it is read instead of keeping them all: the views of a record stay valid only during its call.
// `on_element` returns false to stop the read, which then fails with ErrorCategory::Stopped.
// Returns the number of elements. On an error the elements before it have been handed over.
template <class T, class OnElement>
std::expected<std::size_t, ReadError> read_each(JsonText& json, OnElement&& on_element) {
    TextStore texts;
    Reader reader(json, texts);
    T record{};
    std::size_t count = 0;
    const bool read = reader.read_each_element(record, [&](const T& element) {
        if (!on_element(element)) return false;
        ++count;
        texts.clear();  // the element's views are gone
        return true;
    });
    if (read) return count;
    ReadError error = reader.take_error();
    if (error.category != ErrorCategory::Stopped && !json.rest_is_convertible()) {
        return std::unexpected(ReadError{{}, ErrorCategory::Stopped});
    }
    return std::unexpected(std::move(error));
}

}  // namespace vesk::json
