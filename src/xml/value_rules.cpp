#include "xml/value_rules.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "xml/currency_codes.hpp"
#include "xml/well_formed.hpp"

namespace vesk::xml::value_rules {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

// The codes of currency_codes.hpp as a bit per three capital letters, for a lookup without search.
constexpr std::size_t code_index(std::string_view code) {
    return static_cast<std::size_t>(((code[0] - 'A') * 26 + (code[1] - 'A')) * 26 +
                                    (code[2] - 'A'));
}
constexpr auto currency_bits = [] {
    std::array<std::uint64_t, (26 * 26 * 26 + 63) / 64> bits{};
    for (const std::string_view code : currency_codes::active) {
        bits[code_index(code) / 64] |= std::uint64_t{1} << (code_index(code) % 64);
    }
    return bits;
}();

// Whether `text` holds a blank or a control character: C0, DEL, C1 (U+0080 to U+009F, encoded
// C2 80 to C2 9F) or the no-break space (C2 A0).
bool has_blank_or_control(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte <= 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (next <= 0xA0) return true;
        }
    }
    return false;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::ranges::equal(text.substr(0, prefix.size()), prefix, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

bool is_airport_code(std::string_view text) {
    return text.size() == 3 && std::ranges::all_of(text, is_capital);
}

bool is_price_amount(std::string_view text) {
    const std::size_t digits = std::ranges::find_if_not(text, is_digit) - text.begin();
    if (digits == 0) return false;
    if (digits == text.size()) return true;
    const std::string_view fraction = text.substr(digits);
    return fraction[0] == '.' && (fraction.size() == 2 || fraction.size() == 3) &&
           std::ranges::all_of(fraction.substr(1), is_digit);
}

bool is_currency_code(std::string_view text) {
    if (!is_airport_code(text)) return false;  // three capital letters
    const std::size_t index = code_index(text);
    return (currency_bits[index / 64] >> (index % 64)) & 1;
}

bool is_link(std::string_view text, std::size_t max_length) {
    std::string_view rest;
    if (starts_with_ignoring_case(text, "http://")) {
        rest = text.substr(7);
    } else if (starts_with_ignoring_case(text, "https://")) {
        rest = text.substr(8);
    } else {
        return false;
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // The host is what is left before a port; an IPv6 literal keeps its colons inside brackets.
    const std::size_t port = authority.rfind(':');
    const std::size_t bracket = authority.rfind(']');
    if (port != std::string_view::npos && (bracket == std::string_view::npos || port > bracket)) {
        authority = authority.substr(0, port);
    }
    if (authority.empty()) return false;
    return !has_blank_or_control(text) && parsed_length(text) <= max_length;
}

bool is_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (const std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_digit(text[at])) return false;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return day <= days_in[month - 1] + (month == 2 && leap ? 1 : 0);
}

PriceParts split_price(std::string_view text) {
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return {text, {}};
    return {text.substr(0, blank), text.substr(blank + 1)};
}

}  // namespace vesk::xml::value_rules
