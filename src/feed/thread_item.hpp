// The item of the single-fare operations: one per thread and item type, reused from call to call
// so that the buffers of its texts are allocated once rather than for every fare.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <utility>

#include "xml/item_writer.hpp"

namespace vesk::feed {

// Beyond this, an item's texts are not kept for the next call: a thread holds no more than a usual
// item's memory between calls, whatever fare it once converted.
inline constexpr std::size_t kept_item_bytes = 64 * 1024;

template <class Item>
Item& thread_item() {
    thread_local Item item;
    return item;
}

// The XML text of the thread's `item`, which is emptied afterwards if it grew past
// kept_item_bytes (or could not be written).
template <class Item>
std::expected<std::string, xml::ItemXmlError> thread_item_xml(Item& item) {
    auto xml = xml::item_to_xml(item);
    if (!xml || xml->size() > kept_item_bytes) {
        // Moved out, so that its buffers go with `released`: a string assigned an empty one keeps
        // the buffer it has.
        const Item released = std::move(item);
        item = Item{};
    }
    return xml;
}

}  // namespace vesk::feed
