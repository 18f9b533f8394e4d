#include "json/json_reader.hpp"

#include <string>

#include "text/debug_text.hpp"

// The grammar around the values: separators, nesting, the end of the text, windows, and the
// invalid-type reason for a value of the wrong kind.

namespace vesk::json {

// --- windows ---------------------------------------------------------------------------------

// A step can only have failed for want of text when its error lies at the window's end, and only
// while the text goes on; running it again on more text then gives the right answer, whether the
// first answer was an artefact of the window's end or not.
bool Reader::failed_for_want_of_text() const {
    return !json_.window_reaches_end() && error_.category != ErrorCategory::Stopped &&
           error_.positioned && error_.offset >= text_.size();
}

bool Reader::bring_in_more_text(const Checkpoint& from) {
    const std::size_t kept = text_.size() - from.index;
    if (!json_.slide(from.index)) return stop();
    // A text that brings nothing more would have the step run again for ever.
    if (json_.window().size() <= kept && !json_.window_reaches_end()) return stop();
    text_ = json_.window();
    index_ = 0;
    remaining_depth_ = from.remaining_depth;
    error_ = {};
    return true;
}

bool Reader::end_of_text() {
    while (true) {
        if (skip_whitespace() >= 0) return peek_error(Grammar::TrailingCharacters);
        if (json_.window_reaches_end()) return true;
        if (!bring_in_more_text({index_, remaining_depth_})) return false;
    }
}

// --- grammar ---------------------------------------------------------------------------------

bool Reader::end() {
    if (skip_whitespace() >= 0) return peek_error(Grammar::TrailingCharacters);
    return true;
}

bool Reader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingValue);
        const char c = text_[index_++];
        if (c != expected) return error(Grammar::ExpectedSomeIdent);
    }
    return true;
}

bool Reader::member_start_error(int c, bool after_comma) {
    if (!after_comma) {
        return peek_error(c < 0 ? Grammar::EofWhileParsingObject : Grammar::KeyMustBeAString);
    }
    if (c == '}') return peek_error(Grammar::TrailingComma);
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    return peek_error(Grammar::KeyMustBeAString);
}

bool Reader::colon_error() {
    if (peek() >= 0) return peek_error(Grammar::ExpectedColon);
    return peek_error(Grammar::EofWhileParsingObject);
}

bool Reader::enter_nesting() {
    if (--remaining_depth_ == 0) return peek_error(Grammar::RecursionLimitExceeded);
    return true;
}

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
            text::debug_text::append_debug_quoted(found, text);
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
    if (c < 0) return peek_error(Grammar::EofWhileParsingValue);
    return peek_invalid_type("a string");
}

}  // namespace vesk::json
