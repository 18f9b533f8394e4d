/*
 * Parses JSON numbers for the Reader. parse_number takes the sign, parse_integer the integer
 * digits into a 64-bit significand, and parse_float_tail the fraction and exponent. A number that
 * has neither and fits becomes Unsigned or Signed. Any other number goes to finish_float, which
 * converts the whole text with std::from_chars. An overflowing significand, an exponent beyond 32
 * bits and a from_chars range error each end as a float, as a signed zero, or as NumberOutOfRange
 * when the value is too large. read_u8 and read_f32 build on these, and describe_number names a
 * number in their messages.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "json/json_reader.hpp"
#include "text/number_text.hpp"

// Numbers: exact integers within 64 bits, other numbers as correctly rounded doubles, and the
// two number types of the records.

namespace vesk::json {

namespace {

// Whether a decimal number that std::from_chars found out of range is too large (rather than
// too small): the decimal exponent of its first significant digit is at least 0.
bool overflows(std::string_view number) {
    // The text has already passed the grammar, so after the optional sign the digits, point and
    // exponent can be read without checks.
    std::size_t i = number.front() == '-' ? 1 : 0;
    std::int64_t leading_position = 0;  // decimal exponent of the first significant digit
    bool found = false;
    std::int64_t integer_digits = 0;
    // Counts the integer digits from the first one that is not zero, so leading zeros do not raise
    // the exponent.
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
        std::int64_t fraction_position = 0;
        // Each fraction digit lowers the position by one. Example: "0.00012" has its first
        // significant digit at -4.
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
        // The grammar guarantees a digit after the sign, so this indexing stays inside the text.
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            // Capped so that an exponent with very many digits cannot overflow 64 bits; the cap is
            // far beyond any range a double can hold.
            exponent = std::min<std::int64_t>(exponent * 10 + (number[i] - '0'), 1'000'000'000'000);
        }
        if (negative) exponent = -exponent;
    }
    // Example: "1234.5e-2" gives 3 - 2 = 1, too large; "0.00012e-400" gives -404, too small.
    return leading_position + exponent >= 0;
}

}  // namespace

bool Reader::parse_number(Number& out) {
    // Taken before the minus sign so that finish_float sees the sign in the text it converts.
    const std::size_t start = index_;
    bool positive = true;
    if (peek() == '-') {
        eat();
        positive = false;
    }
    return parse_integer(positive, start, out);
}

bool Reader::parse_integer(bool positive, std::size_t start, Number& out) {
    // A lone "-" at the end of the text.
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
    // Read as unsigned so a byte of 0x80 or above cannot look like a digit or a negative end
    // marker.
    const int c = static_cast<unsigned char>(text_[index_++]);
    std::uint64_t significand = 0;
    if (c == '0') {
        // A leading zero may not be followed by another digit: "01" is refused.
        if (is_digit(peek())) return peek_error(Grammar::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        while (is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Equivalent to significand * 10 + digit > max, written so that it cannot wrap.
            // Example: 18446744073709551616 fails at its last digit and becomes a float.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                // Too large for 64 bits: the rest of the digits make it a float.
                while (is_digit(peek())) eat();
                // fits_64_bits is false, so even without a fraction or exponent the number goes to
                // finish_float.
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
    // Stays true only while every digit read is zero, which lets finish_float skip from_chars and
    // keep an exact signed zero.
    bool zero_significand = significand == 0;
    if (c == '.') {
        eat();
        if (!is_digit(peek())) {
            // "1." at the end is EOF; "1.x" is an invalid number.
            if (peek() < 0) return peek_error(Grammar::EofWhileParsingValue);
            return peek_error(Grammar::InvalidNumber);
        }
        while (is_digit(peek())) {
            zero_significand = zero_significand && peek() == '0';
            eat();
        }
        c = peek();
        if (c != 'e' && c != 'E') return finish_float(start, zero_significand, out);
    }
    if (c == 'e' || c == 'E') {
        eat();
        bool positive_exponent = true;
        if (peek() == '+' || peek() == '-') {
            positive_exponent = peek() == '+';
            eat();
        }
        // An exponent needs at least one digit: "1e" at the end is EOF and "1e+x" is invalid.
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
        if (!is_digit(text_[index_++])) return error(Grammar::InvalidNumber);
        std::int32_t exponent = text_[index_ - 1] - '0';
        while (is_digit(peek())) {
            const int digit = peek() - '0';
            eat();
            if (exponent > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
                // An exponent beyond 32 bits: infinity is refused, anything else is zero.
                if (!zero_significand && positive_exponent) return error(Grammar::NumberOutOfRange);
                while (is_digit(peek())) eat();
                out = {Number::Kind::Float, 0, 0, positive ? 0.0 : -0.0};
                return true;
            }
            // The value of the exponent serves only to detect this overflow; finish_float converts
            // the whole text again.
            exponent = exponent * 10 + digit;
        }
        return finish_float(start, zero_significand, out);
    }
    // More digits than 64 bits can hold and no fraction or exponent: converted as a double.
    if (!fits_64_bits) return finish_float(start, false, out);
    if (positive) {
        out = {Number::Kind::Unsigned, significand, 0, 0.0};
    } else if (significand == 0) {
        out = {Number::Kind::Float, 0, 0, -0.0};
    } else if (significand <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        // 0 - significand wraps in unsigned arithmetic and the cast gives back the negative value,
        // so that 9223372036854775808 becomes the smallest int64_t.
        out = {Number::Kind::Signed, 0, static_cast<std::int64_t>(0 - significand), 0.0};
    } else {
        // Below the smallest int64_t, such as -9223372036854775809: converted as a double.
        return finish_float(start, false, out);
    }
    return true;
}

bool Reader::finish_float(std::size_t start, bool zero_significand, Number& out) {
    const std::string_view number = text_.substr(start, index_ - start);
    const bool negative = number.front() == '-';
    double value = 0.0;
    // A zero significand leaves the value at 0.0, and the sign is applied below.
    if (!zero_significand) {
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        (void)end;
        if (ec == std::errc::result_out_of_range) {
            // "1e400" is too large and refused; "1e-400" is too small and becomes zero.
            if (overflows(number)) return error(Grammar::NumberOutOfRange);
            value = 0.0;
        }
    }
    // Keeps the sign of a zero or of an underflow: "-1e-400" gives -0.0.
    if (negative && value == 0.0) value = -0.0;
    out = {Number::Kind::Float, 0, 0, value};
    return true;
}

// Appends the kind and value of a parsed number, as the invalid-type and invalid-value messages
// show it.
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
            text::number_text::append_f64_with_point(out, number.f);
            out += '`';
            break;
    }
}

bool Reader::read_u8(std::uint8_t& out) {
    const int c = skip_whitespace();
    // A negative result from skip_whitespace means the text has ended.
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c != '-' && !is_digit(c)) return peek_invalid_type("u8");
    Number number;
    if (!parse_number(number)) return false;
    // Only a non-negative integer up to 255 fits. Example: 300 and -1 give "invalid value: integer
    // `300`, expected u8" and the same for -1; 1.5 and -0 are floats and give "invalid type".
    if (number.kind == Number::Kind::Unsigned && number.u <= 255) {
        out = static_cast<std::uint8_t>(number.u);
        return true;
    }
    std::string found;
    describe_number(number, found);
    data_error((number.kind == Number::Kind::Float ? "invalid type: " : "invalid value: ") + found +
               ", expected u8");
    // Places the error after the number that was read.
    fix_position();
    return false;
}

bool Reader::read_f32(float& out) {
    const int c = skip_whitespace();
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    if (c != '-' && !is_digit(c)) return peek_invalid_type("f32");
    Number number;
    if (!parse_number(number)) return false;
    // Every kind is accepted; integers go through double before they are rounded to float.
    switch (number.kind) {
        case Number::Kind::Unsigned: out = static_cast<float>(static_cast<double>(number.u)); break;
        case Number::Kind::Signed: out = static_cast<float>(static_cast<double>(number.i)); break;
        case Number::Kind::Float: out = static_cast<float>(number.f); break;
    }
    return true;
}

}  // namespace vesk::json
