#include "models/json_model.hpp"

namespace vesk::models::json_model {

json_reader::ReadResult<FareObject> read_fare(std::string_view json) {
    return json_reader::read_one<FareObject>(json);
}

json_reader::ReadResult<std::vector<FareObject>> read_fares(std::string_view json) {
    return json_reader::read_list<FareObject>(json);
}

std::expected<std::size_t, json_reader::ReadError> read_each_fare(
    json_reader::JsonText& json, const std::function<bool(const FareObject&)>& on_fare) {
    return json_reader::read_each<FareObject>(json, on_fare);
}

}  // namespace vesk::models::json_model
