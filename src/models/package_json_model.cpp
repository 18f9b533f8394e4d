/*
 * Binds PackageFareObject to the generic JSON readers, so callers reach read_one, read_list,
 * read_each and read_each_line without naming the record type. Each function returns the reader's
 * result unchanged.
 */
#include "models/package_json_model.hpp"

namespace vesk::models::package_json_model {

json::ReadResult<PackageFareObject> read_package_fare(std::string_view json) {
    return json::read_one<PackageFareObject>(json);
}

json::ReadResult<std::vector<PackageFareObject>> read_package_fares(std::string_view json) {
    return json::read_list<PackageFareObject>(json);
}

std::expected<std::size_t, json::ReadError> read_each_package_fare(
    json::JsonText& json, const std::function<bool(const PackageFareObject&)>& on_fare) {
    return json::read_each<PackageFareObject>(json, on_fare);
}

// The source type picks the overload: a JsonText is read as one array, and JsonLines as one record
// per line.
std::expected<std::size_t, json::ReadError> read_each_package_fare(
    json::JsonLines& lines, const std::function<bool(const PackageFareObject&)>& on_fare) {
    return json::read_each_line<PackageFareObject>(lines, on_fare);
}

}  // namespace vesk::models::package_json_model
