// The skeleton every batch follows, the four flight feeds' and the vacation-package feed's: the
// envelope's head, each fare's item written as soon as the fare is read, then the records and
// checks that can only come once every fare is read, and the envelope's tail.
//
// A feed takes part through an object that says what differs:
//
//   struct Fares {
//       static constexpr std::string_view log_target;         // "vesk_fares_to_xml::converter..."
//       static constexpr std::string_view separator;          // between two item texts
//       static constexpr std::string_view processed_message;  // "Processed ...: " + item count
//       void append_envelope_head(std::string& out);
//       // Reads every fare and appends its item; the number of fares read, or the read's error.
//       std::expected<std::size_t, json::ReadError> read_and_append(
//           json::JsonText& json_input, BatchItems& items, base::log::HeldRecords& skipped);
//       // After "Parsed" and the skipped items' records: what the fares left to report, or the
//       // failure they amount to.
//       std::optional<FeedError> report();
//       void append_envelope_tail(std::string& out);
//   };
#pragma once

#include <source_location>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "feed/batch_items.hpp"
#include "feed/document.hpp"
#include "feed/feed_result.hpp"
#include "feed/read_failure.hpp"
#include "json/json_text.hpp"

namespace vesk::feed {

// Writes the whole document of `fares` into `document`; the number of items written. A failure
// found after some of the document was handed on (a reading error at a later fare, fares without
// city names) leaves what was handed on to be discarded.
template <class Fares>
BatchResult write_batch(Fares& fares, json::JsonText& json_input, Document& document) {
    constexpr std::string_view target = Fares::log_target;
    base::log::HeldRecords skipped;  // follow "Parsed", which can only count the fares at the end

    fares.append_envelope_head(document.text());
    BatchItems items(document, Fares::separator);
    auto fare_count = fares.read_and_append(json_input, items, skipped);
    if (!fare_count) {
        return std::unexpected(
            read_failure::batch_error(target, std::move(fare_count.error()), json_input));
    }
    base::log::emit(target, base::log::Level::Info, std::source_location::current(),
                    [&] { return "Parsed " + std::to_string(*fare_count) + " fare objects"; });
    skipped.emit_all(target);
    if (auto failure = fares.report()) return std::unexpected(std::move(*failure));

    base::log::emit(target, base::log::Level::Info, std::source_location::current(), [&] {
        return std::string(Fares::processed_message) + std::to_string(items.count());
    });
    fares.append_envelope_tail(document.text());
    if (!document.finish()) return std::unexpected(FeedError{FeedErrorKind::Stopped, {}});
    return items.count();
}

}  // namespace vesk::feed
