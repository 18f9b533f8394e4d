// Facebook vacation-package feed: single-fare item, batch document and envelope.
#pragma once

#include <string>
#include <string_view>

#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::converter_vp_facebook {

// The XML text of one feed item for the JSON text of one package fare.
feed::FeedResult fare_to_vp_facebook_xml(std::string_view json_input);

// The whole feed document for the JSON text of an array of package fares.
feed::FeedResult fares_to_vp_facebook_xml(std::string_view json_input, std::string_view title,
                                          std::string_view domain);

// The whole feed document for the JSON input of package fares (an array, or JSON Lines), written
// into `document` as it is produced; the number of items written.
feed::BatchResult write_fares_to_vp_facebook_xml(feed::JsonInput json_input, std::string_view title,
                                                 std::string_view domain,
                                                 feed::DocumentSet documents,
                                                 const feed::BatchOptions& options);

// The rules the feed's documents are checked against, and the shape its documents have.
const xml::FeedRules& check_rules();
const xml::DocumentShape& document_shape();

// Wraps joined item texts in the feed's envelope.
std::string complete_xml(std::string_view title, std::string_view domain, std::string_view items);

}  // namespace vesk::converter_vp_facebook
