// Flight fare records: the input of the four flight feeds.
//
// Texts are views into the JSON text that was read, or into the text store of the read for
// strings that held escapes (see json_reader.hpp); they live as long as both.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/json_lines.hpp"
#include "json/json_reader.hpp"
#include "json/json_record.hpp"

namespace vesk::models::json_model {

struct City {
    std::string_view name;
};

struct Place {
    City city;
};

struct OutBoundFlight {
    std::string_view departure_airport_iata_code;
    std::string_view arrival_airport_iata_code;
    std::optional<Place> origin;
    std::optional<Place> destination;
};

struct PriceSpecification {
    std::string_view currency_code;
    std::string_view formated_total_price;
};

struct FareObject {
    std::string_view tessaro_id;
    std::string_view journey_type;
    PriceSpecification price_specification;
    OutBoundFlight outbound_flight;
    std::string_view departure_date;
    std::optional<std::string_view> return_date;
    std::optional<std::string_view> market;
};

// Single-fare read: the text holds one FareObject.
json::ReadResult<FareObject> read_fare(std::string_view json);
// List read: the text holds one array of FareObject values.
json::ReadResult<std::vector<FareObject>> read_fares(std::string_view json);
// List read without keeping the list: calls `on_fare` with each FareObject as soon as it is read
// (its views are valid during that call only; false stops the read) and returns the number of
// fares. Reads like read_fares; on an error the fares before it have been handed over.
std::expected<std::size_t, json::ReadError> read_each_fare(
    json::JsonText& json, const std::function<bool(const FareObject&)>& on_fare);
// JSON Lines read without keeping the list: each line that is not blank holds one FareObject, read
// as read_fare reads a text and handed to `on_fare` in the same way. A line that cannot be read
// fails with read_fare's message after "line N: ", N counting every line, blank or not.
std::expected<std::size_t, json::ReadError> read_each_fare(
    json::JsonLines& lines, const std::function<bool(const FareObject&)>& on_fare);

}  // namespace vesk::models::json_model

// The JSON form of each record: its expectation and length texts and its table of fields.
namespace vesk::json {

template <>
struct RecordDescription<models::json_model::City> {
    static constexpr std::string_view expecting = "struct City";
    static constexpr auto fields = std::tuple{field("name", &models::json_model::City::name)};
};

template <>
struct RecordDescription<models::json_model::Place> {
    static constexpr std::string_view expecting = "struct Place";
    static constexpr auto fields = std::tuple{field("city", &models::json_model::Place::city)};
};

template <>
struct RecordDescription<models::json_model::OutBoundFlight> {
    static constexpr std::string_view expecting = "struct OutBoundFlight";
    static constexpr auto fields = std::tuple{
        field("departureAirportIataCode",
              &models::json_model::OutBoundFlight::departure_airport_iata_code),
        field("arrivalAirportIataCode",
              &models::json_model::OutBoundFlight::arrival_airport_iata_code),
        field("origin", &models::json_model::OutBoundFlight::origin),
        field("destination", &models::json_model::OutBoundFlight::destination),
    };
};

template <>
struct RecordDescription<models::json_model::PriceSpecification> {
    static constexpr std::string_view expecting = "struct PriceSpecification";
    static constexpr auto fields = std::tuple{
        field("currencyCode", &models::json_model::PriceSpecification::currency_code),
        field("formatedTotalPrice", &models::json_model::PriceSpecification::formated_total_price),
    };
};

template <>
struct RecordDescription<models::json_model::FareObject> {
    static constexpr std::string_view expecting = "struct FareObject";
    static constexpr auto fields = std::tuple{
        field("tessaroId", &models::json_model::FareObject::tessaro_id),
        field("journeyType", &models::json_model::FareObject::journey_type),
        field("priceSpecification", &models::json_model::FareObject::price_specification),
        field("outboundFlight", &models::json_model::FareObject::outbound_flight),
        field("departureDate", &models::json_model::FareObject::departure_date),
        field("returnDate", &models::json_model::FareObject::return_date),
        field("market", &models::json_model::FareObject::market),
    };
};

}  // namespace vesk::json
