// Package fare records: the input of the vacation-package feed.
//
// Texts are views into the JSON text that was read, or into the text store of the read for
// strings that held escapes (see json_reader.hpp); they live as long as both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/json_lines.hpp"
#include "json/json_reader.hpp"
#include "json/json_record.hpp"

namespace vesk::models::package_json_model {

struct PriceSpecification {
    std::string_view currency_code;
    std::string_view formatted_total_price;
};

struct Place {
    std::string_view name;
    std::string_view image;
};

struct Location {
    Place country;
    Place city;
};

struct OutBoundFlight {
    std::string_view departure_airport_iata_code;
    std::string_view arrival_airport_iata_code;
    std::string_view flight_type;
    std::string_view route_type;
    std::optional<Location> origin;
    std::optional<Location> destination;
};

struct Guest {
    std::uint8_t count = 0;
};

struct Rating {
    float value = 0.0F;
};

struct Hotel {
    std::string_view id;
    std::string_view name;
    std::uint8_t room_count = 0;
    Guest guests;
    Rating rating;
    std::vector<std::string_view> images;
};

struct PackageFareObject {
    std::string_view tessaro_id;
    PriceSpecification price_specification;
    OutBoundFlight outbound_flight;
    std::string_view departure_date;
    Hotel hotel;
    std::string_view quon_redirect_url;
};

// Single-fare read: the text holds one PackageFareObject.
json::ReadResult<PackageFareObject> read_package_fare(std::string_view json);
// List read: the text holds one array of PackageFareObject values.
json::ReadResult<std::vector<PackageFareObject>> read_package_fares(std::string_view json);
// List read without keeping the list: calls `on_fare` with each PackageFareObject as soon as it is
// read (its views are valid during that call only; false stops the read) and returns the number of
// fares. Reads like read_package_fares; on an error the fares before it have been handed over.
std::expected<std::size_t, json::ReadError> read_each_package_fare(
    json::JsonText& json, const std::function<bool(const PackageFareObject&)>& on_fare);
// JSON Lines read without keeping the list: each line that is not blank holds one
// PackageFareObject, read as read_package_fare reads a text and handed to `on_fare` in the same
// way. A line that cannot be read fails with read_package_fare's message after "line N: ", N
// counting every line, blank or not.
std::expected<std::size_t, json::ReadError> read_each_package_fare(
    json::JsonLines& lines, const std::function<bool(const PackageFareObject&)>& on_fare);

}  // namespace vesk::models::package_json_model

// The JSON form of each record: its expectation and length texts and its table of fields.
namespace vesk::json {

template <>
struct RecordDescription<models::package_json_model::PriceSpecification> {
    static constexpr std::string_view expecting = "struct PriceSpecification";
    static constexpr auto fields = std::tuple{
        field("currencyCode", &models::package_json_model::PriceSpecification::currency_code),
        field("formattedTotalPrice",
              &models::package_json_model::PriceSpecification::formatted_total_price),
    };
};

template <>
struct RecordDescription<models::package_json_model::Place> {
    static constexpr std::string_view expecting = "struct Place";
    static constexpr auto fields = std::tuple{
        field("name", &models::package_json_model::Place::name),
        field("image", &models::package_json_model::Place::image),
    };
};

template <>
struct RecordDescription<models::package_json_model::Location> {
    static constexpr std::string_view expecting = "struct Location";
    static constexpr auto fields = std::tuple{
        field("country", &models::package_json_model::Location::country),
        field("city", &models::package_json_model::Location::city),
    };
};

template <>
struct RecordDescription<models::package_json_model::OutBoundFlight> {
    static constexpr std::string_view expecting = "struct OutBoundFlight";
    static constexpr auto fields = std::tuple{
        field("departureAirportIataCode",
              &models::package_json_model::OutBoundFlight::departure_airport_iata_code),
        field("arrivalAirportIataCode",
              &models::package_json_model::OutBoundFlight::arrival_airport_iata_code),
        field("flightType", &models::package_json_model::OutBoundFlight::flight_type),
        field("routeType", &models::package_json_model::OutBoundFlight::route_type),
        field("origin", &models::package_json_model::OutBoundFlight::origin),
        field("destination", &models::package_json_model::OutBoundFlight::destination),
    };
};

template <>
struct RecordDescription<models::package_json_model::Guest> {
    static constexpr std::string_view expecting = "struct Guest";
    static constexpr auto fields =
        std::tuple{field("count", &models::package_json_model::Guest::count)};
};

template <>
struct RecordDescription<models::package_json_model::Rating> {
    static constexpr std::string_view expecting = "struct Rating";
    static constexpr auto fields =
        std::tuple{field("value", &models::package_json_model::Rating::value)};
};

template <>
struct RecordDescription<models::package_json_model::Hotel> {
    static constexpr std::string_view expecting = "struct Hotel";
    static constexpr auto fields = std::tuple{
        field("id", &models::package_json_model::Hotel::id),
        field("name", &models::package_json_model::Hotel::name),
        field("roomCount", &models::package_json_model::Hotel::room_count),
        field("guests", &models::package_json_model::Hotel::guests),
        field("rating", &models::package_json_model::Hotel::rating),
        field("images", &models::package_json_model::Hotel::images),
    };
};

template <>
struct RecordDescription<models::package_json_model::PackageFareObject> {
    static constexpr std::string_view expecting = "struct PackageFareObject";
    static constexpr auto fields = std::tuple{
        field("tessaroId", &models::package_json_model::PackageFareObject::tessaro_id),
        field("priceSpecification",
              &models::package_json_model::PackageFareObject::price_specification),
        field("outboundFlight", &models::package_json_model::PackageFareObject::outbound_flight),
        field("departureDate", &models::package_json_model::PackageFareObject::departure_date),
        field("hotel", &models::package_json_model::PackageFareObject::hotel),
        field("quonRedirectUrl", &models::package_json_model::PackageFareObject::quon_redirect_url),
    };
};

}  // namespace vesk::json
