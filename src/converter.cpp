/*
 * Turns JSON flight fares into Facebook flight-feed XML by instantiating the feed::flight_feed
 * templates with FacebookFeed, a struct of static hooks and constants. The three conversion entry
 * points differ only in what they take and give back: one fare, a whole array as one document, or
 * fares written into a document set with batch options. facebook_checks become facebook_rules at
 * compile time, and check_rules hands them out. document_shape pairs the item type with
 * FacebookFeed's envelope head, tail and separator. City names get their ampersands escaped by
 * hand when the writer does not escape, and airport codes with no city name are collected.
 */
#include "converter.hpp"

#include "feed/envelope.hpp"
#include "feed/flight_feed.hpp"
#include "models/xml_model.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter {

namespace {

// What the items are checked for; every other text element only for markup and characters.
constexpr xml::CheckedField facebook_checks[] = {
    {"origin_airport", xml::checks::airport_code | xml::checks::required},
    {"destination_airport", xml::checks::airport_code | xml::checks::required},
    {"price", xml::checks::price_with_currency | xml::checks::required},
    {"image", xml::checks::link | xml::checks::required, "image/url", "<url>", "</url>"},
    {"url", xml::checks::link | xml::checks::required},
    {"departure_date", xml::checks::departure_date},
    {"return_date", xml::checks::return_date},
    {"id", xml::checks::required | xml::checks::id},
};
// Computed at compile time from the item model and facebook_checks. Both the rules' field list and
// their id field come from this one value, so they stay in step when the checks change.
constexpr auto facebook_fields = xml::field_rules<models::xml_model::FeedItem>(facebook_checks);
constexpr xml::FeedRules facebook_rules{"facebook", 2084, facebook_fields,
                                        xml::field_count<models::xml_model::FeedItem>,
                                        xml::id_field(facebook_fields)};

// Every "&" becomes "&amp;", also one that already starts an entity.
void escape_ampersands(std::string& text) {
    // Trace: "A&B&C" finds '&' at 1, and inserting "amp;" at 2 gives "A&amp;B&C". The next search
    // starts at 2 and finds the '&' at 6, giving "A&amp;B&amp;C". Searching from found + 1 skips
    // the ampersand just handled, and the inserted "amp;" holds no '&', so the loop ends. A text
    // with no '&', or an empty one, is left as it is.
    std::size_t found = text.find('&');
    while (found != std::string::npos) {
        text.insert(found + 1, "amp;");
        found = text.find('&', found + 1);
    }
}

// Static-only traits struct: each conversion function below passes it as the template argument to
// feed::flight_feed, which takes its constants and hooks from it.
struct FacebookFeed {
    using Item = models::xml_model::FeedItem;
    static constexpr std::string_view log_target = "vesk_fares_to_xml::converter";
    static constexpr std::string_view separator = "\n";
    static constexpr const xml::FeedRules& rules = facebook_rules;
    static constexpr bool checks_city_names = true;

    // Returns a mutable reference so the url can be rewritten in the item itself.
    static std::string& link(Item& item) { return item.url; }
    // Images are keyed by the destination airport code, which missing_image_entry also hands back.
    static const std::string& image_key(const Item& item) { return item.destination_airport; }
    static void before_image(Item&, std::string_view) {}
    static std::string_view missing_image_entry(const Item& item) {
        return item.destination_airport;
    }
    // The contract writes city names with their ampersands escaped; an escaping writer escapes
    // them with every other text, and once is enough.
    static void after_image(Item& item, bool escaping) {
        // With escaping set, these fields are escaped along with the rest, and escaping here too
        // would turn "&" into "&amp;amp;".
        if (escaping) return;
        escape_ampersands(item.origin_city);
        escape_ampersands(item.destination_city);
    }
    // Only collects: an empty origin or destination city adds that leg's airport code to `codes`,
    // and filled names add nothing.
    static void check_city_names(const Item& item, base::OrderedTextSet& codes) {
        if (item.origin_city.empty()) codes.insert(item.origin_airport);
        if (item.destination_city.empty()) codes.insert(item.destination_airport);
    }
    static void append_envelope_head(std::string& out, std::string_view title,
                                     std::string_view domain) {
        // Puts the declaration, <listings>, title and link each on their own line; the tail opens
        // with a newline to end the last item's line.
        out.append(feed::envelope::xml_declaration).append("\n<listings>\n");
        feed::envelope::append_title_element(out, title);
        out.push_back('\n');
        feed::envelope::append_link_element(out, domain);
        out.push_back('\n');
    }
    static void append_envelope_tail(std::string& out) { out.append("\n</listings>"); }
};

}  // namespace

// Each public entry point only forwards to the flight_feed template for FacebookFeed, and results
// and errors come back unchanged.
feed::FeedResult fare_to_facebook_xml(std::string_view json_input) {
    return feed::flight_feed::single_fare<FacebookFeed>(json_input);
}

feed::FeedResult fares_to_facebook_xml(std::string_view json_input, std::string_view title,
                                       std::string_view domain, const base::TextMap& image_mapping,
                                       std::string_view default_image_url,
                                       std::string_view landing_page) {
    return feed::flight_feed::batch<FacebookFeed>(json_input, title, domain, image_mapping,
                                                  default_image_url, landing_page);
}

feed::BatchResult write_fares_to_facebook_xml(
    feed::JsonInput json_input, std::string_view title, std::string_view domain,
    const base::TextMap& image_mapping, std::string_view default_image_url,
    std::string_view landing_page, feed::DocumentSet documents, const feed::BatchOptions& options) {
    return feed::flight_feed::write_batch<FacebookFeed>(json_input, title, domain, image_mapping,
                                                        default_image_url, landing_page, documents,
                                                        options);
}

const xml::FeedRules& check_rules() { return facebook_rules; }

const xml::DocumentShape& document_shape() {
    // A function-local static is initialised once, on the first call, as the language guarantees,
    // and is then returned by reference to every caller.
    static const xml::DocumentShape shape = xml::document_shape<FacebookFeed::Item>(
        FacebookFeed::append_envelope_head, FacebookFeed::append_envelope_tail,
        FacebookFeed::separator);
    return shape;
}

std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items) {
    return feed::flight_feed::complete<FacebookFeed>(title, domain, items);
}

}  // namespace vesk::converter
