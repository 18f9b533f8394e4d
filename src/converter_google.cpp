/*
 * Produces the Google flight-feed XML by instantiating the feed::flight_feed templates with
 * GoogleFeed. It is the plainest of the flight traits: its per-item hooks do nothing beyond naming
 * the url field and keying images by destination airport. google_checks become google_rules at
 * compile time, and check_rules and document_shape expose them with the compact <listings>
 * envelope. The entry points differ only in the form of their input and output, and they forward
 * everything unchanged.
 */
#include "converter_google.hpp"

#include "feed/envelope.hpp"
#include "feed/flight_feed.hpp"
#include "models/xml_google_model.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter_google {

namespace {

// What the items are checked for; every other text element only for markup and characters.
constexpr xml::CheckedField google_checks[] = {
    {"origin_airport", xml::checks::airport_code | xml::checks::required},
    {"destination_airport", xml::checks::airport_code | xml::checks::required},
    {"price", xml::checks::price_with_currency | xml::checks::required},
    {"image", xml::checks::link | xml::checks::required},
    {"url", xml::checks::link | xml::checks::required},
    {"departure_date", xml::checks::departure_date},
    {"return_date", xml::checks::return_date},
    {"id", xml::checks::required | xml::checks::id},
};
// Compile-time rules from the Google item model and google_checks. The image field is checked as a
// plain required link, with no extra path or wrapping tags as in the Facebook feed's checks.
constexpr auto google_fields = xml::field_rules<models::xml_google_model::FeedItem>(google_checks);
constexpr xml::FeedRules google_rules{"google", 2084, google_fields,
                                      xml::field_count<models::xml_google_model::FeedItem>,
                                      xml::id_field(google_fields)};

struct GoogleFeed {
    using Item = models::xml_google_model::FeedItem;
    static constexpr std::string_view log_target = "vesk_fares_to_xml::converter_google";
    // Empty, so items follow one another directly, which matches an envelope that adds no line
    // breaks.
    static constexpr std::string_view separator = "";
    static constexpr const xml::FeedRules& rules = google_rules;
    // With this false, check_city_names is left as an empty hook. The before_image and after_image
    // hooks are empty too.
    static constexpr bool checks_city_names = false;

    static std::string& link(Item& item) { return item.url; }
    // Images are looked up by destination airport code, and missing_image_entry returns that same
    // code.
    static const std::string& image_key(const Item& item) { return item.destination_airport; }
    static void before_image(Item&, std::string_view) {}
    static std::string_view missing_image_entry(const Item& item) {
        return item.destination_airport;
    }
    static void after_image(Item&, bool) {}
    static void check_city_names(const Item&, base::OrderedTextSet&) {}
    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        // The declaration, <listings>, title and link run together with no newlines, and the tail
        // simply closes <listings>.
        out.append(feed::envelope::xml_declaration).append("<listings>");
        feed::envelope::append_title_element(out, title);
        feed::envelope::append_link_element(out, domain);
    }
    static void append_envelope_tail(std::string& out) { out.append("</listings>"); }
};

}  // namespace

// Forwards to the single-fare template; the result or error is returned as it is.
feed::FeedResult fare_to_google_xml(std::string_view json_input) {
    return feed::flight_feed::single_fare<GoogleFeed>(json_input);
}

feed::FeedResult fares_to_google_xml(std::string_view json_input, std::string_view title,
                                     std::string_view domain, const base::TextMap& image_mapping,
                                     std::string_view default_image_url,
                                     std::string_view landing_page) {
    return feed::flight_feed::batch<GoogleFeed>(json_input, title, domain, image_mapping,
                                                default_image_url, landing_page);
}

feed::BatchResult write_fares_to_google_xml(
    feed::JsonInput json_input, std::string_view title, std::string_view domain,
    const base::TextMap& image_mapping, std::string_view default_image_url,
    std::string_view landing_page, feed::DocumentSet documents, const feed::BatchOptions& options) {
    return feed::flight_feed::write_batch<GoogleFeed>(json_input, title, domain, image_mapping,
                                                      default_image_url, landing_page, documents,
                                                      options);
}

const xml::FeedRules& check_rules() { return google_rules; }

const xml::DocumentShape& document_shape() {
    // A function-local static, built once on the first call and then shared by reference.
    static const xml::DocumentShape shape = xml::document_shape<GoogleFeed::Item>(
        GoogleFeed::append_envelope_head, GoogleFeed::append_envelope_tail, GoogleFeed::separator);
    return shape;
}

// The envelope comes from GoogleFeed through flight_feed::complete, wrapped around `items` as
// given.
std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    return feed::flight_feed::complete<GoogleFeed>(title, domain, items);
}

}  // namespace vesk::converter_google
