/*
 * Parses JSON for a Reader that walks text_, the current window of json_, with index_ as its
 * cursor, and keeps decoded strings in a TextStore whose texts stay valid until clear. Every step
 * returns false on failure after recording error_: grammar errors carry an offset, while data
 * errors such as a wrong type start unpositioned and get their offset from fix_position or the
 * end_*_after_error helpers. take_error later turns the offset into a line and column. A failure
 * lying at the window's end while more text follows can be retried: bring_in_more_text slides the
 * window from a checkpoint and restores its nesting depth. Values of no interest are checked and
 * dropped by skip_value without recursion.
 */
#include "json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "debug_text.hpp"
#include "number_text.hpp"
#include "utf8.hpp"

namespace vesk::models::json_reader {

namespace {

// Bytes per TextStore chunk; in keep, a text of a quarter of this (16384 bytes) or more gets a
// block of its own.
constexpr std::size_t text_chunk_size = 64 * 1024;

// The message for each grammar reason; the final return covers a value that matches no enumerator.
std::string_view grammar_reason(Grammar reason) {
    switch (reason) {
        case Grammar::EofWhileParsingList: return "EOF while parsing a list";
        case Grammar::EofWhileParsingObject: return "EOF while parsing an object";
        case Grammar::EofWhileParsingString: return "EOF while parsing a string";
        case Grammar::EofWhileParsingValue: return "EOF while parsing a value";
        case Grammar::ExpectedColon: return "expected `:`";
        case Grammar::ExpectedListCommaOrEnd: return "expected `,` or `]`";
        case Grammar::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
        case Grammar::ExpectedSomeIdent: return "expected ident";
        case Grammar::ExpectedSomeValue: return "expected value";
        case Grammar::InvalidEscape: return "invalid escape";
        case Grammar::InvalidNumber: return "invalid number";
        case Grammar::NumberOutOfRange: return "number out of range";
        case Grammar::ControlCharacterWhileParsingString:
            return "control character (\\u0000-\\u001F) found while parsing a string";
        case Grammar::KeyMustBeAString: return "key must be a string";
        case Grammar::LoneLeadingSurrogateInHexEscape:
            return "lone leading surrogate in hex escape";
        case Grammar::TrailingComma: return "trailing comma";
        case Grammar::TrailingCharacters: return "trailing characters";
        case Grammar::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
        case Grammar::RecursionLimitExceeded: return "recursion limit exceeded";
    }
    return "invalid JSON";
}

// Only the four EOF reasons count as EndOfInput; every other grammar reason is a Syntax error.
ErrorCategory grammar_category(Grammar reason) {
    switch (reason) {
        case Grammar::EofWhileParsingList:
        case Grammar::EofWhileParsingObject:
        case Grammar::EofWhileParsingString:
        case Grammar::EofWhileParsingValue: return ErrorCategory::EndOfInput;
        default: return ErrorCategory::Syntax;
    }
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Value of one hexadecimal digit of either case, or -1 for any other byte, so 'b' and 'B' both
// give 11.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a decimal number that std::from_chars found out of range is too large (rather than
// too small): the decimal exponent of its first significant digit is at least 0.
bool overflows(std::string_view number) {
    // A leading minus is skipped, and leading zeros of the integer part do not count, so 007 gives
    // position 0 just like 7.
    std::size_t i = number.front() == '-' ? 1 : 0;
    std::int64_t leading_position = 0;  // decimal exponent of the first significant digit
    bool found = false;
    std::int64_t integer_digits = 0;
    for (; i < number.size() && is_digit(number[i]); ++i) {
        if (!found && number[i] != '0') {
            found = true;
            integer_digits = 0;
        }
        if (found) ++integer_digits;
    }
    if (found) {
        leading_position = integer_digits - 1;
    }
    if (i < number.size() && number[i] == '.') {
        // Fraction digits sit at positions -1, -2 and so on; the first nonzero one sets the
        // position only if the integer part was all zeros.
        std::int64_t fraction_position = 0;
        for (++i; i < number.size() && is_digit(number[i]); ++i) {
            --fraction_position;
            if (!found && number[i] != '0') {
                found = true;
                leading_position = fraction_position;
            }
        }
    }
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            // The cap keeps a long exponent text from overflowing the 64-bit sum.
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000'000);
        }
        if (negative) exponent = -exponent;
    }
    // For 1e400 the leading digit is at 0 and the exponent is 400, so the sum 400 means too large;
    // for 0.0001e-400 the first nonzero digit is at -4 and -4 - 400 is negative, so too small.
    return leading_position + exponent >= 0;
}

}  // namespace

