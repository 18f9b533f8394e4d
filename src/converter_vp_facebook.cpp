/*
 * Converts JSON vacation-package fares into Facebook package-feed XML without the flight_feed
 * templates. In the batch path, PackageFares plugs into the generic feed::write_batch.
 * read_each_package_fare streams each fare into one reused PackageFeedItem, which is appended to
 * the fare's shard of the output. In a batch, a fare whose hotel has no image is skipped and an
 * error record is held. In the single-fare call, the same case fails with InvalidInput.
 * package_checks become package_rules at compile time. The indented RSS envelope is written by two
 * free functions shared by the batch path, document_shape and complete_xml.
 */
#include "converter_vp_facebook.hpp"

#include <expected>
#include <optional>
#include <source_location>
#include <string>

#include "base/log.hpp"
#include "feed/batch.hpp"
#include "feed/batch_items.hpp"
#include "feed/envelope.hpp"
#include "feed/read_failure.hpp"
#include "feed/thread_item.hpp"
#include "models/package_json_model.hpp"
#include "models/xml_vp_facebook_model.hpp"
#include "xml/feed_rules.hpp"
#include "xml/item_writer.hpp"

namespace vesk::converter_vp_facebook {

namespace {

// Shared with PackageFares::log_target, so both name the same target.
constexpr std::string_view log_target = "vesk_fares_to_xml::converter_vp_facebook";

using models::package_json_model::PackageFareObject;
using models::xml_vp_facebook_model::PackageFeedItem;

// The item takes the hotel's first image, so a fare whose hotel has none cannot become an item.
std::string no_hotel_image_message(const PackageFareObject& fare) {
    // Quotes the fare's tessaro_id in backticks. The message is used both for the held batch
    // record and for the single-fare error.
    return "Package fare `" + std::string(fare.tessaro_id) +
           "` cannot be converted: its hotel has no images";
}

void append_envelope_head(std::string& out, std::string_view title, std::string_view domain) {
    // Each element after the RSS start goes on its own line with four-space indentation. The tail
    // mirrors this, closing channel and then rss.
    feed::envelope::append_rss_start(out);
    out.append("\n    <channel>\n    ");
    feed::envelope::append_title_element(out, title);
    out.append("\n    ");
    feed::envelope::append_link_element(out, domain);
    out.append("\n    ");
}

void append_envelope_tail(std::string& out) { out.append("\n    </channel>\n    </rss>"); }

// What the items are checked for; every other text element only for markup and characters.
constexpr xml::CheckedField package_checks[] = {
    {"g:product_id", xml::checks::required | xml::checks::id},
    {"g:origin_airport", xml::checks::airport_code | xml::checks::required},
    {"g:destination_airport", xml::checks::airport_code | xml::checks::required},
    {"g:image", xml::checks::link | xml::checks::required},
    {"g:url", xml::checks::link | xml::checks::required},
    {"g:price", xml::checks::price | xml::checks::required},
    {"g:currency_code", xml::checks::currency | xml::checks::required},
    {"g:image_url", xml::checks::link},
};
// Compile-time field rules from PackageFeedItem and package_checks. g:image_url is the only entry
// without required, so it is checked as a link but may be absent.
constexpr auto package_fields = xml::field_rules<PackageFeedItem>(package_checks);
constexpr xml::FeedRules package_rules{"vp-facebook", 2084, package_fields,
                                       xml::field_count<PackageFeedItem>,
                                       xml::id_field(package_fields)};

// The vacation-package feed's part in the batch skeleton (feed/batch.hpp): a fare whose hotel has
// no image is skipped; nothing is left to report once every fare is read.
struct PackageFares {
    static constexpr std::string_view log_target = converter_vp_facebook::log_target;
    static constexpr std::string_view separator = "\n";
    static constexpr std::string_view processed_message =
        "Processed xml vp_fb package feeds items: ";
    static constexpr const xml::FeedRules& rules = package_rules;

    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        converter_vp_facebook::append_envelope_head(out, title, domain);
    }
    static void append_envelope_tail(std::string& out) {
        converter_vp_facebook::append_envelope_tail(out);
    }

