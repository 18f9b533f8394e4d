/*
 * Checks and discards JSON values the reader has no use for, without converting numbers or
 * decoding strings. skip_value starts skip_shallow_value, which recurses once per nested array or
 * object. Once recursion_depth levels are used up, or at a byte that begins none of its shapes, it
 * hands the rest of the value to skip_deep_value, which walks it with an explicit stack kept in
 * skip_stack_. Strings go through skip_string_rest and skip_escape, and numbers through
 * skip_number. Each reports the first malformation through the reader's error functions and
 * returns false.
 */
#include <cstdint>

#include "json/json_reader.hpp"

// Skipping: values of keys no record knows, checked for being well-formed and discarded.

namespace vesk::json {

namespace {

// Skipped values are taken apart by recursion this deep, the rest of a deeper value by the loop of
// skip_deep_value, whose depth costs memory rather than call stack.
constexpr int recursion_depth = 32;

}  // namespace

// Each container level uses one of the 32 levels, so the 33rd nested array or object is finished
// by skip_deep_value.
bool Reader::skip_value() { return skip_shallow_value(recursion_depth); }

// The common shapes, a level of recursion each: strings, numbers, literals, and arrays and objects
// whose nesting stays within `depth`.
bool Reader::skip_shallow_value(int depth) {
    // skip_whitespace leaves c unconsumed. Each branch eats it only where the callee expects it
    // gone: skip_string after the quote, skip_number after a minus sign but not before a digit,
    // since it checks the first digit itself.
    int c = skip_whitespace();
    if (c == '"') {
        eat();
        return skip_string();
    }
    if (c == '-') {
        eat();
        return skip_number();
    }
    if (is_digit(c)) return skip_number();
    switch (c) {
        // The first letter is already matched; parse_ident checks the remaining letters.
        case 'n': eat(); return parse_ident("ull");
        case 't': eat(); return parse_ident("rue");
        case 'f': eat(); return parse_ident("alse");
        case '{': {
            // Out of recursion levels: the whole object goes to skip_deep_value from its opening
            // byte, which is why the brace is not eaten first.
            if (depth == 0) return skip_deep_value();
            eat();
            c = skip_whitespace();
            if (c == '}') {
                eat();
                return true;
            }
            // On each pass c holds the byte after the brace or after a comma, not yet consumed.
            while (true) {
                // After a comma, a closing brace is no key either.
                if (c != '"') {
                    return peek_error(c < 0 ? Grammar::EofWhileParsingObject
                                            : Grammar::KeyMustBeAString);
                }
                eat();
                if (!skip_string()) return false;
                c = skip_whitespace();
                if (c != ':') {
                    return peek_error(c < 0 ? Grammar::EofWhileParsingObject
                                            : Grammar::ExpectedColon);
                }
                eat();
                // depth - 1 accounts for this object's level; a member value nested deeper than
                // the budget is finished by skip_deep_value.
                if (!skip_shallow_value(depth - 1)) return false;
                c = skip_whitespace();
                if (c == ',') {
                    eat();
                    c = skip_whitespace();
                    continue;
                }
                if (c == '}') {
                    eat();
                    return true;
                }
                return peek_error(c < 0 ? Grammar::EofWhileParsingObject
                                        : Grammar::ExpectedObjectCommaOrEnd);
            }
        }
        case '[': {
            if (depth == 0) return skip_deep_value();
            eat();
            c = skip_whitespace();
            if (c == ']') {
                eat();
                return true;
            }
            // At the end of the text the list error is reported here, rather than as the missing
            // value skip_shallow_value would report.
            if (c < 0) return peek_error(Grammar::EofWhileParsingList);
            while (true) {
                // No whitespace is skipped after a comma, because skip_shallow_value does that
                // itself; a trailing comma as in [1,] reaches ']' there and ends as
                // ExpectedSomeValue from skip_deep_value.
                if (!skip_shallow_value(depth - 1)) return false;
                c = skip_whitespace();
                if (c == ',') {
                    eat();
                    continue;
                }
                if (c == ']') {
                    eat();
                    return true;
                }
                return peek_error(c < 0 ? Grammar::EofWhileParsingList
                                        : Grammar::ExpectedListCommaOrEnd);
            }
        }
        // The end of the text and bytes that begin no value are left to skip_deep_value, whose
        // first switch reports EofWhileParsingValue or ExpectedSomeValue.
        default: return skip_deep_value();
    }
}

// Tests one value of any shape and depth for being well-formed and discards it. Iterative: the
// open arrays and objects are kept on a byte stack, so depth costs memory, never call stack.
bool Reader::skip_deep_value() {
    // skip_stack_ is reused across calls, so it must start empty. It holds the outer open
    // containers, while enclosing holds the innermost one waiting for its next element, with 0
    // meaning none; a scalar element then costs no push or pop.
    skip_stack_.clear();
    int enclosing = 0;
    while (true) {
        const int c = skip_whitespace();
        // frame stays 0 after a complete scalar and becomes '[' or '{' for a container just
        // opened.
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
                // The container that held this one moves onto the stack, and the new container
                // becomes the frame.
                if (enclosing != 0) skip_stack_.push_back(static_cast<char>(enclosing));
                enclosing = 0;
                eat();
                frame = c;
                break;
            default: return peek_error(Grammar::ExpectedSomeValue);
        }

        bool accept_comma = false;
        // A scalar is finished: its container becomes the frame and may now take a comma or its
        // closing byte. With no container, the whole value was this scalar.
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

        // Here frame is the innermost open container, the stack holds every outer one, and
        // enclosing is 0. Each closing byte pops a level. Example [1,[2]]: after 2, ']' closes the
        // inner list, the outer '[' is popped, and the last ']' closes it with the stack empty.
        while (true) {
            int c = skip_whitespace();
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
                // A container that was just opened and not closed at once: its first element
                // follows, and no comma is allowed.
                break;
            }
            eat();
            // The closed container was the outermost, so the value is complete.
            if (skip_stack_.empty()) return true;
            frame = static_cast<unsigned char>(skip_stack_.back());
            skip_stack_.pop_back();
            accept_comma = true;
        }

