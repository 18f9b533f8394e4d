/*
 * Produces the Criteo flight-feed XML, an RSS document with a channel, by handing CriteoFeed to
 * the feed::flight_feed templates. criteo_checks become criteo_rules at compile time, and
 * check_rules and document_shape expose those rules and the envelope. Items are joined with no
 * separator, and the envelope adds no line breaks. Each item's title is built from its two city
 * names, and no airport codes are collected for empty city names.
 */
#include "converter_criteo.hpp"

#include "feed/envelope.hpp"
#include "feed/flight_feed.hpp"
#include "models/xml_criteo_model.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter_criteo {

namespace {

// What the items are checked for; every other text element only for markup and characters.
constexpr xml::CheckedField criteo_checks[] = {
    {"g:id", xml::checks::required | xml::checks::id},
    {"g:link", xml::checks::link | xml::checks::required},
    {"g:image_link", xml::checks::link | xml::checks::required},
    {"g:price", xml::checks::price_with_currency | xml::checks::required},
    {"origin_airport", xml::checks::airport_code | xml::checks::required},
    {"destination_airport", xml::checks::airport_code | xml::checks::required},
};
// Derived at compile time from the Criteo item model and criteo_checks, and used for both the
// field list and the id field below.
constexpr auto criteo_fields = xml::field_rules<models::xml_criteo_model::FeedItem>(criteo_checks);
// Criteo takes links of at most 1,024 characters.
constexpr xml::FeedRules criteo_rules{"criteo", 1024, criteo_fields,
                                      xml::field_count<models::xml_criteo_model::FeedItem>,
                                      xml::id_field(criteo_fields)};

// Same hook set as the other flight feeds. Here link and image_key return plain fields, and only
// after_image does any work.
struct CriteoFeed {
    using Item = models::xml_criteo_model::FeedItem;
    static constexpr std::string_view log_target = "vesk_fares_to_xml::converter_criteo";
    static constexpr std::string_view separator = "";
    static constexpr const xml::FeedRules& rules = criteo_rules;
    // False, with check_city_names an empty hook to match, so this feed collects no airport codes
    // for empty city names.
    static constexpr bool checks_city_names = false;

    static std::string& link(Item& item) { return item.link; }
    static const std::string& image_key(const Item& item) { return item.destination_airport; }
    static void before_image(Item&, std::string_view) {}
    static std::string_view missing_image_entry(const Item& item) {
        return item.destination_airport;
    }
    // Builds the title from both city names. The escaping flag is ignored, so this hook behaves
    // the same whether or not the writer escapes.
    static void after_image(Item& item, bool) {
        item.set_title(item.origin_city, item.destination_city);
    }
    static void check_city_names(const Item&, base::OrderedTextSet&) {}
    // Writes the RSS start, <channel>, title and link with no whitespace between them, in keeping
    // with the empty separator. The tail closes channel and then rss, in reverse order of opening.
    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        feed::envelope::append_rss_start(out);
        out.append("<channel>");
        feed::envelope::append_title_element(out, title);
        feed::envelope::append_link_element(out, domain);
    }
    static void append_envelope_tail(std::string& out) { out.append("</channel></rss>"); }
};

}  // namespace

// Forwards to flight_feed's single-fare template for CriteoFeed; the result or error is returned
// as it is.
feed::FeedResult fare_to_criteo_xml(std::string_view json_input) {
    return feed::flight_feed::single_fare<CriteoFeed>(json_input);
}

feed::FeedResult fares_to_criteo_xml(std::string_view json_input, std::string_view title,
                                     std::string_view domain, const base::TextMap& image_mapping,
                                     std::string_view default_image_url,
                                     std::string_view landing_page) {
    return feed::flight_feed::batch<CriteoFeed>(json_input, title, domain, image_mapping,
                                                default_image_url, landing_page);
}

feed::BatchResult write_fares_to_criteo_xml(
    feed::JsonInput json_input, std::string_view title, std::string_view domain,
    const base::TextMap& image_mapping, std::string_view default_image_url,
    std::string_view landing_page, feed::DocumentSet documents, const feed::BatchOptions& options) {
    return feed::flight_feed::write_batch<CriteoFeed>(json_input, title, domain, image_mapping,
                                                      default_image_url, landing_page, documents,
                                                      options);
}

const xml::FeedRules& check_rules() { return criteo_rules; }

const xml::DocumentShape& document_shape() {
    // Built once on the first call, then shared by reference on every later call.
    static const xml::DocumentShape shape = xml::document_shape<CriteoFeed::Item>(
        CriteoFeed::append_envelope_head, CriteoFeed::append_envelope_tail, CriteoFeed::separator);
    return shape;
}

std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    return feed::flight_feed::complete<CriteoFeed>(title, domain, items);
}

}  // namespace vesk::converter_criteo
