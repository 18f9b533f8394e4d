/*
 * Turns bound argument objects into the C++ values the feed operations take, with one
 * convert_argument overload per target type. Most overloads run their check through convert_named,
 * which on failure calls name_parameter_in_type_error to put the parameter's name in front of a
 * plain TypeError. The bool overload skips that step. The target classes make these overloads
 * friends, so only these functions fill their private fields.
 */
#include "python/argument_conversion.hpp"

#include <string>

#include "python/owned_ref.hpp"
#include "python/raised_exception.hpp"
#include "python/str/str_utf8.hpp"

namespace vesk::python {

namespace {

// A str (or subclass); else TypeError.
bool is_str(PyObject* value) {
    if (PyUnicode_Check(value)) return true;
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'str'",
                 Py_TYPE(value)->tp_name);
    return false;
}

// `text` views the str itself or `storage`.
bool to_text(PyObject* value, std::string& storage, std::string_view& text) {
    // A non-str fails with is_str's TypeError before any encoding is tried; after that,
    // utf8_of_str can fail with its own exception.
    return is_str(value) && str::utf8_of_str(value, storage, text);
}

bool to_text_map(PyObject* value, base::TextMap& map) {
    if (!PyDict_Check(value)) {
        PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'dict'",
                     Py_TYPE(value)->tp_name);
        return false;
    }
    // Clearing first means a failure part way through leaves only the pairs read so far, never
    // entries from an earlier use of the map.
    map.clear();
    map.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(value)));
    // Nothing below runs Python code, so the dict cannot change while it is iterated.
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* item = nullptr;
    std::string key_storage;
    std::string item_storage;
    while (PyDict_Next(value, &position, &key, &item)) {
        std::string_view key_text;
        std::string_view item_text;
        if (!to_text(key, key_storage, key_text) || !to_text(item, item_storage, item_text)) {
            return false;
        }
        // insert_or_assign makes a repeated key text take the later value. Both views are copied
        // into new strings, because they may point into storages that the next pair reuses.
        map.insert_or_assign(std::string(key_text), std::string(item_text));
    }
    return true;
}

bool to_u8(PyObject* value, std::uint8_t& number) {
    const OwnedRef index = OwnedRef::steal(PyNumber_Index(value));
    if (!index) return false;
    // -1 is also a valid result, so only PyErr_Occurred marks a failure. For example, 300 passes
    // PyNumber_Index and PyLong_AsLongLong, then fails the 0 to 255 test with OverflowError.
    const long long whole = PyLong_AsLongLong(index.get());
    if (whole == -1 && PyErr_Occurred()) return false;
    if (whole < 0 || whole > 255) {
        PyErr_SetString(PyExc_OverflowError, "out of range integral type conversion attempted");
        return false;
    }
    number = static_cast<std::uint8_t>(whole);
    return true;
}

// Replaces a raised TypeError (exactly that type) by one whose message names the parameter.
void name_parameter_in_type_error(std::string_view parameter) {
    OwnedRef raised = take_raised_exception();
    // The type test is exact, so a subclass of TypeError is raised again unchanged.
    if (!Py_IS_TYPE(raised.get(), reinterpret_cast<PyTypeObject*>(PyExc_TypeError))) {
        raise_exception(std::move(raised));
        return;
    }
    const OwnedRef message = OwnedRef::steal(PyObject_Str(raised.get()));
    // If building the new message fails, the exception from that failure stays set and the
    // original is released.
    if (!message) return;
    const std::string prefix = "argument '" + std::string(parameter) + "': ";
    const OwnedRef text =
        OwnedRef::steal(PyUnicode_FromFormat("%s%U", prefix.c_str(), message.get()));
    if (!text) return;
    // The replacement is a new TypeError, made by calling the type with the prefixed text.
    OwnedRef replacement = OwnedRef::steal(PyObject_CallOneArg(PyExc_TypeError, text.get()));
    if (!replacement) return;
    if (PyObject* cause = PyException_GetCause(raised.get())) {
        PyException_SetCause(replacement.get(), cause);  // steals the reference
    }
    raise_exception(std::move(replacement));
}

