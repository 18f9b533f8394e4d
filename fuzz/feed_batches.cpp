/*
 * Maps each Feed to a table entry holding its traits, its flight batch function and its
 * FlightFeed. It runs a batch into one document and predicts the item each fare must give.
 * entry_of indexes the table by the enum's value, so the table order must match Feed. The
 * vacation-package entry has no batch pointer, and write_batch sends it to its own writer with
 * only the title and domain.
 */
#include "feed_batches.hpp"

#include "converter.hpp"
#include "converter_criteo.hpp"
#include "converter_get_blue.hpp"
#include "converter_google.hpp"
#include "converter_vp_facebook.hpp"
#include "feed/document.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "models/package_json_model.hpp"

namespace vesk::fuzz {

namespace {

using FlightBatch = vesk::feed::BatchResult (*)(vesk::feed::JsonInput, std::string_view,
                                                std::string_view, const base::TextMap&,
                                                std::string_view, std::string_view,
                                                vesk::feed::DocumentSet,
                                                const vesk::feed::BatchOptions&);

struct FeedEntry {
    FeedTraits traits;
    // The flight feeds' batch and items; the vacation-package feed has neither (null and unused).
    FlightBatch flight_batch;
    FlightFeed flight_feed;
};

const FeedEntry feeds[] = {
    {{"facebook", converter::check_rules, converter::document_shape, "listings", false},
     converter::write_fares_to_facebook_xml,
     FlightFeed::Facebook},
    {{"google", converter_google::check_rules, converter_google::document_shape, "listings", false},
     converter_google::write_fares_to_google_xml,
     FlightFeed::Google},
    {{"criteo", converter_criteo::check_rules, converter_criteo::document_shape, "rss", true},
     converter_criteo::write_fares_to_criteo_xml,
     FlightFeed::Criteo},
    {{"get-blue", converter_get_blue::check_rules, converter_get_blue::document_shape, "root",
      false},
     converter_get_blue::write_fares_to_get_blue_xml,
     FlightFeed::GetBlue},
    {{"vp-facebook", converter_vp_facebook::check_rules, converter_vp_facebook::document_shape,
      "rss", true},
     nullptr,
     FlightFeed::Facebook},
};

// There is no bounds check, so feed must be one of the five enumerators.
const FeedEntry& entry_of(Feed feed) { return feeds[static_cast<std::size_t>(feed)]; }

}  // namespace

// The modulo covers all five entries. For example, byte 7 gives 7 % 5 = 2, which is Criteo.
Feed feed_chosen_by(std::uint8_t byte) { return static_cast<Feed>(byte % std::size(feeds)); }

const FeedTraits& traits_of(Feed feed) { return entry_of(feed).traits; }

WrittenBatch write_batch(Feed feed, std::string_view fares, const BatchSettings& settings,
                         const vesk::feed::BatchOptions& options) {
    json::WholeJsonText text(fares);
    vesk::feed::Document document(nullptr);
    const FeedEntry& entry = entry_of(feed);
    // A null batch pointer selects the package writer, which takes no image or landing-page
    // settings.
    auto result = entry.flight_batch != nullptr
                      ? entry.flight_batch(text, settings.title, settings.domain,
                                           settings.image_mapping, settings.default_image_url,
                                           settings.landing_page, document, options)
                      : converter_vp_facebook::write_fares_to_vp_facebook_xml(
                            text, settings.title, settings.domain, document, options);
    // The text is moved out even when the batch failed.
    return {std::move(result), std::move(document).take_text()};
}

std::optional<std::vector<FareItem>> fare_items(Feed feed, std::string_view fares,
                                                const BatchSettings& settings) {
    std::vector<FareItem> items;
    // Package fares with no hotel image give no item and get no link sources.
    if (feed == Feed::VacationPackage) {
        const auto read = models::package_json_model::read_package_fares(fares);
        // A list that does not read gives nullopt and no items.
        if (!read) return std::nullopt;
        for (const auto& fare : read->value) {
            if (!fare.hotel.images.empty()) items.push_back({single_fare_item(fare), {}});
        }
        return items;
    }
    const auto read = models::json_model::read_fares(fares);
    if (!read) return std::nullopt;
    for (const auto& fare : read->value) {
        const auto& flight = fare.outbound_flight;
        items.push_back(
            {batch_item(entry_of(feed).flight_feed, fare, settings),
             {std::string(fare.market.value_or("ww")),
              std::string(flight.departure_airport_iata_code),
              std::string(flight.arrival_airport_iata_code), std::string(settings.landing_page)}});
    }
    return items;
}

}  // namespace vesk::fuzz
