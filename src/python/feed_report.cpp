/*
 * Builds the Python type FeedReport, whose objects each hold one dict, the report's JSON form,
 * owned by the object and never handed out as is. A form comes in two ways: new_feed_report
 * converts an xml::Report through report_form, rule_form, example_form and shard_items_form, and
 * FeedReport(form) checks a caller's dict and deep-copies it. Every way out (the attributes,
 * to_dict and pickling) returns a deep copy, so Python code can never change the dicts a report
 * holds. add_feed_report_type must run before new_feed_report, which allocates through the type it
 * stores.
 */
#include "python/feed_report.hpp"

#include <array>
#include <string_view>

#include "python/argument_binding.hpp"
#include "python/cpp_exception_boundary.hpp"
#include "python/owned_ref.hpp"
#include "python/signature.hpp"
#include "python/text_signature.hpp"

namespace vesk::python {

namespace {

// The object layout: form is set once, at allocation, and released only in feed_report_dealloc.
struct FeedReportObject {
    PyObject_HEAD
    PyObject* form;  // the JSON form: a dict of str, int, None, list and dict
};

// Filled by add_feed_report_type with a reference that is never dropped; null until then, so
// new_feed_report cannot be used before it.
PyTypeObject* feed_report_type = nullptr;

// Bytes that are not valid UTF-8 become U+FFFD instead of failing, so a null result means an
// exception such as a memory error.
OwnedRef text_object(std::string_view text) {
    return OwnedRef::steal(
        PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
}

// Takes the value by value so that a null from a failed constructor falls through as false with
// its exception already set; the dict keeps its own reference and this one is dropped on return.
bool set_item(PyObject* dict, const char* key, OwnedRef value) {
    return value && PyDict_SetItemString(dict, key, value.get()) == 0;
}

// The "shard" key is left out when the example has none, while "item" and "id" are always present,
// as None when absent: an example with item 3 and no shard or id gives {"item": 3, "id": None,
// "field": ..., "value": ...}.
OwnedRef example_form(const xml::RuleExample& example) {
    OwnedRef form = OwnedRef::steal(PyDict_New());
    if (!form) return {};
    if (example.shard &&
        !set_item(form.get(), "shard", OwnedRef::steal(PyLong_FromLongLong(*example.shard)))) {
        return {};
    }
    const bool built =
        set_item(form.get(), "item",
                 example.item ? OwnedRef::steal(PyLong_FromLongLong(*example.item))
                              : OwnedRef::borrow(Py_None)) &&
        set_item(form.get(), "id",
                 example.id ? text_object(*example.id) : OwnedRef::borrow(Py_None)) &&
        set_item(form.get(), "field", text_object(example.field)) &&
        set_item(form.get(), "value", text_object(example.value));
    return built ? form : OwnedRef{};
}

OwnedRef rule_form(const xml::RuleReport& rule) {
    // The examples are converted first, in their order, so that the first failure returns before
    // the rule's dict exists.
    OwnedRef examples = OwnedRef::steal(PyList_New(0));
    if (!examples) return {};
    for (const xml::RuleExample& example : rule.examples) {
        const OwnedRef form = example_form(example);
        if (!form || PyList_Append(examples.get(), form.get()) < 0) return {};
    }
    OwnedRef form = OwnedRef::steal(PyDict_New());
    // Any severity other than Error is written as "warning".
    const bool built =
        form &&
        set_item(
            form.get(), "severity",
            text_object(info(rule.rule).severity == xml::Severity::Error ? "error" : "warning")) &&
        set_item(form.get(), "count", OwnedRef::steal(PyLong_FromLongLong(rule.count))) &&
        set_item(form.get(), "examples", std::move(examples));
    return built ? form : OwnedRef{};
}

// The items of each shard's document; None for a shard not written.
OwnedRef shard_items_form(const std::vector<std::optional<std::int64_t>>& items) {
    // The list is made at full size with empty slots, each filled once below; PyList_SET_ITEM
    // takes over the new reference, so nothing is dropped here on success.
    OwnedRef form = OwnedRef::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
    if (!form) return {};
    for (std::size_t shard = 0; shard < items.size(); ++shard) {
        PyObject* count = items[shard] ? PyLong_FromLongLong(*items[shard]) : Py_NewRef(Py_None);
        if (count == nullptr) return {};
        PyList_SET_ITEM(form.get(), static_cast<Py_ssize_t>(shard), count);
    }
    return form;
}

// Rules are keyed by their code; a later rule with the same code replaces the earlier one's entry.
OwnedRef report_form(const xml::Report& report) {
    OwnedRef rules = OwnedRef::steal(PyDict_New());
    if (!rules) return {};
    for (const xml::RuleReport& rule : report.rules) {
        const OwnedRef form = rule_form(rule);
        const OwnedRef code = text_object(info(rule.rule).code);
        if (!form || !code || PyDict_SetItem(rules.get(), code.get(), form.get()) < 0) return {};
    }
    OwnedRef form = OwnedRef::steal(PyDict_New());
    const bool built =
        form && set_item(form.get(), "feed", text_object(report.feed)) &&
        set_item(form.get(), "items", OwnedRef::steal(PyLong_FromLongLong(report.items))) &&
        (!report.shard_items ||
         set_item(form.get(), "shards", shard_items_form(*report.shard_items))) &&
        set_item(form.get(), "errors", OwnedRef::steal(PyLong_FromLongLong(report.errors))) &&
        set_item(form.get(), "warnings", OwnedRef::steal(PyLong_FromLongLong(report.warnings))) &&
        set_item(form.get(), "rules", std::move(rules));
    return built ? form : OwnedRef{};
}

// A copy of JSON data in which no dict or list is shared with `value`.
OwnedRef deep_copy(PyObject* value) {
    // Dicts and lists are rebuilt recursively; keys and every other value (str, int, None) are
    // shared, since they cannot be changed in place.
    if (PyDict_Check(value)) {
        OwnedRef copy = OwnedRef::steal(PyDict_New());
        if (!copy) return {};
        Py_ssize_t position = 0;
        PyObject* key = nullptr;
        PyObject* item = nullptr;
        while (PyDict_Next(value, &position, &key, &item)) {
            const OwnedRef item_copy = deep_copy(item);
            if (!item_copy || PyDict_SetItem(copy.get(), key, item_copy.get()) < 0) return {};
        }
        return copy;
    }
    if (PyList_Check(value)) {
        const Py_ssize_t size = PyList_GET_SIZE(value);
        OwnedRef copy = OwnedRef::steal(PyList_New(size));
        if (!copy) return {};
        for (Py_ssize_t i = 0; i < size; ++i) {
            OwnedRef item_copy = deep_copy(PyList_GET_ITEM(value, i));
            if (!item_copy) return {};
            // release hands the reference to the list slot; if a later item fails, dropping the
            // partly filled copy releases what was already set.
            PyList_SET_ITEM(copy.get(), i, item_copy.release());
        }
        return copy;
    }
    return OwnedRef::borrow(value);
}

// A borrowed reference, valid while self lives.
PyObject* form_of(PyObject* self) { return reinterpret_cast<FeedReportObject*>(self)->form; }

// On allocation failure the form is dropped with the OwnedRef; otherwise the object takes its
// reference.
PyObject* new_object(PyTypeObject* type, OwnedRef form) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    reinterpret_cast<FeedReportObject*>(self)->form = form.release();
    return self;
}

constexpr std::array<std::string_view, 1> constructor_parameters{"form"};
constexpr Signature constructor{"FeedReport", "__new__", constructor_parameters};

// FeedReport(form): a report from its JSON form, checked for the five keys and their types.
PyObject* feed_report_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return translate_cpp_exceptions([&]() -> PyObject* {
        std::array<PyObject*, 1> bound{};
        if (!bind_tuple_and_dict(constructor, args, kwargs, bound)) return nullptr;
        PyObject* form = bound[0];
        if (!PyDict_Check(form)) {
            PyErr_Format(PyExc_TypeError, "FeedReport() takes a dict, not '%s'",
                         Py_TYPE(form)->tp_name);
            return nullptr;
        }
        // PyDict_GetItemString reports no lookup error, so a missing key and a value of the wrong
        // type raise the same ValueError; keys are checked in the order listed below and the first
        // bad one is named.
        const auto has = [&](const char* key, auto check, const char* kind) {
            PyObject* value = PyDict_GetItemString(form, key);  // borrowed
            if (value != nullptr && check(value)) return true;
            PyErr_Format(PyExc_ValueError, "a report's '%s' must be %s", key, kind);
            return false;
        };
        const auto is_str = [](PyObject* v) { return PyUnicode_Check(v) != 0; };
        const auto is_int = [](PyObject* v) { return PyLong_Check(v) != 0; };
        const auto is_dict = [](PyObject* v) { return PyDict_Check(v) != 0; };
        if (!has("feed", is_str, "a str") || !has("items", is_int, "an int") ||
            !has("errors", is_int, "an int") || !has("warnings", is_int, "an int") ||
            !has("rules", is_dict, "a dict")) {
            return nullptr;
        }
        // Copied so that later changes to the caller's dict or its nested dicts and lists do not
        // reach the report.
        OwnedRef copy = deep_copy(form);
        if (!copy) return nullptr;
        return new_object(type, std::move(copy));
    });
}

void feed_report_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // Untracked before the form is cleared so the collector never visits a half-torn object; the
    // type is read beforehand because self is freed by tp_free, and its reference is dropped last.
    PyObject_GC_UnTrack(self);
    Py_CLEAR(reinterpret_cast<FeedReportObject*>(self)->form);
    type->tp_free(self);
    Py_DECREF(type);
}

