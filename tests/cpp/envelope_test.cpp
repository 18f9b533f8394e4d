// Each feed's envelope as complete_xml writes it, and the batch documents as that envelope around
// their items: with no fares, and, where a batch adds nothing to the single-fare items (Google
// with empty settings, the vacation packages), around the single-fare items joined by the feed's
// separator.
#include <string>
#include <string_view>

#include "base/text_map.hpp"
#include "check.hpp"
#include "converter.hpp"
#include "converter_criteo.hpp"
#include "converter_get_blue.hpp"
#include "converter_google.hpp"
#include "converter_vp_facebook.hpp"

namespace {

constexpr std::string_view title = "Offers & more";  // inserted as they are, unescaped
constexpr std::string_view domain = "https://example.com/feed.xml?a=1&b=2";
// Two items joined by one newline. The envelopes are expected to insert them verbatim, with no
// separator of their own before or after.
constexpr std::string_view items = "<item>1</item>\n<item>2</item>";

constexpr std::string_view declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr std::string_view rss = R"(<rss xmlns:g="http://base.google.com/ns/1.0" version="2.0">)";
// Built from the same raw title and domain, so the expected envelopes differ only in their
// declaration, root tags and whitespace.
const std::string title_element = "<title>" + std::string(title) + "</title>";
const std::string link_element = R"(<link rel="self" href=")" + std::string(domain) + R"("/>)";

// Parts are concatenated in order with nothing between them, so every newline and indent of an
// expected envelope is spelled out in its parts.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

void test_envelopes() {
    namespace c = vesk;
    // The plain converter writes the XML declaration, then newline-separated listings lines.
    // converter_google writes the same elements with no whitespace. converter_criteo drops the
    // declaration and wraps a channel in an rss root with the g namespace. converter_get_blue uses
    // a root element. converter_vp_facebook indents each line, including the closing rss tag, by
    // four spaces.
    CHECK_EQ(c::converter::complete_xml(title, domain, items),
             joined({declaration, "\n<listings>\n", title_element, "\n", link_element, "\n", items,
                     "\n</listings>"}));
    CHECK_EQ(
        c::converter_google::complete_xml(title, domain, items),
        joined({declaration, "<listings>", title_element, link_element, items, "</listings>"}));
    CHECK_EQ(c::converter_criteo::complete_xml(title, domain, items),
             joined({rss, "<channel>", title_element, link_element, items, "</channel></rss>"}));
    CHECK_EQ(c::converter_get_blue::complete_xml(title, domain, items),
             joined({declaration, "\n<root>\n", title_element, "\n", link_element, "\n", items,
                     "\n</root>"}));
    CHECK_EQ(c::converter_vp_facebook::complete_xml(title, domain, items),
             joined({rss, "\n    <channel>\n    ", title_element, "\n    ", link_element, "\n    ",
                     items, "\n    </channel>\n    </rss>"}));
}

// The batch's document for `fares`, or "<failed>".
template <class Result>
std::string text_of(const Result& result) {
    // On an error the check records a failure, and value_or still returns text, so the caller's
    // comparison runs and shows "<failed>".
    CHECK(result.has_value());
    return result.value_or("<failed>");
}

// A return fare with a market. fare_2 differs by a null returnDate and no market, so the batch
// also meets fares with those fields absent.
constexpr std::string_view fare_1 = R"({"tessaroId": "F1", "journeyType": "RETURN",
    "priceSpecification": {"currencyCode": "EUR", "formatedTotalPrice": "99.90"},
    "outboundFlight": {"departureAirportIataCode": "LHR", "arrivalAirportIataCode": "CDG",
        "origin": {"city": {"name": "London"}}, "destination": {"city": {"name": "Paris"}}},
    "departureDate": "2024-07-01", "returnDate": "2024-07-08", "market": "uk"})";