// --- TextStore -------------------------------------------------------------------------------

std::string_view TextStore::keep(std::string_view text) {
    // An empty text needs no storage and yields an empty view.
    if (text.empty()) return {};
    // A text that does not fit the room left in the current chunk either takes a block of its own
    // or starts a new chunk.
    if (text.size() > left_) {
        if (text.size() >= text_chunk_size / 4) {
            // A long text gets a block of its own, so the current chunk stays in use.
            auto& block = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(block.get(), text.data(), text.size());
            return {block.get(), text.size()};
        }
        // The old chunk's unused tail is abandoned, but the chunk stays in chunks_, so views
        // handed out from it remain valid.
        free_ = chunks_.emplace_back(std::make_unique_for_overwrite<char[]>(text_chunk_size)).get();
        left_ = text_chunk_size;
    }
    // Texts are packed back to back into the current chunk; free_ and left_ track its unused tail.
    char* start = free_;
    std::memcpy(start, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {start, text.size()};
}

// Frees every own block and every chunk but the first, which is reused from its start, so all
// views kept before become invalid; a store that never made a chunk is left as it is.
void TextStore::clear() {
    blocks_.clear();
    if (chunks_.empty()) return;
    chunks_.resize(1);
    free_ = chunks_.front().get();
    left_ = text_chunk_size;
}

// --- positions -------------------------------------------------------------------------------

TextPosition position_in(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t last_line_feed = before.rfind('\n');
    const std::size_t start_of_line =
        last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
    const std::size_t line_feeds = static_cast<std::size_t>(std::count(
        before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start_of_line), '\n'));
    return {1 + line_feeds, offset - start_of_line};
}

// --- errors ----------------------------------------------------------------------------------

bool Reader::error(Grammar reason) {
    // Positions a grammar error at index_, which in most callers is just past the byte that broke
    // the rule.
    error_ = {std::string(grammar_reason(reason)), grammar_category(reason), index_, true};
    return false;
}

// Positions the error one past index_, as if the peeked byte had been consumed, clamped to the
// window's size: with index_ 5 in a 5-byte window the offset is 5.
bool Reader::peek_error(Grammar reason) {
    error_ = {std::string(grammar_reason(reason)), grammar_category(reason),
              std::min(text_.size(), index_ + 1), true};
    return false;
}

// A data error starts without a position, offset 0 being only a placeholder; fix_position or an
// end_*_after_error helper sets it once the reader has moved past the value.
bool Reader::data_error(std::string reason) {
    error_ = {std::move(reason), ErrorCategory::Data, 0, false};
    return false;
}

// Only the first placement counts, so an error placed at the failing value is not moved by the
// enclosing array or object.
void Reader::fix_position() {
    if (!error_.positioned) {
        error_.offset = index_;
        error_.positioned = true;
    }
}

// A stopped read gives an empty message; any other error becomes its reason followed by the line
// and column that json_ reports for its offset.
ReadError Reader::take_error() const {
    if (error_.category == ErrorCategory::Stopped) return {{}, ErrorCategory::Stopped};
    const TextPosition position = json_.position_of(error_.offset);
    std::string message = error_.reason;
    message += " at line ";
    message += std::to_string(position.line);
    message += " column ";
    message += std::to_string(position.column);
    return {std::move(message), error_.category};
}

// Records a Stopped error, which take_error reports without a message and failed_for_want_of_text
// never retries.
bool Reader::stop() {
    error_ = {{}, ErrorCategory::Stopped, index_, true};
    return false;
}

// --- windows ---------------------------------------------------------------------------------

