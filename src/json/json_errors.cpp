/*
 * Turns a grammar reason into its message and category, and records each failure on the Reader as
 * a reason, a category and a byte offset, leaving the line and column until take_error builds the
 * final message. Grammar errors take their offset at once: error uses the current index,
 * peek_error one byte past it. Data errors start without a position, so the caller can move past
 * closing brackets or braces before fix_position sets it. stop records a read halted from outside,
 * which take_error turns into an empty Stopped error.
 */
#include <algorithm>
#include <string>

#include "json/json_reader.hpp"

// Reading errors: their reasons, categories and positions, built only when a read fails.

namespace vesk::json {

namespace {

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
        case Grammar::InvalidUnicodeCodePoint: return "invalid unicode code point";
    }
    // Reached only for a value that is none of the enumerators, since every listed reason returns
    // inside the switch.
    return "invalid JSON";
}

ErrorCategory grammar_category(Grammar reason) {
    switch (reason) {
        case Grammar::EofWhileParsingList:
        case Grammar::EofWhileParsingObject:
        case Grammar::EofWhileParsingString:
        case Grammar::EofWhileParsingValue: return ErrorCategory::EndOfInput;
        // Only the four EOF reasons mean the text ended too soon; every other reason is a syntax
        // error.
        default: return ErrorCategory::Syntax;
    }
}

}  // namespace

// --- positions -------------------------------------------------------------------------------

TextPosition position_in(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    const std::size_t last_line_feed = before.rfind('\n');
    const std::size_t start_of_line =
        last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
    // Every line feed in `before` lies before start_of_line, so this counts the lines above the
    // offset's own.
    const std::size_t line_feeds = static_cast<std::size_t>(std::count(
        before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start_of_line), '\n'));
    return {1 + line_feeds, offset - start_of_line};
}

// --- errors ----------------------------------------------------------------------------------

bool Reader::error(Grammar reason) {
    error_ = {std::string(grammar_reason(reason)), grammar_category(reason), index_, true};
    return false;
}

bool Reader::peek_error(Grammar reason) {
    // Points at the byte after the current one, clamped so that an error at the end of the text
    // never lies past it: with 5 bytes and index 5 the offset stays 5.
    error_ = {std::string(grammar_reason(reason)), grammar_category(reason),
              std::min(text_.size(), index_ + 1), true};
    return false;
}

bool Reader::data_error(std::string reason) {
    // Offset 0 and unpositioned: fix_position or the end_*_after_error steps set the real offset
    // later.
    error_ = {std::move(reason), ErrorCategory::Data, 0, false};
    return false;
}

bool Reader::duplicate_field(std::string_view key) {
    return data_error("duplicate field `" + std::string(key) + "`");
}

bool Reader::missing_field(std::string_view key) {
    return data_error("missing field `" + std::string(key) + "`");
}

bool Reader::invalid_length(std::size_t elements, std::string_view record,
                            std::size_t record_elements) {
    // Example: 2, "tuple", 3 gives "invalid length 2, expected tuple with 3 elements"; a count of
    // 1 takes the singular.
    return data_error("invalid length " + std::to_string(elements) + ", expected " +
                      std::string(record) + " with " + std::to_string(record_elements) +
                      (record_elements == 1 ? " element" : " elements"));
}

void Reader::fix_position() {
    // Keeps the first position recorded, so grammar errors and errors already fixed are not moved.
    if (!error_.positioned) {
        error_.offset = index_;
        error_.positioned = true;
    }
}

ReadError Reader::take_error() const {
    // A stopped read carries no message and no position.
    if (error_.category == ErrorCategory::Stopped) return {{}, ErrorCategory::Stopped};
    const TextPosition position = json_.position_of(error_.offset);
    std::string message = error_.reason;
    message += " at line ";
    message += std::to_string(position.line);
    message += " column ";
    message += std::to_string(position.column);
    return {std::move(message), error_.category};
}

bool Reader::stop() {
    // Marked as positioned so that a later fix_position leaves it as it is.
    error_ = {{}, ErrorCategory::Stopped, index_, true};
    return false;
}

}  // namespace vesk::json
