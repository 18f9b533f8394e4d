// Google flight feed: single-fare item, batch document and envelope.
#pragma once

#include <string>
#include <string_view>

#include "base/text_map.hpp"
#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter_google {

// The XML text of one feed item for the JSON text of one flight fare.
feed::FeedResult fare_to_google_xml(std::string_view json_input);

// The whole feed document for the JSON text of an array of flight fares.
feed::FeedResult fares_to_google_xml(std::string_view json_input, std::string_view title,
                                     std::string_view domain, const base::TextMap& image_mapping,
                                     std::string_view default_image_url,
                                     std::string_view landing_page);

// The whole feed document for the JSON input of flight fares (an array, or JSON Lines), written
// into `document` as it is produced; the number of items written.
feed::BatchResult write_fares_to_google_xml(
    feed::JsonInput json_input, std::string_view title, std::string_view domain,
    const base::TextMap& image_mapping, std::string_view default_image_url,
    std::string_view landing_page, feed::DocumentSet documents, const feed::BatchOptions& options);

// The rules the feed's documents are checked against, and the shape its documents have.
const xml::FeedRules& check_rules();
const xml::DocumentShape& document_shape();

// Wraps joined item texts in the feed's envelope.
std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items);

}  // namespace vesk::converter_google