// A step can only have failed for want of text when its error lies at the window's end, and only
// while the text goes on; running it again on more text then gives the right answer, whether the
// first answer was an artefact of the window's end or not.
bool Reader::failed_for_want_of_text() const {
    // A data error whose position was never fixed is never retried.
    return !json_.window_reaches_end() && error_.category != ErrorCategory::Stopped &&
           error_.positioned && error_.offset >= text_.size();
}

// On success, reading restarts at the first byte of the new window with the checkpoint's nesting
// depth and no error; if the window cannot slide, the read is stopped.
bool Reader::bring_in_more_text(const Checkpoint& from) {
    if (!json_.slide(from.index)) return stop();
    text_ = json_.window();
    index_ = 0;
    remaining_depth_ = from.remaining_depth;
    error_ = {};
    return true;
}

bool Reader::end_of_text() {
    while (true) {
        // Anything but whitespace after the value is trailing characters. Whitespace up to the
        // window's end ends the text only when the window reaches the text's end; otherwise more
        // text is brought in from the current index and checked again.
        if (skip_whitespace() >= 0) return peek_error(Grammar::TrailingCharacters);
        if (json_.window_reaches_end()) return true;
        if (!bring_in_more_text({index_, remaining_depth_})) return false;
    }
}

// --- grammar ---------------------------------------------------------------------------------

bool Reader::end() {
    // Like end_of_text but limited to the current window, with no more text brought in.
    if (skip_whitespace() >= 0) return peek_error(Grammar::TrailingCharacters);
    return true;
}

// Matches the rest of a literal after its first byte; a mismatch is placed just past the wrong
// byte, and running out, as with nu at the end, is EofWhileParsingValue.
bool Reader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
        const char c = text_[index_++];
        if (c != expected) return error(Grammar::ExpectedSomeIdent);
    }
    return true;
}

// A byte other than the colon is ExpectedColon; no byte at all means the object was cut off.
bool Reader::colon_error() {
    if (peek() >= 0) return peek_error(Grammar::ExpectedColon);
    return peek_error(Grammar::EofWhileParsingObject);
}

bool Reader::enter_nesting() {
    // remaining_depth_ counts down on each entry: starting from 3, two entries succeed and the
    // third fails.
    if (--remaining_depth_ == 0) return peek_error(Grammar::RecursionLimitExceeded);
    return true;
}

// Called before each array element. A closing bracket means no more elements and is left for
// end_seq to eat. A comma is required between elements and is eaten; an element without one after
// the first fails, and a bracket right after a comma is a trailing comma. A leading comma before
// the first element is passed on as the element's first byte, for its read to reject.
bool Reader::next_element(bool& first, bool& has_element) {
    int c = skip_whitespace();
    if (c == ']') {
        has_element = false;
        return true;
    }
    if (c == ',' && !first) {
        eat();
        c = skip_whitespace();
    } else if (c >= 0) {
        if (!first) return peek_error(Grammar::ExpectedListCommaOrEnd);
        first = false;
    } else {
        return peek_error(Grammar::EofWhileParsingList);
    }
    if (c == ']') return peek_error(Grammar::TrailingComma);
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    has_element = true;
    return true;
}

bool Reader::end_seq() {
    // Ends an array whose elements are all read: a comma followed by a bracket is reported as a
    // trailing comma, any other byte as trailing characters.
    const int c = skip_whitespace();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        if (skip_whitespace() == ']') return peek_error(Grammar::TrailingComma);
        return peek_error(Grammar::TrailingCharacters);
    }
    if (c >= 0) return peek_error(Grammar::TrailingCharacters);
    return peek_error(Grammar::EofWhileParsingList);
}

// A data error raised inside an array gets its position after the array's end has been looked
// for: past a closing bracket, or past a comma and the blanks after it.
void Reader::end_seq_after_error() {
    // An error that already has a position keeps it.
    if (error_has_position()) return;
    const int c = skip_whitespace();
    if (c == ']') {
        eat();
    } else if (c == ',') {
        eat();
        skip_whitespace();
    }
    fix_position();
}

