// Google flight feed item: one "listing" element per fare, its image the bare link.
#pragma once

#include <string>
#include <string_view>

#include "models/listing_item.hpp"
#include "text/text_copy.hpp"

namespace vesk::models::xml_google_model {

struct BareImageLink {
    static void assign(std::string& image, std::string_view link) {
        text::assign_text(image, link);
    }
};

using FeedItem = ListingItem<BareImageLink>;

}  // namespace vesk::models::xml_google_model
