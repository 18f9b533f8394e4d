// The platforms' rules for the values of feed fields, each on a text as it stands in the
// document. They judge non-empty texts; which fields must be filled is the feed's business.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::xml::value_rules {

// Exactly three ASCII capital letters.
bool is_airport_code(std::string_view text);

// ASCII digits, then at most one "." followed by one or two digits: no sign, blank, thousands
// separator or decimal comma.
bool is_price_amount(std::string_view text);

// One of the active ISO 4217 codes.
bool is_currency_code(std::string_view text);

// An absolute http or https link with a host, holding no blank or control character and at most
// `max_length` characters as a parser reads them back.
bool is_link(std::string_view text, std::size_t max_length);

// A calendar date written YYYY-MM-DD.
bool is_date(std::string_view text);

// A combined price text split at its first blank into amount and currency; a text without blank
// is all amount.
struct PriceParts {
    std::string_view amount;
    std::string_view currency;
};
PriceParts split_price(std::string_view text);

}  // namespace vesk::xml::value_rules
