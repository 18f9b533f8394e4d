/*
 * Turns the `out` argument into one feed::Document per writable, for a single writable or a set of
 * shards. convert_argument checks the value and keeps each write method alive in writes_, and add
 * wraps it in a WritableDocument and a Document. shards_ holds one pointer per shard in order,
 * null for a None, and documents, prepare and items_result all read it by that index.
 */
#include "python/stream_output.hpp"

#include <algorithm>
#include <string>

#include "python/owned_ref.hpp"

namespace vesk::python {

namespace {

// The `write` method of a binary writable; null with TypeError for anything else.
OwnedRef write_method(std::string_view parameter, PyObject* object) {
    OwnedRef write = OwnedRef::steal(PyObject_GetAttrString(object, "write"));
    if (write && PyCallable_Check(write.get())) return write;
    // Clears the AttributeError of a missing `write`, so the TypeError below is the only error
    // raised.
    PyErr_Clear();
    const std::string prefix = "argument '" + std::string(parameter) + "': ";
    PyErr_Format(PyExc_TypeError, "%s'%s' object has no write method", prefix.c_str(),
                 Py_TYPE(object)->tp_name);
    return {};
}

// The chunks of each document of a set of `shards`: all their buffers fill at once, so together
// they hold about 4 MiB, and each at least 16 KiB, whatever the number of shards.
std::size_t chunk_for(std::size_t shards) {
    // Worked: 4 shards get 1 MiB each, then capped at feed::Document::chunk_size; 1000 shards get
    // 4194 bytes, raised to 16 KiB.
    return std::clamp<std::size_t>((std::size_t{4} << 20) / shards, std::size_t{16} << 10,
                                   feed::Document::chunk_size);
}

}  // namespace

bool StreamOutput::add(PyObject* write, std::size_t chunk) {
    // The WritableDocument is stored before the Document that takes its pointer; unique_ptr keeps
    // both addresses fixed as the vectors grow.
    writables_.push_back(std::make_unique<WritableDocument>(write));
    owned_.push_back(std::make_unique<feed::Document>(writables_.back().get(), chunk));
    shards_.push_back(owned_.back().get());
    return true;
}

feed::DocumentSet StreamOutput::documents() const {
    // Without a set, convert_argument added exactly one document.
    if (!sharded_) return feed::DocumentSet(*shards_.front());
    return feed::DocumentSet::shards(shards_);
}

void StreamOutput::prepare(xml::FeedCheck& check) const {
    for (std::size_t shard = 0; shard < shards_.size(); ++shard) {
        if (shards_[shard] == nullptr) check.mark_unwritten(shard);
    }
}

PyObject* StreamOutput::items_result(std::int64_t written) const {
    if (!sharded_) return PyLong_FromLongLong(written);
    OwnedRef items = OwnedRef::steal(PyList_New(static_cast<Py_ssize_t>(shards_.size())));
    if (!items) return nullptr;
    for (std::size_t shard = 0; shard < shards_.size(); ++shard) {
        // Py_NewRef gives the list its own reference to None; PyList_SET_ITEM takes over each
        // count, and an early return frees the half-filled list through items.
        PyObject* count = shards_[shard] == nullptr ? Py_NewRef(Py_None)
                                                    : PyLong_FromLongLong(shards_[shard]->items());
        if (count == nullptr) return nullptr;
        PyList_SET_ITEM(items.get(), static_cast<Py_ssize_t>(shard), count);
    }
    return items.release();
}

bool convert_argument(std::string_view parameter, PyObject* value, StreamOutput& out) {
    if (!PyList_Check(value) && !PyTuple_Check(value)) {
        OwnedRef write = write_method(parameter, value);
        if (!write) return false;
        // writes_ holds the reference, so the borrowed pointer passed to add stays valid for the
        // call.
        out.writes_.push_back(std::move(write));
        return out.add(out.writes_.back().get(), feed::Document::chunk_size);
    }
    // A copy of the sequence: the caller may change the list while the call runs Python code.
    const OwnedRef items = OwnedRef::steal(PySequence_Tuple(value));
    if (!items) return false;
    const auto count = static_cast<std::size_t>(PyTuple_GET_SIZE(items.get()));
    if (count == 0 || count > StreamOutput::max_shards) {
        const std::string message =
            "argument '" + std::string(parameter) + "': a set of shards has 1 to " +
            std::to_string(StreamOutput::max_shards) + " writables, not " + std::to_string(count);
        PyErr_SetString(PyExc_ValueError, message.c_str());
        return false;
    }
    // A sequence of one writable is still a set, so the result is a one-item list rather than an
    // integer.
    out.sharded_ = true;
    const std::size_t chunk = chunk_for(count);
    for (std::size_t shard = 0; shard < count; ++shard) {
        PyObject* item = PyTuple_GET_ITEM(items.get(), static_cast<Py_ssize_t>(shard));
        if (item == Py_None) {
            out.shards_.push_back(nullptr);
            continue;
        }
        OwnedRef write = write_method(parameter, item);
        if (!write) return false;
        out.writes_.push_back(std::move(write));
        out.add(out.writes_.back().get(), chunk);
    }
    return true;
}

}  // namespace vesk::python
