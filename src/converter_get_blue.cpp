/*
 * Produces the get_blue flight-feed XML by instantiating the feed::flight_feed templates with
 * GetBlueFeed. Its upper-case item fields keep price and currency apart and hold the two airport
 * codes in CUSTOM_LABEL_2 and CUSTOM_LABEL_3. get_blue_checks become get_blue_rules at compile
 * time, and check_rules and document_shape expose them with the <root> envelope. Unlike the other
 * flight feeds, before_image gives every item the default image as its additional image and
 * refreshes its description. That DESCRIPTION, not an airport code, is what missing_image_entry
 * returns.
 */
#include "converter_get_blue.hpp"

#include "feed/envelope.hpp"
#include "feed/flight_feed.hpp"
#include "models/xml_get_blue_model.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter_get_blue {

namespace {

// What the items are checked for; every other text element only for markup and characters.
constexpr xml::CheckedField get_blue_checks[] = {
    {"ID", xml::checks::required | xml::checks::id},
    {"PRICE", xml::checks::price | xml::checks::required},
    {"CURRENCY", xml::checks::currency | xml::checks::required},
    {"LINK", xml::checks::link | xml::checks::required},
    {"IMAGE_LINK", xml::checks::link | xml::checks::required},
    {"CUSTOM_LABEL_2", xml::checks::airport_code | xml::checks::required},
    {"CUSTOM_LABEL_3", xml::checks::airport_code | xml::checks::required},
    {"ADDITIONAL_IMAGE_LINK", xml::checks::link},
};
// Compile-time field rules from the item model and get_blue_checks. ADDITIONAL_IMAGE_LINK carries
// no required flag, unlike the other link fields.
constexpr auto get_blue_fields =
    xml::field_rules<models::xml_get_blue_model::FeedItem>(get_blue_checks);
constexpr xml::FeedRules get_blue_rules{"get-blue", 2084, get_blue_fields,
                                        xml::field_count<models::xml_get_blue_model::FeedItem>,
                                        xml::id_field(get_blue_fields)};

struct GetBlueFeed {
    using Item = models::xml_get_blue_model::FeedItem;
    static constexpr std::string_view log_target = "vesk_fares_to_xml::converter_get_blue";
    static constexpr std::string_view separator = "\n";
    static constexpr const xml::FeedRules& rules = get_blue_rules;
    static constexpr bool checks_city_names = true;

    static std::string& link(Item& item) { return item.LINK; }
    // Images are keyed by CUSTOM_LABEL_3, one of the two fields checked as airport codes.
    static const std::string& image_key(const Item& item) { return item.CUSTOM_LABEL_3; }
    // Every row carries the default image as its additional image, found in the map or not.
    static void before_image(Item& item, std::string_view default_image_url) {
        item.set_additional_image_link(default_image_url);
        // DESCRIPTION, which missing_image_entry hands back, is refreshed here for each item.
        item.set_description();
    }
    static std::string_view missing_image_entry(const Item& item) { return item.DESCRIPTION; }
    static void after_image(Item&, bool) {}
    static void check_city_names(const Item& item, base::OrderedTextSet& codes) {
        // CUSTOM_LABEL_0 is paired with the code in CUSTOM_LABEL_2, and CUSTOM_LABEL_1 with
        // CUSTOM_LABEL_3. Each empty label adds its paired airport code to `codes`.
        if (item.CUSTOM_LABEL_0.empty()) codes.insert(item.CUSTOM_LABEL_2);
        if (item.CUSTOM_LABEL_1.empty()) codes.insert(item.CUSTOM_LABEL_3);
    }
    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        // Same line layout as the Facebook feed's envelope, with <root> as the wrapper; the tail's
        // leading newline ends the last item's line.
        out.append(feed::envelope::xml_declaration).append("\n<root>\n");
        feed::envelope::append_title_element(out, title);
        out.push_back('\n');
        feed::envelope::append_link_element(out, domain);
        out.push_back('\n');
    }
    static void append_envelope_tail(std::string& out) { out.append("\n</root>"); }
};

}  // namespace

// The conversion entry points forward unchanged to the flight_feed templates for GetBlueFeed.
feed::FeedResult fare_to_get_blue_xml(std::string_view json_input) {
    return feed::flight_feed::single_fare<GetBlueFeed>(json_input);
}

feed::FeedResult fares_to_get_blue_xml(std::string_view json_input, std::string_view title,
                                       std::string_view domain, const base::TextMap& image_mapping,
                                       std::string_view default_image_url,
                                       std::string_view landing_page) {
    return feed::flight_feed::batch<GetBlueFeed>(json_input, title, domain, image_mapping,
                                                 default_image_url, landing_page);
}

feed::BatchResult write_fares_to_get_blue_xml(
    feed::JsonInput json_input, std::string_view title, std::string_view domain,
    const base::TextMap& image_mapping, std::string_view default_image_url,
    std::string_view landing_page, feed::DocumentSet documents, const feed::BatchOptions& options) {
    return feed::flight_feed::write_batch<GetBlueFeed>(json_input, title, domain, image_mapping,
                                                       default_image_url, landing_page, documents,
                                                       options);
}

const xml::FeedRules& check_rules() { return get_blue_rules; }

const xml::DocumentShape& document_shape() {
    // Built once, on the first call; later calls return the same object by reference.
    static const xml::DocumentShape shape = xml::document_shape<GetBlueFeed::Item>(
        GetBlueFeed::append_envelope_head, GetBlueFeed::append_envelope_tail,
        GetBlueFeed::separator);
    return shape;
}

std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    return feed::flight_feed::complete<GetBlueFeed>(title, domain, items);
}

}  // namespace vesk::converter_get_blue
