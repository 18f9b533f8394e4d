#include "converter_vp_facebook.hpp"

#include <source_location>

#include "base/log.hpp"
#include "feed/batch_items.hpp"
#include "feed/envelope.hpp"
#include "feed/read_failure.hpp"
#include "models/package_json_model.hpp"
#include "models/xml_vp_facebook_model.hpp"
#include "xml/item_writer.hpp"

namespace vesk::converter_vp_facebook {

namespace {

constexpr std::string_view log_target = "vesk_fares_to_xml::converter_vp_facebook";

using models::package_json_model::PackageFareObject;
using models::xml_vp_facebook_model::PackageFeedItem;

// The item takes the hotel's first image, so a fare whose hotel has none cannot become an item.
std::string no_hotel_image_message(const PackageFareObject& fare) {
    return "Package fare `" + std::string(fare.tessaro_id) +
           "` cannot be converted: its hotel has no images";
}

void append_envelope_head(std::string& out, std::string_view title, std::string_view domain) {
    feed::envelope::append_rss_start(out);
    out.append("\n    <channel>\n    ");
    feed::envelope::append_title_element(out, title);
    out.append("\n    ");
    feed::envelope::append_link_element(out, domain);
    out.append("\n    ");
}

void append_envelope_tail(std::string& out) { out.append("\n    </channel>\n    </rss>"); }

}  // namespace

feed::FeedResult fare_to_vp_facebook_xml(std::string_view json_input) {
    auto fare = models::package_json_model::read_package_fare(json_input);
    if (!fare)
        return std::unexpected(feed::read_failure::single_fare_error(std::move(fare.error())));
    const auto item = PackageFeedItem::from_package_fare_object(fare->value);
    if (!item) {
        return std::unexpected(feed::FeedError{feed::FeedErrorKind::InvalidInput,
                                               no_hotel_image_message(fare->value)});
    }
    auto xml = xml::item_to_xml(*item);
    if (!xml)
        return std::unexpected(
            feed::FeedError{feed::FeedErrorKind::InvalidInput, std::move(xml.error().message)});
    return std::move(*xml);
}

feed::BatchResult write_fares_to_vp_facebook_xml(json::JsonText& json_input, std::string_view title,
                                                 std::string_view domain,
                                                 feed::Document& document) {
    base::log::HeldRecords skipped;  // follow "Parsed", which can only count the fares at the end
    append_envelope_head(document.text(), title, domain);
    feed::BatchItems items(document, "\n");

    PackageFeedItem item;  // one item reused for every fare, so its buffers are too
    // Each fare's item is written as soon as the fare is read.
    auto fare_count = models::package_json_model::read_each_package_fare(
        json_input, [&](const PackageFareObject& fare) {
            if (!item.assign_package_fare_object(fare)) {
                skipped.hold(base::log::Level::Error, std::source_location::current(),
                             no_hotel_image_message(fare));
                return true;
            }
            items.append(item, skipped);
            return document.at_boundary();
        });
    if (!fare_count) {
        return std::unexpected(
            feed::read_failure::batch_error(log_target, std::move(fare_count.error()), json_input));
    }
    base::log::emit(log_target, base::log::Level::Info, std::source_location::current(),
                    [&] { return "Parsed " + std::to_string(*fare_count) + " fare objects"; });
    skipped.emit_all(log_target);

    base::log::emit(log_target, base::log::Level::Info, std::source_location::current(), [&] {
        return "Processed xml vp_fb package feeds items: " + std::to_string(items.count());
    });
    append_envelope_tail(document.text());
    if (!document.finish())
        return std::unexpected(feed::FeedError{feed::FeedErrorKind::Stopped, {}});
    return items.count();
}

feed::FeedResult fares_to_vp_facebook_xml(std::string_view json_input, std::string_view title,
                                          std::string_view domain) {
    json::WholeJsonText json(json_input);
    feed::Document document(nullptr);
    // Items are shorter than the package fares they come from; a quarter more spares copying the
    // document as it grows for fares with few keys the item does not use.
    document.text().reserve(json_input.size() + json_input.size() / 4 + 4096);
    auto written = write_fares_to_vp_facebook_xml(json, title, domain, document);
    if (!written) return std::unexpected(std::move(written.error()));
    return std::move(document).take_text();
}

std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    std::string document;
    document.reserve(items.size() + title.size() + domain.size() + 256);
    append_envelope_head(document, title, domain);
    document.append(items);
    append_envelope_tail(document);
    return document;
}

}  // namespace vesk::converter_vp_facebook