constexpr std::string_view fare_2 = R"({"tessaroId": "F2", "journeyType": "ONE_WAY",
    "priceSpecification": {"currencyCode": "USD", "formatedTotalPrice": "250"},
    "outboundFlight": {"departureAirportIataCode": "JFK", "arrivalAirportIataCode": "SFO",
        "origin": {"city": {"name": "New York"}}, "destination": {"city": {"name": "San Francisco"}}},
    "departureDate": "2024-09-10", "returnDate": null})";

// The batch documents of no fares and, for Google, of two: the Facebook image element, the Criteo
// title and the get_blue description and additional image are made by the batch, so there only
// the empty document compares.
void test_flight_batches_are_their_items_in_the_envelope() {
    // An empty image map and empty trailing strings keep the batches from adding image data beyond
    // what they build themselves.
    const vesk::base::TextMap no_images;
    namespace fb = vesk::converter;
    namespace google = vesk::converter_google;
    namespace criteo = vesk::converter_criteo;
    namespace get_blue = vesk::converter_get_blue;
    // For "[]" each batch must give exactly its envelope around empty item text, with no
    // placeholder or stray separator.
    CHECK_EQ(text_of(fb::fares_to_facebook_xml("[]", title, domain, no_images, "", "")),
             fb::complete_xml(title, domain, ""));
    CHECK_EQ(text_of(google::fares_to_google_xml("[]", title, domain, no_images, "", "")),
             google::complete_xml(title, domain, ""));
    CHECK_EQ(text_of(criteo::fares_to_criteo_xml("[]", title, domain, no_images, "", "")),
             criteo::complete_xml(title, domain, ""));
    CHECK_EQ(text_of(get_blue::fares_to_get_blue_xml("[]", title, domain, no_images, "", "")),
             get_blue::complete_xml(title, domain, ""));

    const std::string fares = "[" + std::string(fare_1) + "," + std::string(fare_2) + "]";
    // For two fares the batch must equal the two single-fare items simply concatenated inside the
    // envelope, so this feed's separator is empty.
    CHECK_EQ(text_of(google::fares_to_google_xml(fares, title, domain, no_images, "", "")),
             google::complete_xml(title, domain,
                                  text_of(google::fare_to_google_xml(fare_1)) +
                                      text_of(google::fare_to_google_xml(fare_2))));
}

void test_package_batch_is_its_items_in_the_envelope() {
    // This package uses formattedTotalPrice and a nested hotel, and carries & in the hotel name
    // and the redirect URL. The vp batch takes only the fares text, title and domain, with no
    // image map.
    constexpr std::string_view package = R"({"tessaroId": "P7",
        "priceSpecification": {"currencyCode": "EUR", "formattedTotalPrice": "1.234,50 EUR"},
        "outboundFlight": {"departureAirportIataCode": "MUC", "arrivalAirportIataCode": "PMI",
            "flightType": "charter", "routeType": "direct"},
        "departureDate": "2024-08-01",
        "hotel": {"id": "H9", "name": "Sol & Mar", "roomCount": 3, "guests": {"count": 2},
                  "rating": {"value": 4.5}, "images": ["first.jpg"]},
        "quonRedirectUrl": "https://book.example/p7?a=1&b=2"})";
    namespace vp = vesk::converter_vp_facebook;
    CHECK_EQ(text_of(vp::fares_to_vp_facebook_xml("[]", title, domain)),
             vp::complete_xml(title, domain, ""));
    // The item is built once and used for both halves of the expected text, because the batch
    // holds the same package twice.
    const std::string item = text_of(vp::fare_to_vp_facebook_xml(package));
    CHECK_EQ(text_of(vp::fares_to_vp_facebook_xml(
                 "[" + std::string(package) + "," + std::string(package) + "]", title, domain)),
             vp::complete_xml(title, domain, item + "\n" + item));
}

}  // namespace

int main() {
    // All three tests run before finish() sets the exit status.
    test_envelopes();
    test_flight_batches_are_their_items_in_the_envelope();
    test_package_batch_is_its_items_in_the_envelope();
    return check::finish();
}
