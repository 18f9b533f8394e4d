/*
 * Fills a get_blue row from a flight fare. assign_fare_object copies the id, price and currency as
 * separate texts. It puts the city names in CUSTOM_LABEL_0 and 1 and the airport codes in
 * CUSTOM_LABEL_2 and 3, and clears every other field, so a reused item keeps nothing from its
 * previous fare. DESCRIPTION is built only by set_description, which reads the two city labels, so
 * it must run after they are set.
 */
#include "models/xml_get_blue_model.hpp"

#include "models/fare_texts.hpp"
#include "text/text_copy.hpp"
#include "text/text_join.hpp"

namespace vesk::models::xml_get_blue_model {

FeedItem FeedItem::from_fare_object(const json_model::FareObject& fare) {
    FeedItem item;
    item.assign_fare_object(fare);
    return item;
}

void FeedItem::assign_fare_object(const json_model::FareObject& fare) {
    const auto& flight = fare.outbound_flight;
    text::assign_text(ID, fare.tessaro_id);
    PRODUCT_TYPE.clear();
    // PRICE takes the formatted total as received, with no currency text appended.
    text::assign_text(PRICE, fare.price_specification.formated_total_price);
    text::assign_text(CURRENCY, fare.price_specification.currency_code);
    // This is only cleared here; building it needs a separate set_description call.
    DESCRIPTION.clear();
    LINK.clear();
    AVAILABILITY.clear();
    TITLE.clear();
    IMAGE_LINK.clear();
    CONDITION.clear();
    set_origin_city(fare_texts::origin_city_name(fare));
    set_destination_city(fare_texts::destination_city_name(fare));
    text::assign_text(CUSTOM_LABEL_2, flight.departure_airport_iata_code);
    text::assign_text(CUSTOM_LABEL_3, flight.arrival_airport_iata_code);
    BRAND.clear();
    CUSTOM_LABEL_4.clear();
    ADDITIONAL_IMAGE_LINK.clear();
}

void FeedItem::set_image_url(std::string_view url) { text::assign_text(IMAGE_LINK, url); }

void FeedItem::set_additional_image_link(std::string_view url) {
    text::assign_text(ADDITIONAL_IMAGE_LINK, url);
}

void FeedItem::set_origin_city(std::string_view city_name) {
    text::assign_text(CUSTOM_LABEL_0, city_name);
}

void FeedItem::set_destination_city(std::string_view city_name) {
    text::assign_text(CUSTOM_LABEL_1, city_name);
}

void FeedItem::set_description() {
    // The destination comes first. With CUSTOM_LABEL_0 "Lisbon" and CUSTOM_LABEL_1 "Porto", the
    // result is "Porto - Lisbon".
    text::assign_joined(DESCRIPTION, {CUSTOM_LABEL_1, " - ", CUSTOM_LABEL_0});
}

}  // namespace vesk::models::xml_get_blue_model
