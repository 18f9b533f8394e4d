// The vacation-package item: construction from a package fare (and its failure for a hotel
// without images), XML text with the number forms, setters and diagnostic form.
#include <string>
#include <string_view>

#include "check.hpp"
#include "item_text.hpp"
#include "models/xml_vp_facebook_model.hpp"

namespace {

namespace pm = vesk::models::package_json_model;
using vesk::models::xml_vp_facebook_model::PackageFeedItem;
using vesk::xml::diagnostic_form;

// Every field gets a distinct, recognisable value so the expected XML shows where each one lands:
// two hotel images, zero guests, a 4.5 rating, and an ampersand in both the hotel name and the
// booking URL.
pm::PackageFareObject palma_package() {
    pm::PackageFareObject fare;
    fare.tessaro_id = "P7";
    fare.price_specification = {.currency_code = "EUR", .formatted_total_price = "1.234,50 EUR"};
    fare.outbound_flight = {
        .departure_airport_iata_code = "MUC",
        .arrival_airport_iata_code = "PMI",
        .flight_type = "charter",
        .route_type = "direct",
        .origin = pm::Location{.country = {.name = "Germany", .image = "de.jpg"},
                               .city = {.name = "Munich", .image = "muc.jpg"}},
        .destination = pm::Location{.country = {.name = "Spain", .image = "es.jpg"},
                                    .city = {.name = "Palma", .image = "pmi.jpg"}},
    };
    fare.departure_date = "2024-08-01";
    fare.hotel = {.id = "H9",
                  .name = "Hotel Sol & Mar",
                  .room_count = 255,
                  .guests = {.count = 0},
                  .rating = {.value = 4.5F},
                  .images = {"first.jpg", "second.jpg"}};
    fare.quon_redirect_url = "https://book.example/p7?a=1&b=2";
    return fare;
}

// Fails the test through CHECK when construction is refused, then falls back to a default item so
// the remaining checks still run instead of reading an empty optional.
PackageFeedItem built(const pm::PackageFareObject& fare) {
    auto item = PackageFeedItem::from_package_fare_object(fare);
    CHECK(item.has_value());
    return item.value_or(PackageFeedItem{});
}

// The expected order puts flight fields before hotel fields. g:image takes the destination city
// image, g:image_url takes only the first hotel image, and g:price copies the formatted total
// string as is. Neither the country images nor the departure date appear.
void test_from_package_fare_object() {
    CHECK_EQ(xml_of(built(palma_package())),
             "<item><g:product_id>P7</g:product_id><g:origin_airport>MUC</g:origin_airport>"
             "<g:destination_airport>PMI</g:destination_airport><g:flight_type>charter"
             "</g:flight_type><g:route_type>direct</g:route_type><g:origin_city_name>Munich"
             "</g:origin_city_name><g:origin_country_name>Germany</g:origin_country_name>"
             "<g:destination_city_name>Palma</g:destination_city_name>"
             "<g:destination_country_name>Spain</g:destination_country_name><g:image>pmi.jpg"
             "</g:image><g:url>https://book.example/p7?a=1&b=2</g:url><g:unique_id>H9"
             "</g:unique_id><g:name>Hotel Sol & Mar</g:name><g:room_count>255</g:room_count>"
             "<g:no_guest>0</g:no_guest><g:hotel_rating>4.5</g:hotel_rating><g:price>"
             "1.234,50 EUR</g:price><g:currency_code>EUR</g:currency_code><g:image_url>"
             "first.jpg</g:image_url></item>");
    // The diagnostic form quotes strings and leaves numbers bare. Two of its names differ from the
    // XML: g:name shows up as hotel_name and g:image_url as hotel_image_url.
    CHECK_EQ(diagnostic_form(built(palma_package())),
             R"(PackageFeedItem { product_id: "P7", origin_airport: "MUC", )"
             R"(destination_airport: "PMI", flight_type: "charter", route_type: "direct", )"
             R"(origin_city_name: "Munich", origin_country_name: "Germany", )"
             R"(destination_city_name: "Palma", destination_country_name: "Spain", )"
             R"(image: "pmi.jpg", url: "https://book.example/p7?a=1&b=2", unique_id: "H9", )"
             R"(hotel_name: "Hotel Sol & Mar", room_count: 255, no_guest: 0, hotel_rating: 4.5, )"
             R"(price: "1.234,50 EUR", currency_code: "EUR", hotel_image_url: "first.jpg" })");
}

void test_missing_places() {
    auto fare = palma_package();
    // With no origin, both origin name elements are still written, empty, and the destination
    // values that follow them are kept.
    fare.outbound_flight.origin.reset();
    const std::string no_origin = xml_of(built(fare));
    CHECK(no_origin.find("<g:origin_city_name></g:origin_city_name><g:origin_country_name>"
                         "</g:origin_country_name><g:destination_city_name>Palma<") !=
          std::string::npos);
    fare = palma_package();
    // Clearing the destination also empties g:image, because that value comes from the destination
    // city.
    fare.outbound_flight.destination.reset();
    const std::string no_destination = xml_of(built(fare));
    CHECK(no_destination.find("<g:origin_country_name>Germany</g:origin_country_name>"
                              "<g:destination_city_name></g:destination_city_name>"
                              "<g:destination_country_name></g:destination_country_name>"
                              "<g:image></g:image>") != std::string::npos);
}

// The two outputs format the same float differently. XML drops a trailing .0 and never uses an
// exponent, so 1e20F prints as a 1 followed by twenty zeros. The diagnostic form keeps 4.0 and
// writes 1e20.
void test_rating_forms() {
    struct RatingCase {
        float rating;
        std::string_view item;
        std::string_view diagnostic;
    };
    const RatingCase cases[] = {
        {4.0F, "<g:hotel_rating>4</g:hotel_rating>", "hotel_rating: 4.0,"},
        {4.5F, "<g:hotel_rating>4.5</g:hotel_rating>", "hotel_rating: 4.5,"},
        {1e20F, "<g:hotel_rating>100000000000000000000</g:hotel_rating>", "hotel_rating: 1e20,"},
    };
    for (const RatingCase& row : cases) {
        // Built from the row's expected XML fragment, so it stays alive for exactly one row of the
        // table.
        check::Scope scope(row.item);
        auto fare = palma_package();
        fare.hotel.rating.value = row.rating;
        const PackageFeedItem item = built(fare);
        // Only a substring is matched, so each row checks the rating element and nothing else in
        // the output.
        CHECK(xml_of(item).find(row.item) != std::string::npos);
        CHECK(diagnostic_form(item).find(row.diagnostic) != std::string::npos);
    }
}

void test_hotel_without_images() {
    auto fare = palma_package();
    // An empty image list is the failing case. A non-empty list is enough, since only the first
    // image is used.
    fare.hotel.images.clear();
    CHECK(!PackageFeedItem::from_package_fare_object(fare).has_value());

    PackageFeedItem item = built(palma_package());
    const std::string before = diagnostic_form(item);
    // Assigning a failing fare returns an empty result. Comparing the diagnostic form before and
    // after shows that none of the item's fields were touched.
    CHECK(!item.assign_package_fare_object(fare).has_value());
    CHECK_EQ(diagnostic_form(item), before);  // left unchanged
}

void test_default_item() {
    // A default item still writes every element. Strings come out empty and room count, guest
    // count and rating come out as 0; the rating has no decimal point.
    CHECK_EQ(xml_of(PackageFeedItem{}),
             "<item><g:product_id></g:product_id><g:origin_airport></g:origin_airport>"
             "<g:destination_airport></g:destination_airport><g:flight_type></g:flight_type>"
             "<g:route_type></g:route_type><g:origin_city_name></g:origin_city_name>"
             "<g:origin_country_name></g:origin_country_name><g:destination_city_name>"
             "</g:destination_city_name><g:destination_country_name></g:destination_country_name>"
             "<g:image></g:image><g:url></g:url><g:unique_id></g:unique_id><g:name></g:name>"
             "<g:room_count>0</g:room_count><g:no_guest>0</g:no_guest><g:hotel_rating>0"
             "</g:hotel_rating><g:price></g:price><g:currency_code></g:currency_code>"
             "<g:image_url></g:image_url></item>");
}

void test_setters() {
    PackageFeedItem item = built(palma_package());
    // Each setter stores its text exactly as given, including the ampersand and the non-ASCII
    // letter.
    item.set_origin_city("Bremen");
    item.set_origin_country("Deutschland");
    item.set_destination_city("Ibiza & Formentera");
    item.set_destination_country("Espa\u00f1a");
    item.set_destination_city_image("ibz.jpg");
    CHECK_EQ(item.origin_city_name, "Bremen");
    CHECK_EQ(item.origin_country_name, "Deutschland");
    CHECK_EQ(item.destination_city_name, "Ibiza & Formentera");
    CHECK_EQ(item.destination_country_name, "Espa\u00f1a");
    CHECK_EQ(item.image, "ibz.jpg");
    CHECK_EQ(item.hotel_image_url, "first.jpg");
}

// Reusing an item for another fare gives exactly the item built fresh from that fare.
void test_assign_over_used_item() {
    // This fare differs in every place-derived and hotel field. Any value left over from the first
    // fare, such as Munich or H9, would make the two forms differ.
    auto other = palma_package();
    other.outbound_flight.origin.reset();
    other.outbound_flight.destination.reset();
    other.hotel = {.id = "H1",
                   .name = "Inn",
                   .room_count = 1,
                   .guests = {.count = 2},
                   .rating = {.value = 3.0F},
                   .images = {"inn.jpg"}};
    PackageFeedItem item = built(palma_package());
    CHECK(item.assign_package_fare_object(other).has_value());
    // Comparing against a freshly built item means the test needs no second copy of the expected
    // text.
    CHECK_EQ(diagnostic_form(item), diagnostic_form(built(other)));
}

}  // namespace

int main() {
    // The tests run in a fixed order but share no state, since each one builds its own fares and
    // items.
    test_from_package_fare_object();
    test_missing_places();
    test_rating_forms();
    test_hotel_without_images();
    test_default_item();
    test_setters();
    test_assign_over_used_item();
    // The exit status is whatever check::finish reports after all the CHECKs above.
    return check::finish();
}
