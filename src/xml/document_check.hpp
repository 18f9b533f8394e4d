// The check of a feed document made earlier: read once, piece by piece as it arrives, by the
// feed's known envelope and element names, its texts handed to a FeedCheck exactly as the batch
// that wrote it would have handed them.
//
// The reader knows every byte of markup the feed writes, so it also reads the documents that
// break XML (a "&" or "<" in a text): a text ends where its end tag stands followed by the next
// tag the feed writes. A document of any other shape is refused with the line and column where
// it departs from the feed's, and not guessed at.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "xml/feed_check.hpp"
#include "xml/item_writer.hpp"

namespace vesk::xml {

// The fixed pieces of one feed's documents.
struct DocumentShape {
    std::string before_title;           // from the start up to the title text
    std::string after_title;            // from the title text up to the self link
    std::string after_link;             // after the self link, up to the first item or the tail
    std::string separator;              // between two items
    std::string tail;                   // after the last item, up to the end
    std::string root;                   // each item's element
    std::vector<std::string> elements;  // the elements of an item's fields, in order
};

// The shape of the documents `append_head(out, title, link)`, `append_tail(out)` and the item
// writer make for items of type `Item`.
template <class Item, class AppendHead, class AppendTail>
DocumentShape document_shape(AppendHead append_head, AppendTail append_tail,
                             std::string_view separator) {
    // Marks that no envelope holds stand for the title and the link.
    std::string head;
    append_head(head, "\x01", "\x02");
    const std::size_t title = head.find('\x01');
    const std::size_t link = head.find('\x02');
    DocumentShape shape;
    shape.before_title = head.substr(0, title);
    shape.after_title = head.substr(title + 1, link - title - 1);
    shape.after_link = head.substr(link + 1);
    shape.separator = separator;
    append_tail(shape.tail);
    shape.root = ItemTable<Item>::root;
    std::apply([&](const auto&... fields) { (shape.elements.emplace_back(fields.element), ...); },
               ItemTable<Item>::fields);
    return shape;
}

class DocumentCheck {
public:
    DocumentCheck(const DocumentShape& shape, FeedCheck& check);
    DocumentCheck(const DocumentCheck&) = delete;
    DocumentCheck& operator=(const DocumentCheck&) = delete;

    // Reads the next piece of the document. False when the document is refused (see error()).
    [[nodiscard]] bool take(std::string_view piece);

    // After the last piece. False when the document is refused.
    [[nodiscard]] bool finish();

    // The last piece, or the whole document: take(piece) and finish() in one, without keeping
    // anything of it for a next piece (so positions are counted only for a refusal).
    [[nodiscard]] bool take_last(std::string_view piece);

    // Why the document was refused, ending " at line L column C".
    const std::string& error() const noexcept { return error_; }

private:
    enum class Step { Done, NeedMore, Refused };

    Step read(bool at_end);
    Step read_head(bool at_end);
    Step read_item(bool at_end);
    Step refuse(std::size_t at, std::string_view reason);
    void advance(std::size_t to) { start_ = to; }

    const DocumentShape& shape_;
    FeedCheck& check_;
    // What is read but not yet checked: `text_` from `start_` on. `text_` views the caller's
    // piece, so that a document given whole is never copied, or `pending_`, which keeps what a
    // piece left unchecked until the next one comes.
    std::string_view text_;
    std::size_t start_ = 0;
    std::string pending_;
    enum class Part { Head, Items, End } part_ = Part::Head;
    std::size_t items_ = 0;
    // Where text_[0] stands in the document; positions are counted only for text that is
    // dropped, and for a refusal.
    std::size_t line_ = 1;
    std::size_t column_ = 1;  // in characters
    std::vector<std::string_view> texts_;
    std::vector<std::string> markup_;  // "<root><e1>", "</e1><e2>", ..., "</eN></root>"
    std::string later_opening_;        // the separator, then markup_.front()
    // Finds an item's end, markup_.back(), skipping along by its length where a search for its
    // first byte would stop at every tag of the item.
    std::optional<std::boyer_moore_horspool_searcher<std::string::const_iterator>> item_end_;
    std::string error_;

    // Counts the lines and columns of `passed`, which text_[0] is about to follow.
    void count_position(std::string_view passed);
    // Makes `piece`, after what an earlier piece left unchecked, the text to read from its start.
    void add_piece(std::string_view piece);
    // Keeps what is left unchecked in pending_ for the next piece.
    void keep_rest();
};

}  // namespace vesk::xml
