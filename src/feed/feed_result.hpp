// Result type shared by every feed operation.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace vesk::feed {

enum class FeedErrorKind {
    InvalidInput,    // a batch read failed, fares lack city names, or an item cannot be written
    InvalidData,     // a single-fare read failed with a syntax or data error
    UnexpectedEof,   // a single-fare read failed because the text ended early
    InvalidSetting,  // a setting that the batch asked of it cannot hold: an escaped document's
                     // title or self link with a character XML forbids
    Stopped,         // a batch was stopped by where its text comes from or where its document
                     // goes, which keep the reason; the message is empty
};

struct FeedError {
    FeedErrorKind kind;
    std::string message;
};

// Feed operations never throw on bad input: they return their text or a FeedError.
using FeedResult = std::expected<std::string, FeedError>;

// A batch that writes its document into a Document: the number of items written, or a FeedError.
using BatchResult = std::expected<std::int64_t, FeedError>;

}  // namespace vesk::feed
