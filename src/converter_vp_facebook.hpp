// Facebook vacation-package feed: single-fare item, batch document and envelope.
#pragma once

#include <string>
#include <string_view>

#include "feed/document.hpp"
#include "feed/feed_result.hpp"
#include "json/json_text.hpp"

namespace vesk::converter_vp_facebook {

// The XML text of one feed item for the JSON text of one package fare.
feed::FeedResult fare_to_vp_facebook_xml(std::string_view json_input);

// The whole feed document for the JSON text of an array of package fares.
feed::FeedResult fares_to_vp_facebook_xml(std::string_view json_input, std::string_view title,
                                          std::string_view domain);

// The whole feed document for the JSON text of an array of package fares, written into `document`
// as it is produced; the number of items written.
feed::BatchResult write_fares_to_vp_facebook_xml(json::JsonText& json_input, std::string_view title,
                                                 std::string_view domain, feed::Document& document);

// Wraps joined item texts in the feed's envelope.
std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items);

}  // namespace vesk::converter_vp_facebook