    static std::expected<std::size_t, json::ReadError> read_and_append(
        feed::JsonInput json_input, feed::BatchItems& items, base::log::HeldRecords& skipped) {
        PackageFeedItem item;  // one item reused for every fare, so its buffers are too
        const auto on_fare = [&](const PackageFareObject& fare) {
            // The shard is looked up before any conversion, so a fare of another shard costs no
            // item work.
            const auto shard = items.shard_of(fare.tessaro_id);
            if (!shard) return true;  // another batch's shard
            // On false the fare is held as an Error record with this call site's location. The
            // item is not appended, and the callback returns true, as it does for another shard's
            // fare.
            if (!item.assign_package_fare_object(fare)) {
                skipped.hold(base::log::Level::Error, std::source_location::current(),
                             no_hotel_image_message(fare));
                return true;
            }
            // `skipped` is passed on so append can hold records too. The callback then returns
            // items.at_boundary() to read_each_package_fare.
            items.append(item, *shard, skipped);
            return items.at_boundary();
        };
        // visit calls the generic lambda with whichever input JsonInput holds, so the same reader
        // serves each input kind. Its size_t result or ReadError comes back unchanged.
        return json_input.visit([&](auto& input) {
            return models::package_json_model::read_each_package_fare(input, on_fare);
        });
    }

    static std::optional<feed::FeedError> report() { return std::nullopt; }
};

}  // namespace

feed::FeedResult fare_to_vp_facebook_xml(std::string_view json_input) {
    // A read failure is turned into the single-fare error shape by read_failure::single_fare_error
    // before any item work starts.
    auto fare = models::package_json_model::read_package_fare(json_input);
    if (!fare)
        return std::unexpected(feed::read_failure::single_fare_error(std::move(fare.error())));
    // The item is taken by reference from feed::thread_item rather than built here.
    // assign_package_fare_object and thread_item_xml both work on that same object.
    auto& item = feed::thread_item<PackageFeedItem>();
    if (!item.assign_package_fare_object(fare->value)) {
        return std::unexpected(feed::FeedError{feed::FeedErrorKind::InvalidInput,
                                               no_hotel_image_message(fare->value)});
    }
    // A serialising error is reported as InvalidInput, keeping only its message.
    auto xml = feed::thread_item_xml(item);
    if (!xml)
        return std::unexpected(
            feed::FeedError{feed::FeedErrorKind::InvalidInput, std::move(xml.error().message)});
    return std::move(*xml);
}

feed::BatchResult write_fares_to_vp_facebook_xml(feed::JsonInput json_input, std::string_view title,
                                                 std::string_view domain,
                                                 feed::DocumentSet documents,
                                                 const feed::BatchOptions& options) {
    // Every member of PackageFares is static, so this fresh instance carries no state into
    // write_batch.
    PackageFares fares;
    return feed::write_batch(fares, json_input, title, domain, documents, options);
}

feed::FeedResult fares_to_vp_facebook_xml(std::string_view json_input, std::string_view title,
                                          std::string_view domain) {
    // The whole text is wrapped as one JSON input and written into a single Document, with default
    // batch options `{}`.
    json::WholeJsonText json(json_input);
    feed::Document document(nullptr);
    // Items are shorter than the package fares they come from; a quarter more spares copying the
    // document as it grows for fares with few keys the item does not use.
    document.text().reserve(json_input.size() + json_input.size() / 4 + 4096);
    auto written = write_fares_to_vp_facebook_xml(json, title, domain, document, {});
    // Batch errors are passed on unchanged. On success the written item count is dropped, and the
    // document's text is moved out.
    if (!written) return std::unexpected(std::move(written.error()));
    return std::move(document).take_text();
}

const xml::FeedRules& check_rules() { return package_rules; }

const xml::DocumentShape& document_shape() {
    // Built once, on the first call, from the same envelope functions the batch path uses, then
    // shared by reference.
    static const xml::DocumentShape shape = xml::document_shape<PackageFeedItem>(
        append_envelope_head, append_envelope_tail, PackageFares::separator);
    return shape;
}

std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    std::string document;
    // Adds 256 bytes for envelope markup: items of 1,000, a title of 20 and a domain of 30 reserve
    // 1,306.
    document.reserve(items.size() + title.size() + domain.size() + 256);
    // Written directly rather than through flight_feed::complete, with the same head and tail as
    // batch documents.
    append_envelope_head(document, title, domain);
    document.append(items);
    append_envelope_tail(document);
    return document;
}

}  // namespace vesk::converter_vp_facebook
