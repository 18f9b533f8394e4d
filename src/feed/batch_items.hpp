// The items of a batch: each written into the document of its shard (the one document of an
// unsharded batch) after the items before it, with the feed's separator between neighbours only;
// escaped and checked on the way when the caller asks.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/log.hpp"
#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "text/number_text.hpp"
#include "xml/feed_check.hpp"
#include "xml/feed_rules.hpp"
#include "xml/item_texts.hpp"
#include "xml/item_writer.hpp"

namespace vesk::feed {

class BatchItems {
public:
    BatchItems(DocumentSet documents, std::string_view separator, const xml::FeedRules& rules,
               const BatchOptions& options)
        : documents_(documents), separator_(separator), rules_(rules), options_(options) {}

    // The shard of the item of a fare whose id is `id`, or nothing when this batch does not
    // write that shard (the fare is then skipped before its item is made).
    std::optional<std::size_t> shard_of(std::string_view id) const {
        const std::size_t shard = documents_.shard_of(id);
        if (documents_.at(shard) == nullptr) return std::nullopt;
        return shard;
    }

    // Writes `item` into its shard's document. An item that cannot be written, or that holds a
    // character XML forbids in an escaped document, leaves no trace in the document; its Error
    // record is held in `skipped`, since it must follow "Parsed", which can only be logged once
    // every fare has been read.
    template <class Item>
    void append(Item& item, std::size_t shard, base::log::HeldRecords& skipped,
                const std::source_location& location = std::source_location::current()) {
        Document& document = *documents_.at(shard);
        last_ = &document;
        const std::size_t item_start = document.text().size();
        if (!write(document, item, skipped, location)) return;
        // Whether the item holds nothing that breaks the document or needs escaping.
        bool plain = false;
        if (options_.escape || options_.check != nullptr) {
            plain = rules_.plain_item(written_since(document, item_start), xml::field_texts(item));
        }
        if (options_.escape && !plain) {
            // Most items hold nothing to escape, and were written as they are; this one is
            // written again, escaped, unless it holds what no escaping can make acceptable. Its
            // references are then judged text by text.
            document.text().resize(item_start);
            if (left_out(xml::field_texts(item), shard, skipped, location)) return;
            xml::escape_texts(item, rules_);
            if (!write(document, item, skipped, location)) return;
        }
        if (options_.check != nullptr) {
            options_.check->check_item_texts(xml::field_texts(item), plain, shard);
        }
        document.add_item();
        ++count_;
    }

    // After an item: hands the full chunks of the document it went to on (see
    // Document::at_boundary). False when that document's sink stopped the batch.
    [[nodiscard]] bool at_boundary() { return last_ == nullptr || last_->at_boundary(); }

    // The number of items written in all; 64 bits, so no batch can overflow it.
    std::int64_t count() const noexcept { return count_; }

private:
    // Writes `item` after the separator it needs. An item that cannot be written leaves no trace
    // in the document: false, with its record held.
    template <class Item>
    bool write(Document& document, const Item& item, base::log::HeldRecords& skipped,
               const std::source_location& location) {
        std::string& text = document.text();
        const std::size_t item_start = text.size();
        if (document.items() > 0) text.append(separator_);
        if (auto written = xml::append_item_xml(text, item); !written) {
            text.resize(item_start);
            skipped.hold(
                base::log::Level::Error, location,
                "Error converting fare object to XML, skipping: " + xml::diagnostic_form(item));
            return false;
        }
        return true;
    }

    // The text of the item written from `item_start` on, without its separator.
    std::string_view written_since(Document& document, std::size_t item_start) const {
        const std::string_view text = document.text();
        return text.substr(item_start + (document.items() > 0 ? separator_.size() : 0));
    }

    // Whether an item with these texts must be left out of an escaped document (escaping cannot
    // make a forbidden character acceptable); if so, holds its record and counts it.
    bool left_out(std::span<const std::string_view> texts, std::size_t shard,
                  base::log::HeldRecords& skipped, const std::source_location& location) {
        const auto forbidden = xml::first_forbidden(texts, rules_);
        if (!forbidden) return false;
        std::string message = "Item `";
        message.append(texts[rules_.fields[rules_.id_field].index])
            .append("` left out: its ")
            .append(forbidden->field->element)
            .append(" holds U+");
        text::number_text::append_code_point_hex(message, forbidden->character);
        message.append(", which XML 1.0 does not allow");
        skipped.hold(base::log::Level::Error, location, std::move(message));
        if (options_.check != nullptr) {
            options_.check->count_left_out(texts, *forbidden->field, shard);
        }
        return true;
    }

    DocumentSet documents_;
    std::string_view separator_;
    const xml::FeedRules& rules_;
    const BatchOptions& options_;
    Document* last_ = nullptr;  // the document of the last item
    std::int64_t count_ = 0;
};

}  // namespace vesk::feed
