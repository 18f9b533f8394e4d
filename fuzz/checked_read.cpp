// Fuzz target: the list reads of a text that came as bytes, whose strings are checked for UTF-8,
// against the reads of the same text taken for UTF-8. On valid UTF-8 they agree; otherwise the
// checked read either agrees or fails with "invalid unicode code point", and every text it hands
// over is valid UTF-8. The first byte chooses flight (even) or package (odd) fares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_reader.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "models/package_json_model.hpp"
#include "plain_text.hpp"
#include "position_suffix.hpp"
#include "require.hpp"

namespace {

using namespace vesk::models;
using vesk::fuzz::require;

// Every text of a record, checked for UTF-8.
template <class T>
bool texts_valid(const T& value) {
    if constexpr (std::is_same_v<T, std::string_view>) {
        return vesk::fuzz::is_valid_utf8(value);
    } else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, float>) {
        return true;
    } else if constexpr (vesk::json::is_optional<T>::value) {
        return !value || texts_valid(*value);
    } else if constexpr (vesk::json::is_vector<T>::value) {
        for (const auto& element : value) {
            if (!texts_valid(element)) return false;
        }
        return true;
    } else {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (texts_valid(vesk::json::RecordTable<T>::template member<I>(value)) && ...);
        }(std::make_index_sequence<vesk::json::RecordTable<T>::size>{});
    }
}

template <class Fare>
void compare_reads(std::string_view text) {
    vesk::json::WholeJsonText trusted(text, false);
    vesk::json::WholeJsonText checked(text, true);
    const auto taken = vesk::json::read_each<Fare>(trusted, [](const Fare&) { return true; });
    const auto read = vesk::json::read_each<Fare>(checked, [](const Fare& fare) {
        require(texts_valid(fare), "a checked read hands over texts of valid UTF-8");
        return true;
    });
    const bool same = read.has_value() == taken.has_value() &&
                      (read ? *read == *taken : read.error().message == taken.error().message);
    if (vesk::fuzz::is_valid_utf8(text)) {
        require(same, "on valid UTF-8 a checked read agrees with one that takes the text for UTF-8",
                read ? std::string_view() : std::string_view(read.error().message));
        return;
    }
    if (same) return;
    require(!read.has_value() && read.error().message.starts_with("invalid unicode code point at "),
            "a checked read that disagrees finds bytes that are not UTF-8",
            read ? std::string_view() : std::string_view(read.error().message));
    vesk::fuzz::require_position_within(read.error().message, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        compare_reads<package_json_model::PackageFareObject>(text);
    } else {
        compare_reads<json_model::FareObject>(text);
    }
    return 0;
}
