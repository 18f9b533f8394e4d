#include "models/package_json_model.hpp"

namespace vesk::models::package_json_model {

json_reader::ReadResult<PackageFareObject> read_package_fare(std::string_view json) {
    return json_reader::read_one<PackageFareObject>(json);
}

json_reader::ReadResult<std::vector<PackageFareObject>> read_package_fares(std::string_view json) {
    return json_reader::read_list<PackageFareObject>(json);
}

std::expected<std::size_t, json_reader::ReadError> read_each_package_fare(
    json_reader::JsonText& json, const std::function<bool(const PackageFareObject&)>& on_fare) {
    return json_reader::read_each<PackageFareObject>(json, on_fare);
}

}  // namespace vesk::models::package_json_model
