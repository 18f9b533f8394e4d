/*
 * Turns a package fare into a vacation-package Facebook item. assign_package_fare_object checks
 * the hotel image list before writing anything, then copies the flight, place, hotel and price
 * data. from_package_fare_object runs it on a new item and passes its MissingHotelImage error
 * through. A missing origin or destination location blanks its place fields rather than keeping an
 * earlier fare's values.
 */
#include "models/xml_vp_facebook_model.hpp"

#include "text/text_copy.hpp"

namespace vesk::models::xml_vp_facebook_model {

std::expected<PackageFeedItem, MissingHotelImage> PackageFeedItem::from_package_fare_object(
    const package_json_model::PackageFareObject& fare) {
    PackageFeedItem item;
    // On failure the new item is discarded and only the error is forwarded.
    if (auto assigned = item.assign_package_fare_object(fare); !assigned) {
        return std::unexpected(assigned.error());
    }
    return item;
}

std::expected<void, MissingHotelImage> PackageFeedItem::assign_package_fare_object(
    const package_json_model::PackageFareObject& fare) {
    const auto& hotel = fare.hotel;
    // This check comes before any write, so a failed call leaves every field as it was; the
    // front() read below also relies on the list being non-empty.
    if (hotel.images.empty()) return std::unexpected(MissingHotelImage{});
    const auto& flight = fare.outbound_flight;

    text::assign_text(product_id, fare.tessaro_id);
    text::assign_text(origin_airport, flight.departure_airport_iata_code);
    text::assign_text(destination_airport, flight.arrival_airport_iata_code);
    text::assign_text(flight_type, flight.flight_type);
    text::assign_text(route_type, flight.route_type);
    if (flight.origin) {
        set_origin_city(flight.origin->city.name);
        set_origin_country(flight.origin->country.name);
    } else {
        // Empty views clear the fields, so an item reused for a fare without an origin shows no
        // stale city or country.
        set_origin_city({});
        set_origin_country({});
    }
    if (flight.destination) {
        set_destination_city(flight.destination->city.name);
        set_destination_country(flight.destination->country.name);
        set_destination_city_image(flight.destination->city.image);
    } else {
        // The destination image is cleared along with the names, for the same reason.
        set_destination_city({});
        set_destination_country({});
        set_destination_city_image({});
    }
    text::assign_text(url, fare.quon_redirect_url);
    text::assign_text(unique_id, hotel.id);
    text::assign_text(hotel_name, hotel.name);
    // The numeric fields copy straight from the hotel record, with no conversion.
    room_count = hotel.room_count;
    no_guest = hotel.guests.count;
    hotel_rating = hotel.rating.value;
    text::assign_text(price, fare.price_specification.formatted_total_price);
    text::assign_text(currency_code, fare.price_specification.currency_code);
    // Only the first image is used; any further images in the list are ignored.
    text::assign_text(hotel_image_url, hotel.images.front());
    return {};
}

void PackageFeedItem::set_origin_city(std::string_view city) {
    text::assign_text(origin_city_name, city);
}

void PackageFeedItem::set_origin_country(std::string_view country) {
    text::assign_text(origin_country_name, country);
}

void PackageFeedItem::set_destination_city(std::string_view city) {
    text::assign_text(destination_city_name, city);
}

void PackageFeedItem::set_destination_country(std::string_view country) {
    text::assign_text(destination_country_name, country);
}

void PackageFeedItem::set_destination_city_image(std::string_view image) {
    // this-> is needed because the parameter named image hides the member of the same name.
    text::assign_text(this->image, image);
}

}  // namespace vesk::models::xml_vp_facebook_model
