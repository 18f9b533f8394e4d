// An item's texts as the rules see them and as escaping changes them, by the item's table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "xml/escape.hpp"
#include "xml/feed_rules.hpp"
#include "xml/well_formed.hpp"

namespace vesk::xml {

// The text of every field of `item` in item order; an empty text for each number.
template <class Item>
std::array<std::string_view, field_count<Item>> field_texts(const Item& item) {
    std::array<std::string_view, field_count<Item>> texts{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto put = [&](std::size_t index, const auto& value) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
                texts[index] = value;
            }
        };
        (put(I, item.*std::get<I>(ItemTable<Item>::fields).member), ...);
    }(std::make_index_sequence<field_count<Item>>{});
    return texts;
}

// Escapes every text field of `item` in place for an element; a field with a wrapper (the
// Facebook image's "<url>...</url>") only inside it, since the wrapper is markup of the feed.
template <class Item>
void escape_texts(Item& item, const FeedRules& rules) {
    // rules.fields holds every text field, in item order.
    const FieldRule* rule = rules.fields.data();
    const auto escape = [&](auto& value) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            const FieldRule& field = *rule++;
            const std::string_view inside = field.value_of(value);
            if (inside.size() == value.size()) {
                escape_in_place(value, TextPlace::Element);
            } else if (may_break(inside)) {
                value = std::string(field.wrapper_open) + escaped(inside, TextPlace::Element) +
                        std::string(field.wrapper_close);
            }
        }
    };
    std::apply([&](const auto&... fields) { (escape(item.*fields.member), ...); },
               ItemTable<Item>::fields);
}

// The first field of `texts` holding a character XML forbids, with that character.
struct ForbiddenField {
    const FieldRule* field;
    char32_t character;
};
inline std::optional<ForbiddenField> first_forbidden(std::span<const std::string_view> texts,
                                                     const FeedRules& rules) {
    for (const FieldRule& field : rules.fields) {
        const std::string_view text = texts[field.index];
        if (!may_break(text)) continue;
        if (const auto character = forbidden_character(text))
            return ForbiddenField{&field, *character};
    }
    return std::nullopt;
}

}  // namespace vesk::xml
