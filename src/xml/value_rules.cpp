#include "xml/value_rules.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "xml/currency_codes.hpp"
#include "xml/well_formed.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Whether `text` holds a blank or a control character: C0, the space, DEL, C1 (U+0080 to U+009F,
// encoded C2 80 to C2 9F) or the no-break space (C2 A0). Links are long enough to be scanned 16
// bytes at a time for the bytes that may begin one.
bool has_blank_or_control(std::string_view text) {
    std::size_t at = 0;
#ifdef __SSE2__
    if (text.size() >= 16) {
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i del = _mm_set1_epi8(0x7F);
        const __m128i lead_c2 = _mm_set1_epi8('\xC2');
        const auto suspect = [&](std::size_t from) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
            const __m128i found =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(block, space), block),
                                          _mm_cmpeq_epi8(block, del)),
                             _mm_cmpeq_epi8(block, lead_c2));
            return _mm_movemask_epi8(found) != 0;
        };
        // Whole blocks, then the last 16 bytes; a suspect block is looked at byte by byte.
        for (; text.size() - at >= 16 && !suspect(at); at += 16) {
        }
        if (text.size() - at < 16) {
            if (!suspect(text.size() - 16)) return false;
            at = text.size() - 16;
        }
    }
#endif
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte <= 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (next <= 0xA0) return true;
        }
    }
    return false;
}

// The part of a link after "http://" or "https://" (in any case), or nothing.
std::optional<std::string_view> after_http_scheme(std::string_view text) {
    const auto lower = [](char c) { return static_cast<char>(c | 0x20); };  // letters only
    if (text.size() < 7 || lower(text[0]) != 'h' || lower(text[1]) != 't' ||
        lower(text[2]) != 't' || lower(text[3]) != 'p') {
        return std::nullopt;
    }
    const std::size_t colon = lower(text[4]) == 's' ? 5 : 4;
    if (!text.substr(colon).starts_with("://")) return std::nullopt;
    return text.substr(colon + 3);
}

// The host of the part of a link after its scheme: what stands between a user (up to an "@") and
// a port (from a ":" that no "]" of an IPv6 literal follows), before the path, query or fragment.
std::string_view host_of_any(std::string_view rest) {
    std::size_t host_start = 0;
    std::size_t host_end = rest.size();
    for (std::size_t at = 0; at < rest.size(); ++at) {
        const char c = rest[at];
        if (c == '/' || c == '?' || c == '#') {
            host_end = at;
            break;
        }
        if (c == '@') host_start = at + 1;
    }
    std::string_view host = rest.substr(host_start, host_end - host_start);
    const std::size_t port = host.rfind(':');
    if (port != std::string_view::npos && host.find(']', port) == std::string_view::npos) {
        host = host.substr(0, port);
    }
    return host;
}

// host_of_any for the common link whose host has neither user nor port: found 16 bytes at a time.
std::string_view host_of(std::string_view rest) {
#ifdef __SSE2__
    for (std::size_t at = 0; rest.size() - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + at));
        const auto mask_of = [&](char c) {
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
        };
        const unsigned ends = mask_of('/') | mask_of('?') | mask_of('#');
        const unsigned others = mask_of('@') | mask_of(':');
        const unsigned before_end = ends == 0 ? ~0U : (ends & -ends) - 1;
        if ((others & before_end) != 0) break;  // a user or a port: the general way
        if (ends != 0) return rest.substr(0, at + static_cast<std::size_t>(std::countr_zero(ends)));
    }
#endif
    return host_of_any(rest);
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
    const auto rest = after_http_scheme(text);
    if (!rest) return false;
    const auto host = host_of(*rest);
    if (host.empty()) return false;
    // A text of no more bytes than the limit has no more characters either.
    return !has_blank_or_control(text) &&
           (text.size() <= max_length || parsed_length(text) <= max_length);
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
