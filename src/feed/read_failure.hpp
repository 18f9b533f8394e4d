// What the feed operations make of a failed read of their JSON text.
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "base/log.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "json/json_reader.hpp"

namespace vesk::feed::read_failure {

// A single-fare operation: an early end of the text is UnexpectedEof, any other error InvalidData.
inline FeedError single_fare_error(json::ReadError error) {
    const FeedErrorKind kind = error.category == json::ErrorCategory::EndOfInput
                                   ? FeedErrorKind::UnexpectedEof
                                   : FeedErrorKind::InvalidData;
    return {kind, std::move(error.message)};
}

// A batch operation: logs the error and the text it was read from (JsonInput::logged_text) at
// Error, then fails with InvalidInput. A read that was stopped (see ErrorCategory::Stopped) is no
// reading error: nothing is logged.
inline FeedError batch_error(
    std::string_view log_target, json::ReadError error, JsonInput json_input,
    const std::source_location& location = std::source_location::current()) {
    if (error.category == json::ErrorCategory::Stopped) {
        return {FeedErrorKind::Stopped, {}};
    }
    base::log::emit(log_target, base::log::Level::Error, location,
                    [&] { return "Error parsing json: " + error.message; });
    base::log::emit(log_target, base::log::Level::Error, location,
                    [&] { return "Json string: " + json_input.logged_text(); });
    return {FeedErrorKind::InvalidInput, std::move(error.message)};
}

}  // namespace vesk::feed::read_failure