// A data error raised inside an object gets its position after the blanks that follow, and past
// a closing brace that follows them.
void Reader::end_map_after_error() {
    if (error_has_position()) return;
    if (skip_whitespace() == '}') eat();
    fix_position();
}

// --- strings ---------------------------------------------------------------------------------

// The rest of a string from the first byte that is not plain: escapes are decoded into scratch_
// and the result kept in the text store.
bool Reader::parse_escaped_string(std::size_t start, std::string_view& out) {
    // start is the string's first content byte and index_ the byte the plain scan stopped on, so
    // the plain prefix is copied first; the result goes to texts_ because scratch_ is reused by
    // the next string.
    scratch_.assign(text_.substr(start, index_ - start));
    while (true) {
        if (index_ == text_.size()) return error(Grammar::EofWhileParsingString);
        const char c = text_[index_++];
        if (c == '"') {
            out = texts_.keep(scratch_);
            return true;
        }
        // Any other byte that stops a plain run is a control byte, reported just past itself.
        if (c != '\\') return error(Grammar::ControlCharacterWhileParsingString);
        if (!parse_escape(scratch_)) return false;
        const std::size_t run = index_;
        // After each escape the next plain run is appended in one piece.
        index_ = json_scan::plain_run_end(text_, index_);
        scratch_.append(text_.substr(run, index_ - run));
    }
}

// Decodes the byte after a backslash and appends its value; an unknown escape letter fails just
// past the letter.
bool Reader::parse_escape(std::string& decoded) {
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
    const char c = text_[index_++];
    switch (c) {
        case '"': decoded.push_back('"'); return true;
        case '\\': decoded.push_back('\\'); return true;
        case '/': decoded.push_back('/'); return true;
        case 'b': decoded.push_back('\b'); return true;
        case 'f': decoded.push_back('\f'); return true;
        case 'n': decoded.push_back('\n'); return true;
        case 'r': decoded.push_back('\r'); return true;
        case 't': decoded.push_back('\t'); return true;
        case 'u': return parse_unicode_escape(decoded);
        default: return error(Grammar::InvalidEscape);
    }
}

bool Reader::decode_hex_escape(std::uint16_t& out) {
    // With fewer than four bytes left, the cursor moves to the window's end, so the error lies
    // there and can be retried on more text.
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return error(Grammar::EofWhileParsingString);
    }
    std::uint32_t value = 0;
    bool valid = true;
    // All four bytes are read before validity is judged, so a bad digit is reported after the
    // whole escape; the digits 00e9 give 0x00E9.
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(static_cast<unsigned char>(text_[index_ + i]));
        valid = valid && digit >= 0;
        value = (value << 4) | static_cast<std::uint32_t>(digit & 0xF);
    }
    index_ += 4;
    if (!valid) return error(Grammar::InvalidEscape);
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool Reader::parse_unicode_escape(std::string& decoded) {
    std::uint16_t first = 0;
    if (!decode_hex_escape(first)) return false;
    // A trailing surrogate without a leading one is rejected with the lone-leading message as
    // well.
    if (first >= 0xDC00 && first <= 0xDFFF) return error(Grammar::LoneLeadingSurrogateInHexEscape);
    if (first < 0xD800 || first > 0xDBFF) {
        utf8::append(decoded, first);
        return true;
    }
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
        if (text_[index_++] != expected) return error(Grammar::UnexpectedEndOfHexEscape);
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return error(Grammar::LoneLeadingSurrogateInHexEscape);
    utf8::append(decoded, 0x10000 + ((static_cast<char32_t>(first - 0xD800) << 10) |
                                     static_cast<char32_t>(second - 0xDC00)));
    return true;
}

// --- numbers ---------------------------------------------------------------------------------

bool Reader::parse_number(Number& out) {
    // start includes the minus sign, so finish_float converts the whole text of the number.
    const std::size_t start = index_;
    bool positive = true;
    if (peek() == '-') {
        eat();
        positive = false;
    }
    return parse_integer(positive, start, out);
}

