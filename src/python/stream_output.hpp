// The `out` of a streaming function: one binary writable, which gets the whole document, or a
// list or tuple of them, one per shard of a set, each getting the whole document of its shard; a
// None in its place is a shard the call does not write, whose fares it skips.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "python/owned_ref.hpp"
#include "python/writable_document.hpp"
#include "xml/feed_check.hpp"

namespace vesk::python {

class StreamOutput {
public:
    // The most shards a set may have.
    static constexpr std::size_t max_shards = 4096;

    StreamOutput() = default;
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    feed::DocumentSet documents() const;
    bool sharded() const noexcept { return sharded_; }
    std::size_t shard_count() const noexcept { return shards_.size(); }

    // The shards a check must know of: their number, and the ones not written.
    void prepare(xml::FeedCheck& check) const;

    // The call's result without a check: the number of items written, or for a set a list of the
    // items of each shard (None for a shard not written).
    PyObject* items_result(std::int64_t written) const;

private:
    friend bool convert_argument(std::string_view parameter, PyObject* value, StreamOutput& out);

    bool add(PyObject* writable, std::size_t chunk);

    std::vector<OwnedRef> writes_;  // the writables' write methods
    std::vector<std::unique_ptr<WritableDocument>> writables_;
    std::vector<std::unique_ptr<feed::Document>> owned_;
    std::vector<feed::Document*> shards_;  // null for a shard not written
    bool sharded_ = false;
};

// A binary writable, or a list or tuple of 1 to StreamOutput::max_shards of them (or None).
[[nodiscard]] bool convert_argument(std::string_view parameter, PyObject* value, StreamOutput& out);

}  // namespace vesk::python
