// The settings the batch targets give their feeds, chosen by an input byte: texts as plain as a
// catalogue's; texts that hold every character escaping changes, as real settings do (an "&"
// between the parameters of a link, a title with quotes and angle brackets); a title holding a
// character that XML forbids, pasted in with the text around it; and a self link read from a
// line of a file, its line feed kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text_map.hpp"
#include "expected_items.hpp"

namespace vesk::fuzz {

// Every landing-page template here holds every placeholder.
inline const std::array<BatchSettings, 4>& settings_cases() {
    static const base::TextMap plain_images{
        {"JFK", "https://img.example/new-york.jpg"},
        {"CDG", "https://img.example/paris.jpg"},
        {"BCN", "https://img.example/barcelona.jpg"},
    };
    static const base::TextMap images_with_parameters{
        {"JFK", "https://img.example/new-york.jpg?w=600&h=400"},
        {"CDG", "https://img.example/paris.jpg?w=600&h=400"},
    };
    static const std::array<BatchSettings, 4> cases{{
        {"Fuzzed offers", "https://feeds.example/offers.xml", plain_images,
         "https://img.example/default.jpg",
         "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}/"
         "{{template_content_value}}/{{origin_iata}}"},
        {"Fares & \"deals\" <today> 'only'", "https://feeds.example/offers.xml?market=de&q=\"a>b\"",
         images_with_parameters, "https://img.example/default.jpg?fit=crop&w=600",
         "https://travel.example/{{market_code}}/flights?from={{origin_iata}}&to="
         "{{destination_iata}}&utm_content={{template_content_value}}"},
        {"Fuzzed\voffers", "https://feeds.example/offers.xml", plain_images,
         "https://img.example/default.jpg",
         "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}/"
         "{{template_content_value}}"},
        {"Fuzzed offers", "https://feeds.example/offers.xml\n", plain_images,
         "https://img.example/default.jpg",
         "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}/"
         "{{template_content_value}}"},
    }};
    return cases;
}

inline const BatchSettings& settings_chosen_by(std::uint8_t byte) {
    return settings_cases()[byte % settings_cases().size()];
}

}  // namespace vesk::fuzz