bool Reader::parse_integer(bool positive, std::size_t start, Number& out) {
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
    const int c = static_cast<unsigned char>(text_[index_++]);
    std::uint64_t significand = 0;
    // A leading zero must stand alone: 01 fails at its second digit.
    if (c == '0') {
        if (is_digit(peek())) return peek_error(Grammar::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        while (is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // The test stops before overflow: after 1844674407370955161, a next digit 5 still fits
            // as 18446744073709551615, but 6 does not.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                // Too large for 64 bits: the rest of the digits make it a float.
                while (is_digit(peek())) eat();
                // With fits_64_bits false the number becomes a float; the truncated significand is
                // only used to test for zero.
                return parse_float_tail(positive, start, significand, false, out);
            }
            significand = significand * 10 + digit;
            eat();
        }
    } else {
        return error(Grammar::InvalidNumber);
    }
    return parse_float_tail(positive, start, significand, true, out);
}

// After the integer digits: an optional fraction and exponent. Without either the number is an
// integer, exact when it fits 64 bits (the text -0 is a float).
bool Reader::parse_float_tail(bool positive, std::size_t start, std::uint64_t significand,
                              bool fits_64_bits, Number& out) {
    int c = peek();
    // zero_significand stays true only while every digit seen is 0, which lets finish_float skip
    // the conversion.
    bool zero_significand = significand == 0;
    if (c == '.') {
        eat();
        if (!is_digit(peek())) {
            if (peek() < 0) return peek_error(Grammar::EofWhileParsingValue);
            return peek_error(Grammar::InvalidNumber);
        }
        while (is_digit(peek())) {
            zero_significand = zero_significand && peek() == '0';
            eat();
        }
        c = peek();
        // A fraction without an exponent makes the number a float.
        if (c != 'e' && c != 'E') return finish_float(start, zero_significand, out);
    }
    if (c == 'e' || c == 'E') {
        eat();
        bool positive_exponent = true;
        if (peek() == '+' || peek() == '-') {
            positive_exponent = peek() == '+';
            eat();
        }
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
        // The exponent needs at least one digit after its optional sign; 1e+ followed by x fails
        // just past the x.
        if (!is_digit(text_[index_++])) return error(Grammar::InvalidNumber);
        std::int32_t exponent = text_[index_ - 1] - '0';
        while (is_digit(peek())) {
            const int digit = peek() - '0';
            eat();
            // Exponents within the int32 range are left to from_chars in finish_float, which
            // judges the range.
            if (exponent > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
                // An exponent beyond 32 bits: infinity is refused, anything else is zero.
                if (!zero_significand && positive_exponent) return error(Grammar::NumberOutOfRange);
                while (is_digit(peek())) eat();
                out = {Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
                return true;
            }
            exponent = exponent * 10 + digit;
        }
        return finish_float(start, zero_significand, out);
    }
    // With no fraction or exponent, an integer too large for 64 bits, such as
    // 18446744073709551616, is converted as a float.
    if (!fits_64_bits) return finish_float(start, false, out);
    // Positive integers are Unsigned and -0 is the float -0.0. Other negatives with a magnitude up
    // to 2^63 are Signed, negated in unsigned arithmetic: -9223372036854775808 gives 2^63, which
    // converts to the smallest int64. Larger magnitudes become floats.
    if (positive) {
        out = {Number::Kind::Unsigned, significand, 0, 0.0};
    } else if (significand == 0) {
        out = {Number::Kind::Float, 0, 0, -0.0};
    } else if (significand <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        out = {Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0.0};
    } else {
        return finish_float(start, false, out);
    }
    return true;
}

// from_chars is skipped for all-zero digits. Out of range is an error only when overflows judges
// the number too large, as for 1e400, while 1e-400 becomes 0.0.
bool Reader::finish_float(std::size_t start, bool zero_significand, Number& out) {
    const std::string_view number = text_.substr(start, index_ - start);
    const bool negative = number.front() == '-';
    double value = 0.0;
    if (!zero_significand) {
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        if (ec == std::errc::result_out_of_range) {
            if (overflows(number)) return error(Grammar::NumberOutOfRange);
            value = 0.0;
        }
    }
    // A negative number that ends as zero keeps its sign, so -0.0 and -1e-400 both give -0.0.
    if (negative && value == 0.0) value = -0.0;
    out = {Number::Kind::Float, 0, 0, value};
    return true;
}

// Appends the text that names a found number in type and value errors, for example integer 300 in
// backticks for an unsigned 300.
void Reader::describe_number(const Number& number, std::string& out) const {
    switch (number.kind) {
        case Number::Kind::Unsigned:
            out += "integer `";
            out += std::to_string(number.u);
            out += '`';
            break;
        case Number::Kind::Signed:
            out += "integer `";
            out += std::to_string(number.i);
            out += '`';
            break;
        case Number::Kind::Float:
            out += "floating point `";
            number_text::append_f64_with_point(out, number.f);
            out += '`';
            break;
    }
}

// --- typed values ----------------------------------------------------------------------------

bool Reader::peek_invalid_type(std::string_view expected) {
    std::string found;
    const int c = peek();
    switch (c) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = "null";
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            Number number;
            if (!parse_number(number)) return false;
            describe_number(number, found);
            break;
        }
        case '"': {
            eat();
            std::string_view text;
            if (!parse_string(text)) return false;
            found = "string ";
            debug_text::append_debug_quoted(found, text);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: return peek_error(Grammar::ExpectedSomeValue);
    }
    data_error("invalid type: " + found + ", expected " + std::string(expected));
    fix_position();
    return false;
}

