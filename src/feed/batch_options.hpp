// What a caller may ask of a batch beyond the contract's document.
#pragma once

#include "xml/feed_check.hpp"

namespace vesk::feed {

struct BatchOptions {
    // Every text written escaped (xml/escape.hpp): the document always parses, and gives back
    // exactly the texts of the fares and settings. An item holding a character that XML forbids
    // is left out.
    bool escape = false;
    // Each item checked against the feed's rules as it is written; null for no check.
    xml::FeedCheck* check = nullptr;
};

}  // namespace vesk::feed
