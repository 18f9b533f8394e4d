// Properties of the reports of a feed check, whichever path made them: what every report must
// satisfy, and the comparison of two reports of the same document.
#pragma once

#include <string>
#include <string_view>

#include "xml/feed_check.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::fuzz {

// What `report`, made with `rules`, must satisfy: its rules in Rule order, each broken at least
// once and keeping exactly its first 20 breaking items (or all) as examples, in document order,
// the envelope first; examples name a field of the feed (title or link for the envelope) and keep
// at most 200 characters of its text; errors and warnings sum the counts by severity. Without
// `with_left_out_items`, every counted item is one of `report.items`, each at its own position.
void require_report_invariants(const xml::Report& report, const xml::FeedRules& rules,
                               bool with_left_out_items, std::string_view context);

// Aborts unless `found` equals `expected` in every count and example.
void require_same_report(const xml::Report& found, const xml::Report& expected,
                         std::string_view property, std::string_view context);

// `report` in a few lines, for the account of a violated property.
std::string describe(const xml::Report& report);

}  // namespace vesk::fuzz
