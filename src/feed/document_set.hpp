// The documents a batch writes: one, or the shards of a set, each item going to the shard its
// id belongs to.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/sha256.hpp"
#include "feed/document.hpp"

namespace vesk::feed {

class DocumentSet {
public:
    // One document, which every item goes to.
    DocumentSet(Document& document) : single_(&document) {}  // NOLINT: a document is a set of one

    // The shards of a set, in shard order; a null entry is a shard that this batch does not write,
    // whose fares it skips.
    static DocumentSet shards(std::span<Document* const> documents) {
        DocumentSet set;
        set.shards_ = documents;
        return set;
    }

    bool sharded() const noexcept { return single_ == nullptr; }
    std::size_t size() const noexcept { return sharded() ? shards_.size() : 1; }
    Document* at(std::size_t shard) const noexcept { return sharded() ? shards_[shard] : single_; }

    // The shard of an item with id `id`: the first 8 bytes of the SHA-256 of the id's UTF-8, as a
    // big-endian number, modulo the number of shards. The same on every machine and in every
    // version, so a fare keeps its shard from one run to the next whatever other fares come or go.
    std::size_t shard_of(std::string_view id) const {
        if (size() <= 1) return 0;
        return static_cast<std::size_t>(base::sha256_prefix(id) % size());
    }

    template <class Each>
    void each(Each&& each) const {
        for (std::size_t shard = 0; shard < size(); ++shard) {
            if (Document* document = at(shard)) each(*document);
        }
    }

private:
    DocumentSet() = default;

    Document* single_ = nullptr;
    std::span<Document* const> shards_;
};

}  // namespace vesk::feed