        // Every object element, whether first or after a comma, begins with a key and a colon; a
        // trailing comma as in {"a":1,} fails here with KeyMustBeAString.
        if (frame == '{') {
            int c = skip_whitespace();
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
        // The frame waits as enclosing while the next pass reads its element.
        enclosing = frame;
    }
}

// Consumes the string through its closing quote, one plain run at a time, then handles the byte
// that ended each run.
bool Reader::skip_string_rest() {
    while (true) {
        index_ = plain_run_end(index_);
        if (index_ == text_.size()) return error(Grammar::EofWhileParsingString);
        const char c = text_[index_];
        // A skipped string reports a control byte at its own position, a read one after it.
        if (c != '"' && c != '\\') {
            // With check_utf8_ set, a run-ending byte of 0x80 or more is reported as invalid UTF-8
            // rather than as a control byte.
            if (check_utf8_ && static_cast<unsigned char>(c) >= 0x80) return invalid_utf8_error();
            return error(Grammar::ControlCharacterWhileParsingString);
        }
        // The quote or backslash is consumed here; for a backslash, skip_escape reads the byte
        // after it.
        ++index_;
        if (c == '"') return true;
        if (!skip_escape()) return false;
    }
}

// Escapes of a skipped string are only checked for their form: a lone surrogate is accepted.
bool Reader::skip_escape() {
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
    // The escape letter is consumed here; an unknown one such as x gives InvalidEscape.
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
            // The four hex digits are checked for form and consumed, and their value is dropped.
            return decode_hex_escape(ignored);
        }
        default: return error(Grammar::InvalidEscape);
    }
}

// A skipped number is checked for its form only; it is never converted.
bool Reader::skip_number() {
    // Called at the first digit, or just after a minus sign, where the byte may be anything: in -x
    // the x is consumed and the number fails with InvalidNumber.
    const int first = peek();
    if (first >= 0) eat();
    if (first == '0') {
        // A leading zero takes no more digits: 0 and 0.5 pass, while 012 fails.
        if (is_digit(peek())) return peek_error(Grammar::InvalidNumber);
    } else if (first >= '1' && first <= '9') {
        while (is_digit(peek())) eat();
    } else {
        return error(Grammar::InvalidNumber);
    }
    if (peek() == '.') {
        eat();
        // A fraction needs at least one digit, so 1. and 1.e5 fail.
        if (!is_digit(peek())) return peek_error(Grammar::InvalidNumber);
        while (is_digit(peek())) eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        const int digit = peek();
        if (digit >= 0) eat();
        // An exponent needs a digit after its optional sign: 1e and 1e+ fail, while 1E-7 passes.
        if (!is_digit(digit)) return error(Grammar::InvalidNumber);
        while (is_digit(peek())) eat();
    }
    // The number ends at the first byte that cannot continue it; that byte, as in 12x, is left for
    // the caller to accept or reject.
    return true;
}

}  // namespace vesk::json
