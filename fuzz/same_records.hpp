// Whether two records read by different paths hold the same values: texts byte for byte, numbers
// bit for bit, optionals and lists element by element.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/json_record.hpp"

namespace vesk::fuzz {

template <class T>
bool same(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::string_view> || std::is_same_v<T, std::uint8_t>) {
        return a == b;
    } else if constexpr (std::is_same_v<T, float>) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    } else if constexpr (json::is_optional<T>::value) {
        return a.has_value() == b.has_value() && (!a || same(*a, *b));
    } else if constexpr (json::is_vector<T>::value) {
        return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return same(x, y); });
    } else {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (same(json::RecordTable<T>::template member<I>(a),
                         json::RecordTable<T>::template member<I>(b)) &&
                    ...);
        }(std::make_index_sequence<json::RecordTable<T>::size>{});
    }
}

}  // namespace vesk::fuzz
