// The platform rules a feed's documents are checked against: each rule with its stable code and
// severity, and per feed one table of what each text element of its items must satisfy.
//
// A feed declares only the elements with checks of their own, by element name; every other text
// element of its item is checked for well-formedness and characters alone:
//
//   constexpr xml::CheckedField google_checks[] = {
//       {"origin_airport", xml::checks::airport_code | xml::checks::required}, ...};
//   constexpr auto google_fields = xml::field_rules<Item>(google_checks);
//   constexpr xml::FeedRules google_rules{"google", 2084, google_fields, ...};
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "xml/item_writer.hpp"
#include "xml/markup_scan.hpp"

namespace vesk::xml {

// The rules, in the order reports list them.
enum class Rule : std::uint8_t {
    XmlMarkup,    // markup in a text: "<", "]]>", a stray "&" (a double quote in the self link)
    XmlChar,      // a character that XML 1.0 forbids
    AirportCode,  // not three ASCII capital letters
    Price,        // not digits with at most one "." and one or two decimals
    Currency,     // not an active ISO 4217 code
    Url,          // not an absolute http(s) link with a host, or blanks, controls, too long
    Empty,        // a field that the fares or the feed settings must fill is empty
    DuplicateId,  // the id of an earlier item of the same document
    Date,         // not a YYYY-MM-DD calendar date, or a return before the departure
};
inline constexpr std::size_t rule_count = 9;

enum class Severity : std::uint8_t { Error, Warning };

struct RuleInfo {
    std::string_view code;
    Severity severity;
};

inline constexpr std::array<RuleInfo, rule_count> rule_infos{{
    {"xml-markup", Severity::Error},
    {"xml-char", Severity::Error},
    {"airport-code", Severity::Error},
    {"price", Severity::Error},
    {"currency", Severity::Error},
    {"url", Severity::Error},
    {"empty", Severity::Error},
    {"duplicate-id", Severity::Error},
    {"date", Severity::Warning},
}};

constexpr const RuleInfo& info(Rule rule) { return rule_infos[static_cast<std::size_t>(rule)]; }

// What an element is checked for beyond well-formedness and characters.
namespace checks {
inline constexpr std::uint16_t airport_code = 1 << 0;
inline constexpr std::uint16_t price = 1 << 1;                // an amount alone
inline constexpr std::uint16_t currency = 1 << 2;             // a currency code alone
inline constexpr std::uint16_t price_with_currency = 1 << 3;  // "amount currency"
inline constexpr std::uint16_t link = 1 << 4;
inline constexpr std::uint16_t required = 1 << 5;  // not empty (a combined price: neither half)
inline constexpr std::uint16_t id = 1 << 6;        // the item's id, unique in the document
inline constexpr std::uint16_t departure_date = 1 << 7;
inline constexpr std::uint16_t return_date = 1 << 8;  // also not before the departure date
}  // namespace checks

// An element with checks of its own, as a feed declares it.
struct CheckedField {
    std::string_view element;
    std::uint16_t checks = 0;
    // Its name in reports when that is not the element's (the Facebook image's link,
    // "image/url"), and the markup the feed writes around its value ("<url>", "</url>").
    std::string_view report_name = {};
    std::string_view wrapper_open = {};
    std::string_view wrapper_close = {};
};

// One text element of an item with what it is checked for.
struct FieldRule {
    std::size_t index;  // its position among the item's fields
    std::string_view element;
    std::string_view report_name;
    std::uint16_t checks;
    std::string_view wrapper_open;
    std::string_view wrapper_close;
    std::size_t wrapper_tags;  // the "<" (and ">") of the wrapper

