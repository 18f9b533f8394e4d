// The flow shared by the four flight feeds: the single-fare item and the batch document.
//
// A feed takes part through a policy type that says only what differs between the feeds:
//
//   struct Feed {
//       using Item = ...;                                  // the feed's item record
//       static constexpr std::string_view log_target;      // "vesk_fares_to_xml::converter..."
//       static constexpr std::string_view separator;       // between two item texts
//       static std::string& link(Item&);                   // receives the landing-page link
//       static const std::string& image_key(const Item&);  // looked up in the image map
//       static void before_image(Item&, std::string_view default_image_url);
//       static std::string_view missing_image_entry(const Item&);
//       // After the image; `escaping` when the writer escapes every text itself.
//       static void after_image(Item&, bool escaping);
//       static void check_city_names(const Item&, OrderedTextSet& codes);
//       static constexpr bool checks_city_names;            // Facebook and get_blue
//       static void append_envelope_head(std::string& out, std::string_view title,
//                                        std::string_view domain);
//       static void append_envelope_tail(std::string& out);
//       static constexpr const xml::FeedRules& rules;       // what its items are checked for
//   };
#pragma once

#include <expected>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"
#include "base/ordered_text_set.hpp"
#include "base/text_index.hpp"
#include "base/text_map.hpp"
#include "feed/batch.hpp"
#include "feed/batch_items.hpp"
#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "feed/landing_page.hpp"
#include "feed/read_failure.hpp"
#include "feed/thread_item.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "xml/feed_rules.hpp"
#include "xml/item_writer.hpp"

namespace vesk::feed::flight_feed {

// The item of one fare, written just as the feed's item record builds it.
template <class Feed>
FeedResult single_fare(std::string_view json_input) {
    auto fare = models::json_model::read_fare(json_input);
    if (!fare) return std::unexpected(read_failure::single_fare_error(std::move(fare.error())));
    auto& item = thread_item<typename Feed::Item>();
    item.assign_fare_object(fare->value);
    auto xml = thread_item_xml(item);
    if (!xml)
        return std::unexpected(
            FeedError{FeedErrorKind::InvalidInput, std::move(xml.error().message)});
    return std::move(*xml);
}

// A flight feed's part in the batch skeleton (batch.hpp): each fare's item completed with its
// landing-page link and image; the airport codes without images reported, and without city
// names failed, once every fare is read.
template <class Feed>
class FlightFares {
public:
    static constexpr std::string_view log_target = Feed::log_target;
    static constexpr std::string_view separator = Feed::separator;
    static constexpr std::string_view processed_message = "Processed xml feeds items: ";
    static constexpr const xml::FeedRules& rules = Feed::rules;

    FlightFares(const base::TextMap& image_mapping, std::string_view default_image_url,
                std::string_view landing_page, bool escaping)
        : default_image_url_(default_image_url), links_(landing_page), escaping_(escaping) {
        images_.reserve(image_mapping.size());
        for (const auto& [key, image] : image_mapping) {
            image_keys_.insert(key);
            images_.push_back(image);
        }
    }

    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        Feed::append_envelope_head(out, title, domain);
    }
    static void append_envelope_tail(std::string& out) { Feed::append_envelope_tail(out); }

    std::expected<std::size_t, json::ReadError> read_and_append(JsonInput json_input,
                                                                BatchItems& items,
                                                                base::log::HeldRecords& skipped) {
        typename Feed::Item item;  // one item reused for every fare, so its buffers are too
        const auto on_fare = [&](const models::json_model::FareObject& fare) {
            const auto shard = items.shard_of(fare.tessaro_id);
            if (!shard) return true;  // another batch's shard
            complete(item, fare);
            items.append(item, *shard, skipped);
            return items.at_boundary();
        };
        return json_input.visit(
            [&](auto& input) { return models::json_model::read_each_fare(input, on_fare); });
    }

    std::optional<FeedError> report() const {
        if (!with_no_images_.empty()) {
            base::log::emit(log_target, base::log::Level::Info, std::source_location::current(),
                            [&] {
                                return "No image url for: " + with_no_images_.join(",") +
                                       " trying the DEFAULT_IMAGE_URL";
                            });
        }
        if (!with_no_city_names_.empty()) {
            return FeedError{FeedErrorKind::InvalidInput,
                             "No translations available for : " + with_no_city_names_.join(",")};
        }
        return std::nullopt;
    }

private:
    void complete(typename Feed::Item& item, const models::json_model::FareObject& fare) {
        item.assign_fare_object(fare);
        links_.fill(Feed::link(item), fare);  // the link is made straight in the item
        const std::size_t image = image_keys_.find(Feed::image_key(item));
        Feed::before_image(item, default_image_url_);
        if (image != base::TextIndex::npos) {
            item.set_image_url(images_[image]);
        } else {
            with_no_images_.insert(Feed::missing_image_entry(item));
            item.set_image_url(default_image_url_);
        }
        Feed::after_image(item, escaping_);
        if constexpr (Feed::checks_city_names) {
            Feed::check_city_names(item, with_no_city_names_);
        }
    }

    // The image mapping, found by key: each key's image at its number. The mapping outlives the
    // batch.
    base::TextIndex image_keys_;
    std::vector<std::string_view> images_;
    std::string_view default_image_url_;
    LandingPage links_;
    bool escaping_;
    base::OrderedTextSet with_no_images_;
    base::OrderedTextSet with_no_city_names_;
};

// The whole document for a list of fares, written into `document`: every item completed with its
// landing-page link and image, inside the feed's envelope.
template <class Feed>
BatchResult write_batch(JsonInput json_input, std::string_view title, std::string_view domain,
                        const base::TextMap& image_mapping, std::string_view default_image_url,
                        std::string_view landing_page, DocumentSet documents,
                        const BatchOptions& options) {
    FlightFares<Feed> fares(image_mapping, default_image_url, landing_page, options.escape);
    return feed::write_batch(fares, json_input, title, domain, documents, options);
}

// The whole document for the JSON text of a list of fares, as one text.
template <class Feed>
FeedResult batch(std::string_view json_input, std::string_view title, std::string_view domain,
                 const base::TextMap& image_mapping, std::string_view default_image_url,
                 std::string_view landing_page) {
    json::WholeJsonText json(json_input);
    Document document(nullptr);
    // A flight feed writes about as many bytes as it reads (up to a third more for get_blue):
    // room for half as much again spares copying the document as it grows.
    document.text().reserve(json_input.size() + json_input.size() / 2 + 4096);
    auto written = write_batch<Feed>(json, title, domain, image_mapping, default_image_url,
                                     landing_page, document, BatchOptions{});
    if (!written) return std::unexpected(std::move(written.error()));
    return std::move(document).take_text();
}

// The envelope of `Feed` around already joined item texts.
template <class Feed>
std::string complete(std::string_view title, std::string_view domain, std::string_view items) {
    std::string document;
    document.reserve(items.size() + title.size() + domain.size() + 256);
    Feed::append_envelope_head(document, title, domain);
    document.append(items);
    Feed::append_envelope_tail(document);
    return document;
}

}  // namespace vesk::feed::flight_feed
