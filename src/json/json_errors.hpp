// Reading errors: what failed, in which category, and where.
//
// The reader keeps only the reason and a byte offset while it reads; the message with its line
// and column is built on the cold path, once the read has failed (json_errors.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace vesk::json {

enum class ErrorCategory {
    EndOfInput,  // the text ended before the value was complete
    Syntax,      // the text is not JSON of the accepted grammar
    Data,        // the JSON does not fit the record (types, lengths, missing or duplicate fields)
    Stopped,     // no fault of the text: its source or the receiver of the elements stopped the
                 // read and keeps the reason; the message is empty
};

// A failed read: the reason followed by " at line L column C".
struct ReadError {
    std::string message;
    ErrorCategory category;
};

// The grammar's reasons; the first four are of the end-of-input category, the others syntax.
enum class Grammar : std::uint8_t {
    EofWhileParsingList,                 // a list not closed when the text ends
    EofWhileParsingObject,               // an object not closed when the text ends
    EofWhileParsingString,               // a string not closed when the text ends
    EofWhileParsingValue,                // no value, or a value cut short, at the end
    ExpectedColon,                       // something else after a key
    ExpectedListCommaOrEnd,              // something else after a list element
    ExpectedObjectCommaOrEnd,            // something else after an object member
    ExpectedSomeIdent,                   // a misspelt true, false or null
    ExpectedSomeValue,                   // no value where one must be
    InvalidEscape,                       // a backslash not followed by an escape of JSON
    InvalidNumber,                       // a number not of JSON's form
    NumberOutOfRange,                    // a number beyond the range of a double
    ControlCharacterWhileParsingString,  // a raw byte below 0x20 in a string
    KeyMustBeAString,                    // an object member that does not start with a string
    LoneLeadingSurrogateInHexEscape,     // a \u surrogate escape that is not part of a pair
    TrailingComma,                       // a comma before a closing bracket or brace
    TrailingCharacters,                  // more than whitespace after the value
    UnexpectedEndOfHexEscape,            // a leading surrogate escape not followed by an escape
    RecursionLimitExceeded,              // more than 127 levels of records and lists
    InvalidUnicodeCodePoint,             // bytes of a string that are not UTF-8
};

}  // namespace vesk::json
