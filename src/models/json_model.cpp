/*
 * Each fare reader forwards its input, and its callback where it takes one, unchanged to the
 * matching generic JSON read (one value, one list, each list element, each line) with FareObject
 * as the record type; nothing is checked or converted here.
 */
#include "models/json_model.hpp"

namespace vesk::models::json_model {

json::ReadResult<FareObject> read_fare(std::string_view json) {
    return json::read_one<FareObject>(json);
}

json::ReadResult<std::vector<FareObject>> read_fares(std::string_view json) {
    return json::read_list<FareObject>(json);
}

std::expected<std::size_t, json::ReadError> read_each_fare(
    json::JsonText& json, const std::function<bool(const FareObject&)>& on_fare) {
    return json::read_each<FareObject>(json, on_fare);
}

std::expected<std::size_t, json::ReadError> read_each_fare(
    json::JsonLines& lines, const std::function<bool(const FareObject&)>& on_fare) {
    return json::read_each_line<FareObject>(lines, on_fare);
}

}  // namespace vesk::models::json_model
