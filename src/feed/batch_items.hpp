// The items of a batch document: written one after another into the document, with the feed's
// separator between neighbours only.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "base/log.hpp"
#include "feed/document.hpp"
#include "xml/item_writer.hpp"

namespace vesk::feed {

class BatchItems {
public:
    BatchItems(Document& document, std::string_view separator)
        : document_(document), separator_(separator) {}

    // Writes `item` after the items before it. An item that cannot be written leaves no trace in
    // the document; its Error record is held in `skipped`, since it must follow "Parsed", which
    // can only be logged once every fare has been read.
    template <class Item>
    void append(const Item& item, base::log::HeldRecords& skipped,
                const std::source_location& location = std::source_location::current()) {
        std::string& text = document_.text();
        const std::size_t item_start = text.size();
        if (count_ > 0) text.append(separator_);
        if (auto written = xml::append_item_xml(text, item); !written) {
            text.resize(item_start);
            skipped.hold(
                base::log::Level::Error, location,
                "Error converting fare object to XML, skipping: " + xml::diagnostic_form(item));
            return;
        }
        ++count_;
    }

    // After an item: hands the document's full chunks on (see Document::at_boundary). False when
    // its sink stopped the batch.
    [[nodiscard]] bool at_boundary() { return document_.at_boundary(); }

    // The number of items written; 64 bits, so no batch can overflow it.
    std::int64_t count() const noexcept { return count_; }

private:
    Document& document_;
    std::string_view separator_;
    std::int64_t count_ = 0;
};

}  // namespace vesk::feed