bool Reader::not_a_string(int c) {
    // c is the byte already peeked; the end of text is a grammar error, not a type error.
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    return peek_invalid_type("a string");
}

bool Reader::read_u8(std::uint8_t& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c != '-' && !is_digit(c)) return peek_invalid_type("u8");
    Number number;
    if (!parse_number(number)) return false;
    if (number.kind == Number::Kind::Unsigned && number.u <= 255) {
        out = static_cast<std::uint8_t>(number.u);
        return true;
    }
    // Only unsigned integers up to 255 are accepted. A negative integer or one above 255, such as
    // 300, is an invalid value, while a float is an invalid type.
    std::string found;
    describe_number(number, found);
    data_error((number.kind == Number::Kind::Float ? "invalid type: " : "invalid value: ") + found +
               ", expected u8");
    fix_position();
    return false;
}

bool Reader::read_f32(float& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c != '-' && !is_digit(c)) return peek_invalid_type("f32");
    Number number;
    if (!parse_number(number)) return false;
    // Any JSON number is accepted and narrowed to float; integers go through double first.
    switch (number.kind) {
        case Number::Kind::Unsigned: out = static_cast<float>(static_cast<double>(number.u)); break;
        case Number::Kind::Signed: out = static_cast<float>(static_cast<double>(number.i)); break;
        case Number::Kind::Float: out = static_cast<float>(number.f); break;
    }
    return true;
}

// --- skipping --------------------------------------------------------------------------------