template <class Target, class Convert>
bool convert_named(std::string_view parameter, PyObject* value, Target& target, Convert convert) {
    if (convert(value, target)) return true;
    name_parameter_in_type_error(parameter);
    return false;
}

}  // namespace

bool convert_argument(std::string_view parameter, PyObject* value, TextArgument& text) {
    return convert_named(parameter, value, text, [](PyObject* str, TextArgument& argument) {
        if (!to_text(str, argument.storage_, argument.text_)) return false;
        // The widest character comes from the str's storage kind, not from a scan of its
        // characters.
        argument.widest_ = PyUnicode_MAX_CHAR_VALUE(str);
        return true;
    });
}

bool convert_argument(std::string_view parameter, PyObject* value, FareListArgument& fares) {
    return convert_named(parameter, value, fares, [](PyObject* str, FareListArgument& argument) {
        if (!is_str(str)) return false;
        argument.widest_ = PyUnicode_MAX_CHAR_VALUE(str);
        argument.length_ = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
        // An ASCII str's data is already its UTF-8, so it is viewed in place. Any other str is
        // converted window by window, and start() can fail on the first window.
        if (PyUnicode_IS_ASCII(str)) {
            argument.in_place_.emplace(
                std::string_view(static_cast<const char*>(PyUnicode_DATA(str)), argument.length_),
                false);
            return true;
        }
        return argument.windowed_.emplace(str).start();
    });
}

bool convert_argument(std::string_view parameter, PyObject* value, WritableArgument& out) {
    return convert_named(parameter, value, out, [](PyObject* object, WritableArgument& argument) {
        // A failed attribute lookup and a write attribute that is not callable both end as the
        // same TypeError. On success the argument keeps the reference to write.
        argument.write_ = OwnedRef::steal(PyObject_GetAttrString(object, "write"));
        if (argument.write_ && PyCallable_Check(argument.write_.get())) return true;
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "'%s' object has no write method", Py_TYPE(object)->tp_name);
        return false;
    });
}

bool convert_argument(std::string_view parameter, PyObject* value, CallableArgument& callable) {
    return convert_named(parameter, value, callable,
                         [](PyObject* object, CallableArgument& argument) {
                             // None leaves callable_ null. The callable is stored without taking a
                             // reference, so it is usable only while the caller's argument lives.
                             if (object == Py_None) return true;
                             if (!PyCallable_Check(object)) {
                                 PyErr_Format(PyExc_TypeError, "'%s' object is not callable",
                                              Py_TYPE(object)->tp_name);
                                 return false;
                             }
                             argument.callable_ = object;
                             return true;
                         });
}

void FareListArgument::prefer_own_conversion_error() {
    // Only a non-ASCII fare list is converted in windows, so an in-place one leaves the later
    // exception set as it is.
    if (!windowed_) return;
    OwnedRef later = take_raised_exception();
    // If the rest converts, the later exception is raised again; otherwise it is dropped and the
    // fare list's own conversion error stands.
    if (windowed_->rest_is_convertible()) raise_exception(std::move(later));
}

bool convert_argument(std::string_view parameter, PyObject* value, base::TextMap& map) {
    return convert_named(parameter, value, map, to_text_map);
}

bool convert_argument(std::string_view parameter, PyObject* value, std::uint8_t& number) {
    return convert_named(parameter, value, number, to_u8);
}

bool convert_argument(std::string_view /*parameter*/, PyObject* value, bool& flag) {
    // This overload does not go through convert_named, so an exception from __bool__ passes
    // through with no parameter name added.
    if (value == nullptr) return true;
    const int truth = PyObject_IsTrue(value);
    if (truth < 0) return false;
    flag = truth != 0;
    return true;
}

}  // namespace vesk::python
