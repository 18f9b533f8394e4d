// The document of one batch call: written into a buffer by the batch, handed on in chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vesk::feed {

// Receives a document as it is produced: pieces of UTF-8 text, each a whole number of
// characters, in order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    // Takes the next piece. False stops the batch: the sink failed and keeps the reason.
    [[nodiscard]] virtual bool take(std::string_view piece) = 0;
};

// Writers append to text(). At the boundaries between items the batch calls at_boundary(), which
// hands the sink whole chunks once the buffer holds one, so that a document of any size passes
// through a buffer of about one chunk and the sink gets full chunks (the last aside), cut wherever
// a chunk ends, but never inside a character. Hand-overs happen only between items, so an item
// rolled back is never in the sink's hands. Without a sink, the whole document stays in text().
class Document {
public:
    // Large enough that the Python call each chunk costs (a writable's write, a thread taking the
    // chunk on) is small beside making it; small enough to stay in the processor's cache.
    static constexpr std::size_t chunk_size = 1024 * 1024;

    // `chunk`: the size of the chunks handed on, smaller for the many documents of a set of
    // shards, whose buffers are all filling at once.
    explicit Document(DocumentSink* sink, std::size_t chunk = chunk_size)
        : sink_(sink), chunk_(chunk) {
        if (sink_ != nullptr && chunk_ == chunk_size) text_.reserve(2 * chunk_);
    }

    std::string& text() noexcept { return text_; }

    // The items written into the document so far; 64 bits, so no batch can overflow it.
    std::int64_t items() const noexcept { return items_; }
    void add_item() noexcept { ++items_; }

    // Between two items, or after the envelope's head. False when the sink stopped the batch.
    [[nodiscard]] bool at_boundary() {
        return text_.size() < chunk_ || hand_on(/*everything=*/false);
    }

    // After the last piece of the document. False when the sink stopped the batch.
    [[nodiscard]] bool finish() { return hand_on(/*everything=*/true); }

    // The whole document, for a document without a sink.
    std::string take_text() && { return std::move(text_); }

private:
    // Passes the gathered text to the sink in whole chunks cut between characters, keeping what
    // is left for the next one; with `everything`, the rest too, emptying the buffer.
    bool hand_on(bool everything);

    DocumentSink* sink_;
    std::size_t chunk_;
    std::string text_;
    std::int64_t items_ = 0;
};

}  // namespace vesk::feed