    // The value that the rules judge: inside the wrapper when the text has it.
    std::string_view value_of(std::string_view text) const {
        if (!wrapper_open.empty() && text.size() >= wrapper_open.size() + wrapper_close.size() &&
            text.starts_with(wrapper_open) && text.ends_with(wrapper_close)) {
            return text.substr(wrapper_open.size(),
                               text.size() - wrapper_open.size() - wrapper_close.size());
        }
        return text;
    }
};

// The rules of one feed.
struct FeedRules {
    std::string_view feed;  // as the command names it: "google", "get-blue", "vp-facebook", ...
    std::size_t max_link_length;
    std::span<const FieldRule> fields;  // every text element of the item, in item order
    std::size_t field_count;            // every element of the item, numbers included
    std::size_t id_field;               // the entry of `fields` that holds the item's id
    // The entries of `fields` that may stand inside a wrapper of the feed's markup.
    std::array<std::size_t, 2> wrapped{};
    std::size_t wrapped_count = 0;

    constexpr FeedRules(std::string_view feed, std::size_t max_link_length,
                        std::span<const FieldRule> fields, std::size_t field_count,
                        std::size_t id_field)
        : feed(feed),
          max_link_length(max_link_length),
          fields(fields),
          field_count(field_count),
          id_field(id_field) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].wrapper_tags == 0) continue;
            if (wrapped_count == wrapped.size()) throw "more wrapped elements than foreseen";
            wrapped[wrapped_count++] = i;
        }
    }

    // Whether the written text of an item with these field texts holds nothing but its own tags
    // and texts that neither break the document nor need escaping (see scan_markup).
    bool plain_item(std::string_view written, std::span<const std::string_view> texts) const {
        std::size_t tags = 2 * (field_count + 1);
        for (std::size_t i = 0; i < wrapped_count; ++i) {
            const FieldRule& field = fields[wrapped[i]];
            if (field.value_of(texts[field.index]).size() != texts[field.index].size()) {
                tags += field.wrapper_tags;
            }
        }
        const MarkupScan scan = scan_markup(written);
        return !scan.special && scan.angle_brackets == 2 * tags;
    }
};

template <class Item>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(ItemTable<Item>::fields)>;

template <class Item>
inline constexpr std::size_t text_field_count = [] {
    std::size_t count = 0;
    std::apply(
        [&](const auto&... fields) {
            ((count +=
              std::is_same_v<std::remove_cvref_t<decltype(fields.member)>, std::string Item::*>),
             ...);
        },
        ItemTable<Item>::fields);
    return count;
}();

// The rule of every text element of `Item`: the checks `checked` declares for it, or none. Every
// element `checked` names must be a text element of the item.
template <class Item, std::size_t N>
consteval std::array<FieldRule, text_field_count<Item>> field_rules(
    const CheckedField (&checked)[N]) {
    std::array<FieldRule, text_field_count<Item>> rules{};
    std::size_t next = 0;
    std::size_t index = 0;
    std::size_t found = 0;
    std::apply(
        [&](const auto&... fields) {
            const auto add = [&](const auto& field) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.member)>,
                                             std::string Item::*>) {
                    FieldRule rule{index, field.element, field.element, 0, {}, {}, 0};
                    for (const CheckedField& declared : checked) {
                        if (declared.element != field.element) continue;
                        if (std::popcount(
                                static_cast<unsigned>(declared.checks & ~checks::required)) > 1) {
                            throw "an element holds one kind of value";
                        }
                        rule.checks = declared.checks;
                        if (!declared.report_name.empty()) rule.report_name = declared.report_name;
                        rule.wrapper_open = declared.wrapper_open;
                        rule.wrapper_close = declared.wrapper_close;
                        for (const char c : declared.wrapper_open) rule.wrapper_tags += c == '<';
                        for (const char c : declared.wrapper_close) rule.wrapper_tags += c == '<';
                        ++found;
                    }
                    rules[next++] = rule;
                }
                ++index;
            };
            (add(fields), ...);
        },
        ItemTable<Item>::fields);
    if (found != N) throw "a checked element is not a text element of the item";
    return rules;
}

// The entry of `rules` that holds the item's id.
template <std::size_t N>
consteval std::size_t id_field(const std::array<FieldRule, N>& rules) {
    std::size_t found = N;
    for (std::size_t i = 0; i < N; ++i) {
        if (!(rules[i].checks & checks::id)) continue;
        if (found != N) throw "two elements hold the item's id";
        found = i;
    }
    if (found == N) throw "no element holds the item's id";
    return found;
}

}  // namespace vesk::xml
