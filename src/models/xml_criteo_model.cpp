/*
 * Fills a Criteo item from a flight fare. assign_fare_object copies the id, price text, airport
 * codes and city names from the fare, and empties title, description, link and image_link for
 * later setters or the feed assembly to fill. from_fare_object builds a fresh item through the
 * same routine, so both paths agree field for field.
 */
#include "models/xml_criteo_model.hpp"

#include "models/fare_texts.hpp"
#include "text/text_copy.hpp"
#include "text/text_join.hpp"

namespace vesk::models::xml_criteo_model {

FeedItem FeedItem::from_fare_object(const json_model::FareObject& fare) {
    FeedItem item;
    item.assign_fare_object(fare);
    return item;
}

void FeedItem::assign_fare_object(const json_model::FareObject& fare) {
    const auto& flight = fare.outbound_flight;
    text::assign_text(id, fare.tessaro_id);
    title.clear();
    description.clear();
    link.clear();
    image_link.clear();
    fare_texts::assign_price_with_currency(price, fare);
    text::assign_text(origin_airport, flight.departure_airport_iata_code);
    text::assign_text(destination_airport, flight.arrival_airport_iata_code);
    // City names go through the setters, so they take the same path as later overrides.
    set_origin_city(fare_texts::origin_city_name(fare));
    set_destination_city(fare_texts::destination_city_name(fare));
}

void FeedItem::set_image_url(std::string_view url) { text::assign_text(image_link, url); }

// The title buffer is separate from both city fields, so overwriting it leaves views of them
// intact. For example, "Lisbon" and "Porto" give "Lisbon - Porto".
void FeedItem::set_title(std::string_view o_city, std::string_view d_city) {
    text::assign_joined(title, {o_city, " - ", d_city});
}

void FeedItem::set_origin_city(std::string_view city_name) {
    text::assign_text(origin_city, city_name);
}

void FeedItem::set_destination_city(std::string_view city_name) {
    text::assign_text(destination_city, city_name);
}

}  // namespace vesk::models::xml_criteo_model
