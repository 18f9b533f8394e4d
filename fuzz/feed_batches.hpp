// The five batch feeds as the fuzz targets run them: chosen by an input byte, written with the
// caller's options into one document held whole, with the rules and the shape their documents are
// checked by, and the items their fares must give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected_items.hpp"
#include "feed/batch_options.hpp"
#include "feed/feed_result.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_rules.hpp"

namespace vesk::fuzz {

enum class Feed : std::uint8_t { Facebook, Google, Criteo, GetBlue, VacationPackage };

struct FeedTraits {
    std::string_view name;
    const xml::FeedRules& (*rules)();
    const xml::DocumentShape& (*shape)();
    std::string_view root;  // the document's root element
    bool items_in_channel;  // items sit in a "channel" element inside the root
};

// The feed an input byte chooses: its value modulo 5, in the order of Feed.
Feed feed_chosen_by(std::uint8_t byte);

const FeedTraits& traits_of(Feed feed);

struct WrittenBatch {
    vesk::feed::BatchResult result;
    std::string document;  // what the batch wrote; meaningful only when it succeeded
};

// The batch of `feed` over the JSON text `fares` (a str's text: taken for UTF-8), its document
// held whole. The vacation-package feed takes only the title and the domain of `settings`.
WrittenBatch write_batch(Feed feed, std::string_view fares, const BatchSettings& settings,
                         const vesk::feed::BatchOptions& options);

// An item that a fare of the batch must give, with the texts that the item's landing-page link is
// made from (the link is predicted only where they are ASCII, so they stand for it otherwise).
struct FareItem {
    ExpectedItem item;
    std::vector<std::string> link_sources;
};

// The items of the fares in `fares`, in order, for the fares that have one (a package fare only
// when its hotel has an image); nothing when the list does not read. The landing-page templates
// given to these batches hold every placeholder, so each link source does reach the link.
std::optional<std::vector<FareItem>> fare_items(Feed feed, std::string_view fares,
                                                const BatchSettings& settings);

// Whether `holds(element, text)` for some text of the item: each predicted element content, and
// each link source (under the link's element).
template <class Predicate>
bool some_item_text(const FareItem& fare_item, Predicate holds) {
    for (const auto& element : fare_item.item.elements) {
        if (element.content && holds(std::string_view(element.name), *element.content)) return true;
    }
    for (const auto& source : fare_item.link_sources) {
        if (holds(std::string_view("link"), source)) return true;
    }
    return false;
}

}  // namespace vesk::fuzz
