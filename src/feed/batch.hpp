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
//       static constexpr const xml::FeedRules& rules;         // what its items are checked for
//       static void append_envelope_head(std::string& out, std::string_view title,
//                                        std::string_view domain);
//       static void append_envelope_tail(std::string& out);
//       // Reads every fare and appends its item; the number of fares read, or the read's error.
//       std::expected<std::size_t, json::ReadError> read_and_append(
//           JsonInput json_input, BatchItems& items, base::log::HeldRecords& skipped);
//       // After "Parsed" and the skipped items' records: what the fares left to report, or the
//       // failure they amount to.
//       std::optional<FeedError> report();
//   };
#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "base/log.hpp"
#include "feed/batch_items.hpp"
#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "feed/read_failure.hpp"
#include "text/number_text.hpp"
#include "xml/escape.hpp"
#include "xml/well_formed.hpp"

namespace vesk::feed {

namespace batch_detail {

// The failure of an escaped batch whose setting holds a character that no escaping can make
// acceptable; nothing of the document is written then.
std::optional<FeedError> unacceptable_setting(std::string_view title, std::string_view domain);

}  // namespace batch_detail

// Writes the whole document of `fares` into `documents` (each shard a whole document of the
// feed's envelope); the number of items written. A failure found after some of a document was
// handed on (a reading error at a later fare, fares without city names) leaves what was handed on
// to be discarded.
template <class Fares>
BatchResult write_batch(Fares& fares, JsonInput json_input, std::string_view title,
                        std::string_view domain, DocumentSet documents,
                        const BatchOptions& options) {
    constexpr std::string_view target = Fares::log_target;
    base::log::HeldRecords skipped;  // follow "Parsed", which can only count the fares at the end

    std::string escaped_title;
    std::string escaped_domain;
    if (options.escape) {
        if (auto failure = batch_detail::unacceptable_setting(title, domain)) {
            return std::unexpected(std::move(*failure));
        }
        escaped_title = xml::escaped(title, xml::TextPlace::Element);
        escaped_domain = xml::escaped(domain, xml::TextPlace::Attribute);
        title = escaped_title;
        domain = escaped_domain;
    }
    if (options.check != nullptr) options.check->check_envelope(title, domain);
    bool written = true;
    documents.each([&](Document& document) {
        Fares::append_envelope_head(document.text(), title, domain);
        written = written && document.at_boundary();
    });
    if (!written) return std::unexpected(FeedError{FeedErrorKind::Stopped, {}});

    BatchItems items(documents, Fares::separator, Fares::rules, options);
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
    documents.each([&](Document& document) {
        Fares::append_envelope_tail(document.text());
        written = written && document.finish();
    });
    if (!written) return std::unexpected(FeedError{FeedErrorKind::Stopped, {}});
    return items.count();
}

}  // namespace vesk::feed