int feed_report_traverse(PyObject* self, visitproc visit, void* arg) {
    // The type is visited too, because each object of a heap type holds a reference to it.
    Py_VISIT(form_of(self));
    Py_VISIT(Py_TYPE(self));
    return 0;
}

PyObject* feed_report_to_dict(PyObject* self, PyObject* /*unused*/) {
    // A fresh copy on every call, so callers may change the dict freely.
    return translate_cpp_exceptions([&] { return deep_copy(form_of(self)).release(); });
}

PyObject* feed_report_reduce(PyObject* self, PyObject* /*unused*/) {
    return translate_cpp_exceptions([&]() -> PyObject* {
        const OwnedRef form = deep_copy(form_of(self));
        if (!form) return nullptr;
        // Pickles as (type, (form,)), so unpickling calls FeedReport(form) and the form is checked
        // again.
        return Py_BuildValue("(O(O))", Py_TYPE(self), form.get());
    });
}

PyObject* feed_report_repr(PyObject* self) {
    PyObject* form = form_of(self);
    // The four keys looked up here are present in every form: the constructor requires them and
    // report_form always sets them.
    return PyUnicode_FromFormat(
        "<FeedReport %S: %S items, %S errors, %S warnings>", PyDict_GetItemString(form, "feed"),
        PyDict_GetItemString(form, "items"), PyDict_GetItemString(form, "errors"),
        PyDict_GetItemString(form, "warnings"));
}

