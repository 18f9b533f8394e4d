/*
 * Implements check_feed. It looks up a feed's rules and document shape by name in a fixed table,
 * then gives the document to an xml::DocumentCheck that reports into an xml::FeedCheck. The
 * document can be a str, a buffer or an object with a read method. The first two are handed over
 * whole with take_last; a readable is fed piece by piece with take and then finish. A refused
 * document becomes a ValueError carrying the reader's message, and an accepted one returns the
 * FeedCheck's report through new_feed_report.
 */
#include "python/check_function.hpp"

#include <optional>
#include <string>

#include "converter.hpp"
#include "converter_criteo.hpp"
#include "converter_get_blue.hpp"
#include "converter_google.hpp"
#include "converter_vp_facebook.hpp"
#include "python/argument_binding.hpp"
#include "python/argument_conversion.hpp"
#include "python/cpp_exception_boundary.hpp"
#include "python/feed_report.hpp"
#include "python/held_buffer.hpp"
#include "python/owned_ref.hpp"
#include "python/released_gil.hpp"
#include "python/str/str_utf8.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_check.hpp"

namespace vesk::python {

namespace {

struct CheckedFeed {
    std::string_view name;
    const xml::FeedRules& (*rules)();
    const xml::DocumentShape& (*shape)();
};

// Rules and shapes are reached through function pointers, so they are called only after a feed is
// chosen.
constexpr CheckedFeed checked_feeds[] = {
    {"facebook", converter::check_rules, converter::document_shape},
    {"google", converter_google::check_rules, converter_google::document_shape},
    {"criteo", converter_criteo::check_rules, converter_criteo::document_shape},
    {"get-blue", converter_get_blue::check_rules, converter_get_blue::document_shape},
    {"vp-facebook", converter_vp_facebook::check_rules, converter_vp_facebook::document_shape},
};

const CheckedFeed* feed_named(std::string_view name) {
    for (const CheckedFeed& feed : checked_feeds) {
        if (feed.name == name) return &feed;
    }
    std::string names;
    for (const CheckedFeed& feed : checked_feeds) {
        // Joins every known name, which gives "expected one of facebook, google, criteo, get-blue,
        // vp-facebook".
        names.append(names.empty() ? "" : ", ").append(feed.name);
    }
    const std::string message =
        "unknown feed '" + std::string(name) + "': expected one of " + names;
    PyErr_SetString(PyExc_ValueError, message.c_str());
    return nullptr;
}

// Null with ValueError raised for the refused document.
PyObject* refused(const xml::DocumentCheck& reader) {
    const std::string& message = reader.error();
    const OwnedRef text = OwnedRef::steal(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    if (text) PyErr_SetObject(PyExc_ValueError, text.get());
    return nullptr;
}

// Reads a binary readable piece by piece into `reader`. False with an exception set, or with the
// reader's refusal.
bool read_all(PyObject* read, xml::DocumentCheck& reader, bool& refused_document) {
    // A piece as large as the chunks the streaming functions write.
    const OwnedRef size = OwnedRef::steal(PyLong_FromLong(1 << 20));
    if (!size) return false;
    for (;;) {
        // A signal noted while the GIL was let go is acted on before a read that may wait.
        if (PyErr_CheckSignals() != 0) return false;
        const OwnedRef piece = OwnedRef::steal(PyObject_CallOneArg(read, size.get()));
        if (!piece) return false;
        HeldBuffer buffer;
        if (!PyObject_CheckBuffer(piece.get()) || !buffer.hold(piece.get())) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "read() gave a '%s' object, not a bytes-like object",
                         Py_TYPE(piece.get())->tp_name);
            return false;
        }
        // An empty piece marks the end of the readable; the caller then calls finish.
        if (buffer.text().empty()) return true;
        bool taken = false;
        {
            // As in check_feed, the GIL is let go while the reader works only when the buffer is
            // read-only.
            const ReleasedGil released(buffer.read_only());
            taken = reader.take(buffer.text());
        }
        if (!taken) {
            // Marks the reader's refusal, which has no Python exception set yet, apart from a
            // Python error.
            refused_document = true;
            return false;
        }
    }
}

}  // namespace

PyObject* check_feed(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) noexcept {
    return translate_cpp_exceptions([&]() -> PyObject* {
        std::array<PyObject*, 2> bound{};
        if (!bind_vectorcall(check_feed_signature, args, nargs, kwnames, bound)) return nullptr;
        TextArgument name;
        // The feed name is converted first, so an unknown feed is reported before the document is
        // examined.
        if (!convert_argument(check_feed_signature.parameters[0], bound[0], name)) return nullptr;
        const CheckedFeed* feed = feed_named(name);
        if (feed == nullptr) return nullptr;

        // check must outlive reader, which reports into it, and its report is read only after the
        // document is accepted.
        xml::FeedCheck check(feed->rules());
        xml::DocumentCheck reader(feed->shape(), check);
        PyObject* document = bound[1];
        bool accepted = false;
        if (PyUnicode_Check(document)) {
            std::string storage;
            std::string_view text;
            if (!str::utf8_of_str(document, storage, text)) return nullptr;
            // A str is immutable, so the GIL can be let go whether text views the str or the
            // storage.
            const ReleasedGil released(true);
            accepted = reader.take_last(text);
        } else if (PyObject_CheckBuffer(document)) {
            HeldBuffer buffer;
            if (!buffer.hold(document)) return nullptr;
            // Another thread could change a writable buffer under the reader.
            const ReleasedGil released(buffer.read_only());
            accepted = reader.take_last(buffer.text());
        } else {
            const OwnedRef read = OwnedRef::steal(PyObject_GetAttrString(document, "read"));
            if (!read || !PyCallable_Check(read.get())) {
                PyErr_Clear();
                PyErr_Format(PyExc_TypeError,
                             "argument 'document': '%s' object is not a str, a bytes-like object "
                             "or a binary readable",
                             Py_TYPE(document)->tp_name);
                return nullptr;
            }
            bool refused_document = false;
            if (!read_all(read.get(), reader, refused_document)) {
                // A refusal becomes the ValueError; any other failure already has its exception
                // set.
                return refused_document ? refused(reader) : nullptr;
            }
            accepted = reader.finish();
        }
        if (!accepted) return refused(reader);
        return new_feed_report(check.report());
    });
}

}  // namespace vesk::python
