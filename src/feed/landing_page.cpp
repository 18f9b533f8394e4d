/*
 * Builds a fare's landing-page link from a URL template whose placeholders take the fare's market,
 * origin and destination codes, lower-cased, plus one fixed value. The constructor splits the
 * template once into segments, each a literal followed by a placeholder, and a tail. fill then
 * tries three paths in turn: a single sized write for plain ASCII values, appending the segments
 * with values lower-cased into values_, and finally replacing each placeholder over the whole
 * template. The value buffers and spare_ are reused from fare to fare.
 */
#include "feed/landing_page.hpp"

#include <algorithm>
#include <utility>

#include "text/text_case.hpp"
#include "text/text_copy.hpp"

namespace vesk::feed {

namespace {

constexpr std::string_view braces = "{}";

bool holds_brace(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return c == '{' || c == '}'; });
}

// ASCII without braces: lower-cased byte for byte, and unable to form a placeholder.
bool is_plain(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Non-ASCII bytes go to the slower paths, where text::append_lowercase lower-cases them.
        return byte < 0x80 && byte != '{' && byte != '}';
    });
}

char* put_ascii_lowercase(char* out, std::string_view text) {
    for (const char c : text) {
        // The unsigned difference is below 26 only for 'A' to 'Z'; a byte below 'A' wraps to a
        // large number, and 'a' (97) gives 32.
        const auto byte = static_cast<unsigned char>(c);
        *out++ =
            static_cast<char>(static_cast<unsigned>(byte - 'A') < 26U ? byte + ('a' - 'A') : byte);
    }
    return out;
}

}  // namespace

LandingPage::LandingPage(std::string_view url_template) : template_(url_template) {
    // The same value for every fare.
    values_[template_content_value] = "cici";
    std::size_t literal_start = 0;
    for (std::size_t at = template_.find_first_of(braces); at != std::string_view::npos;
         at = template_.find_first_of(braces, literal_start)) {
        std::size_t found = 0;
        // The first placeholder whose text starts at the brace is taken.
        while (found < placeholders.size() &&
               !template_.substr(at).starts_with(placeholders[found])) {
            ++found;
        }
        if (found == placeholders.size()) {  // a brace of the literal text
            // Any unmatched brace, even a lone '}', makes the segments unusable; returning before
            // braces_only_in_placeholders_ is set leaves fill with only its last path.
            segments_.clear();
            return;
        }
        segments_.push_back(
            {template_.substr(literal_start, at - literal_start), static_cast<Placeholder>(found)});
        literal_start = at + placeholders[found].size();
    }
    // With no placeholder, the tail is the whole template.
    tail_ = template_.substr(literal_start);
    braces_only_in_placeholders_ = true;
}

bool LandingPage::lower_values(const models::json_model::FareObject& fare) {
    std::string& market = values_[market_code];
    market.clear();
    if (fare.market) {
        text::append_lowercase(market, *fare.market);
    } else {
        market.assign("ww");
    }
    values_[origin_iata].clear();
    text::append_lowercase(values_[origin_iata], fare.outbound_flight.departure_airport_iata_code);
    values_[destination_iata].clear();
    text::append_lowercase(values_[destination_iata],
                           fare.outbound_flight.arrival_airport_iata_code);
    // True when no lower-cased value holds a brace.
    return !holds_brace(market) && !holds_brace(values_[origin_iata]) &&
           !holds_brace(values_[destination_iata]);
}

bool LandingPage::fill_plain(std::string& link, std::string_view market, std::string_view origin,
                             std::string_view destination) const {
    if (!braces_only_in_placeholders_ || !is_plain(market) || !is_plain(origin) ||
        !is_plain(destination)) {
        return false;
    }
    // segment.placeholder indexes this array, so its order must follow the Placeholder
    // enumerators.
    const std::array<std::string_view, 4> values{market, origin, destination,
                                                 values_[template_content_value]};
    // ASCII lower-casing keeps each value's length, so the size is exact: literal "a/" (2), value
    // "MAD" (3) and tail "/b" (2) make 7 bytes.
    std::size_t size = tail_.size();
    for (const Segment& segment : segments_) {
        size += segment.literal.size() + values[segment.placeholder].size();
    }
    link.resize_and_overwrite(size, [&](char* out, std::size_t) {
        for (const Segment& segment : segments_) {
            out = text::copy_text(out, segment.literal.data(), segment.literal.size());
            out = put_ascii_lowercase(out, values[segment.placeholder]);
        }
        text::copy_text(out, tail_.data(), tail_.size());
        return size;
    });
    return true;
}

void LandingPage::fill(std::string& link, const models::json_model::FareObject& fare) {
    const auto& flight = fare.outbound_flight;
    if (fill_plain(link, fare.market.value_or("ww"), flight.departure_airport_iata_code,
                   flight.arrival_airport_iata_code)) {
        return;
    }
    const bool values_without_braces = lower_values(fare);
    // A value holding a brace is left to step-by-step replacement, where a later placeholder can
    // match inside a value already put in; one pass over the segments would not reproduce that.
    if (braces_only_in_placeholders_ && values_without_braces) {
        link.clear();
        for (const Segment& segment : segments_) {
            link.append(segment.literal).append(values_[segment.placeholder]);
        }
        link.append(tail_);
        return;
    }
    link.assign(template_);
    for (std::size_t step = 0; step < placeholders.size(); ++step) {
        replace_all(link, placeholders[step], values_[step]);
    }
}

void LandingPage::replace_all(std::string& text, std::string_view placeholder,
                              std::string_view value) {
    // With no match, text and spare_ are left as they are.
    std::size_t found = text.find(placeholder);
    if (found == std::string::npos) return;
    spare_.clear();
    std::size_t copied = 0;
    while (found != std::string::npos) {
        spare_.append(text, copied, found - copied);
        spare_.append(value);
        copied = found + placeholder.size();
        // The search runs over the original text, so a value holding the placeholder is not
        // replaced again in this step.
        found = text.find(placeholder, copied);
    }
    spare_.append(text, copied);
    // Swapping keeps both buffers' capacity for the next call.
    std::swap(text, spare_);
}

}  // namespace vesk::feed