PyObject* feed_report_richcompare(PyObject* self, PyObject* other, int op) {
    // Only equality is defined, and only against another FeedReport (or subclass); two reports are
    // equal when their forms compare equal.
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(other, Py_TYPE(self))) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    return PyObject_RichCompare(form_of(self), form_of(other), op);
}

// The attributes: the JSON form's members, `rules` as a copy.
PyObject* get_member(PyObject* self, void* key) {
    // The closure is the attribute's name, used as the key; only "shards" can be missing.
    PyObject* value = PyDict_GetItemString(form_of(self), static_cast<const char*>(key));
    if (value == nullptr) {
        PyErr_SetString(PyExc_AttributeError, static_cast<const char*>(key));
        return nullptr;
    }
    return translate_cpp_exceptions([&] { return deep_copy(value).release(); });
}

// Each entry passes its own name as closure, which get_member looks up in the form.
PyGetSetDef feed_report_getset[] = {
    {"feed", get_member, nullptr, "The feed, as the command names it.", const_cast<char*>("feed")},
    {"items", get_member, nullptr, "The number of items in the document.",
     const_cast<char*>("items")},
    {"errors", get_member, nullptr, "The counts of the broken rules of severity error, summed.",
     const_cast<char*>("errors")},
    {"warnings", get_member, nullptr, "The counts of the broken rules of severity warning, summed.",
     const_cast<char*>("warnings")},
    {"shards", get_member, nullptr,
     "For a set of shards, the items of each shard's document (None for one not written).",
     const_cast<char*>("shards")},
    {"rules", get_member, nullptr,
     "Each broken rule's code: its severity, count and first examples.",
     const_cast<char*>("rules")},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef feed_report_methods[] = {
    {"to_dict", feed_report_to_dict, METH_NOARGS,
     "to_dict($self)\n--\n\nThe report's JSON form, a new dict."},
    {"__reduce__", feed_report_reduce, METH_NOARGS, "Pickling: a report from its JSON form."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot feed_report_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(feed_report_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(feed_report_dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(feed_report_traverse)},
    {Py_tp_repr, reinterpret_cast<void*>(feed_report_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(feed_report_richcompare)},
    {Py_tp_getset, feed_report_getset},
    {Py_tp_methods, feed_report_methods},
    {Py_tp_doc,
     const_cast<char*>("FeedReport(form)\n--\n\n"
                       "The report of a feed check: the feed, its items, the counts of errors and\n"
                       "warnings, and each broken rule with its severity, count and first\n"
                       "examples. form is the JSON form that to_dict() gives.")},
    {0, nullptr},
};

// The GC flag pairs with feed_report_traverse, since the held dict can reach other objects.
PyType_Spec feed_report_spec = {
    "vesk_fares_to_xml.FeedReport",          sizeof(FeedReportObject), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, feed_report_slots,
};

}  // namespace

bool add_feed_report_type(PyObject* module) {
    // PyModule_AddObjectRef does not steal, so the module and feed_report_type each hold a
    // reference.
    OwnedRef type = OwnedRef::steal(PyType_FromSpec(&feed_report_spec));
    if (!type || PyModule_AddObjectRef(module, "FeedReport", type.get()) < 0) return false;
    feed_report_type = reinterpret_cast<PyTypeObject*>(type.release());
    return true;
}

PyObject* new_feed_report(const xml::Report& report) {
    // A null form already has its exception set, so it is passed straight on.
    OwnedRef form = report_form(report);
    if (!form) return nullptr;
    return new_object(feed_report_type, std::move(form));
}

}  // namespace vesk::python