// Tests one value of any shape and depth for being well-formed and discards it. Iterative: the
// open arrays and objects are kept on a byte stack, so depth costs memory, never call stack.
bool Reader::skip_value() {
    skip_stack_.clear();
    // enclosing is the container whose member is read next, 0 at the top level. skip_stack_ holds
    // the containers around it; the outermost is never pushed, so an empty stack at a close means
    // the whole value has ended.
    int enclosing = 0;
    while (true) {
        int c = skip_whitespace();
        int frame = 0;
        switch (c) {
            case -1: return peek_error(Grammar::EofWhileParsingValue);
            case 'n':
                eat();
                if (!parse_ident("ull")) return false;
                break;
            case 't':
                eat();
                if (!parse_ident("rue")) return false;
                break;
            case 'f':
                eat();
                if (!parse_ident("alse")) return false;
                break;
            case '-':
                eat();
                if (!skip_number()) return false;
                break;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                if (!skip_number()) return false;
                break;
            case '"':
                eat();
                if (!skip_string()) return false;
                break;
            case '[':
            case '{':
                // Opening a container saves the current one, if any, beneath it.
                if (enclosing != 0) skip_stack_.push_back(static_cast<char>(enclosing));
                enclosing = 0;
                eat();
                frame = c;
                break;
            default: return peek_error(Grammar::ExpectedSomeValue);
        }

        bool accept_comma = false;
        // After a scalar, the container it belongs to resumes, and the next byte must be a comma
        // or that container's close; a scalar at the top level ends the skip.
        if (frame == 0) {
            if (enclosing != 0) {
                frame = enclosing;
                enclosing = 0;
            } else if (!skip_stack_.empty()) {
                frame = static_cast<unsigned char>(skip_stack_.back());
                skip_stack_.pop_back();
            } else {
                return true;
            }
            accept_comma = true;
        }

        // Closes as many containers as end here, one per closing byte, resuming the next outer one
        // each time.
        while (true) {
            c = skip_whitespace();
            if (c == ',' && accept_comma) {
                eat();
                break;
            }
            const bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
            if (!closes) {
                if (c < 0) {
                    return peek_error(frame == '[' ? Grammar::EofWhileParsingList
                                                   : Grammar::EofWhileParsingObject);
                }
                if (accept_comma) {
                    return peek_error(frame == '[' ? Grammar::ExpectedListCommaOrEnd
                                                   : Grammar::ExpectedObjectCommaOrEnd);
                }
                // Right after an opening byte, anything else starts the first member.
                break;
            }
            eat();
            if (skip_stack_.empty()) return true;
            frame = static_cast<unsigned char>(skip_stack_.back());
            skip_stack_.pop_back();
            accept_comma = true;
        }

        // An object member is a string key and a colon before its value; the key is checked, never
        // kept.
        if (frame == '{') {
            c = skip_whitespace();
            if (c == '"') {
                eat();
            } else if (c >= 0) {
                return peek_error(Grammar::KeyMustBeAString);
            } else {
                return peek_error(Grammar::EofWhileParsingObject);
            }
            if (!skip_string()) return false;
            c = skip_whitespace();
            if (c == ':') {
                eat();
            } else if (c >= 0) {
                return peek_error(Grammar::ExpectedColon);
            } else {
                return peek_error(Grammar::EofWhileParsingObject);
            }
        }
        // The next pass reads one member value of frame.
        enclosing = frame;
    }
}

// Jumps over plain runs; a quote ends the string and a backslash starts an escape.
bool Reader::skip_string() {
    while (true) {
        index_ = json_scan::plain_run_end(text_, index_);
        if (index_ == text_.size()) return error(Grammar::EofWhileParsingString);
        const char c = text_[index_];
        // A skipped string reports a control byte at its own position, a read one after it.
        if (c != '"' && c != '\\') return error(Grammar::ControlCharacterWhileParsingString);
        ++index_;
        if (c == '"') return true;
        if (!skip_escape()) return false;
    }
}

// Escapes of a skipped string are only checked for their form: a lone surrogate is accepted.
bool Reader::skip_escape() {
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
    switch (text_[index_++]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': return true;
        case 'u': {
            std::uint16_t ignored = 0;
            return decode_hex_escape(ignored);
        }
        default: return error(Grammar::InvalidEscape);
    }
}

// A skipped number is checked for its form only; it is never converted.
bool Reader::skip_number() {
    const int first = peek();
    // The first byte is eaten even when invalid, so the error is placed after it; skip_value has
    // already eaten any minus sign.
    if (first >= 0) eat();
    if (first == '0') {
        if (is_digit(peek())) return peek_error(Grammar::InvalidNumber);
    } else if (first >= '1' && first <= '9') {
        while (is_digit(peek())) eat();
    } else {
        return error(Grammar::InvalidNumber);
    }
    if (peek() == '.') {
        eat();
        if (!is_digit(peek())) return peek_error(Grammar::InvalidNumber);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        const int digit = peek();
        // The exponent's first byte is likewise eaten before it is tested, so 1e followed by x
        // fails just past the x.
        if (digit >= 0) eat();
        if (!is_digit(digit)) return error(Grammar::InvalidNumber);
        while (is_digit(peek())) eat();
    }
    return true;
}

}  // namespace vesk::models::json_reader
