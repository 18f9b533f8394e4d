/*
 * Matches a Python call's arguments to the parameter slots of a Signature and fills a caller-given
 * span with borrowed values, one per parameter. Both entry points build an ArgumentBinder, which
 * clears the span. They then run its three steps in a fixed order: positional values into the
 * leading slots, keywords into the slots they name, and a last pass that sets omitted optional
 * slots to None and reports missing required ones. The order matters, because a keyword can only
 * detect a duplicate once the positional values are in place. The first failing step leaves a
 * TypeError set and the entry point returns false.
 */
#include "python/argument_binding.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::python {

namespace {

// Fills `bound` from positional values first, then from keywords, then checks that nothing is
// missing. Each step sets the TypeError of the first mistake it finds and returns false.
class ArgumentBinder {
public:
    ArgumentBinder(const Signature& signature, std::span<PyObject*> bound)
        : signature_(signature), bound_(bound) {
        // Every slot starts null, because null is what marks a parameter as not yet given in
        // take_keyword and check_all_bound.
        std::ranges::fill(bound_, nullptr);
    }

    // Copies the values into the leading slots in order; any count from zero up to the number of
    // positional parameters is accepted.
    bool take_positional(std::span<PyObject* const> values) const {
        const std::size_t capacity = signature_.positional();
        if (values.size() > capacity) {
            // With optional parameters the range is named: for a function f with required() 1,
            // capacity 3 and 4 values, the text is "f() takes from 1 to 3 positional arguments but
            // 4 were given".
            const std::string takes = signature_.optional == 0
                                          ? std::to_string(capacity)
                                          : "from " + std::to_string(signature_.required()) +
                                                " to " + std::to_string(capacity);
            const std::string message =
                full_name() + " takes " + takes + " positional arguments but " +
                std::to_string(values.size()) + (values.size() == 1 ? " was" : " were") + " given";
            PyErr_SetString(PyExc_TypeError, message.c_str());
            return false;
        }
        std::ranges::copy(values, bound_.begin());
        return true;
    }

    bool take_keyword(PyObject* name, PyObject* value) const {
        // Keyword names from a dict can be any object, so a non-str name is rejected before any
        // lookup.
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "%s keywords must be strings", full_name().c_str());
            return false;
        }
        const auto parameter = parameter_named(name);
        // parameter_named returns the parameter count for a name it cannot match, so that value
        // means the keyword is unknown.
        if (parameter == signature_.parameters.size()) {
            PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'",
                         full_name().c_str(), name);
            return false;
        }
        // A slot that is already set came from a positional value or an earlier keyword; the first
        // value is kept and the call fails rather than overwriting it.
        if (bound_[parameter] != nullptr) {
            const std::string message = full_name() + " got multiple values for argument '" +
                                        std::string(signature_.parameters[parameter]) + "'";
            PyErr_SetString(PyExc_TypeError, message.c_str());
            return false;
        }
        bound_[parameter] = value;
        return true;
    }

    // Leaves omitted optional parameters at None, and omitted keyword-only ones null: their
    // conversions keep their targets' defaults.
    bool check_all_bound() const {
        std::vector<std::string_view> missing;
        // Slots below required() are required, slots up to positional() are optional, and the rest
        // are keyword-only.
        for (std::size_t i = 0; i < bound_.size(); ++i) {
            if (bound_[i] != nullptr) continue;
            if (i < signature_.required()) {
                missing.push_back(signature_.parameters[i]);
            } else if (i < signature_.positional()) {
                bound_[i] = Py_None;
            }
        }
        if (missing.empty()) return true;
        // 'a'; 'a' and 'b'; 'a', 'b', and 'c'
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            // The separator is ", " only when more than two names are missing, and "and " goes
            // before the last name, so two names give "'a' and 'b'".
            if (i > 0) names += missing.size() > 2 ? ", " : " ";
            if (i > 0 && i + 1 == missing.size()) names += "and ";
            names += "'";
            names += missing[i];
            names += "'";
        }
        const std::string message = full_name() + " missing " + std::to_string(missing.size()) +
                                    " required positional " +
                                    (missing.size() == 1 ? "argument" : "arguments") + ": " + names;
        PyErr_SetString(PyExc_TypeError, message.c_str());
        return false;
    }

private:
    // "Owner.name()" for a method, "name()" for a function.
    std::string full_name() const {
        const std::string name = std::string(signature_.name) + "()";
        return signature_.owner.empty() ? name : std::string(signature_.owner) + "." + name;
    }

    // The index of the parameter called `name`, or the parameter count when there is none.
    std::size_t parameter_named(PyObject* name) const {
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(name, &size);
        if (utf8 == nullptr) {
            // A name that is not valid UTF-8 (a lone surrogate) matches no parameter.
            PyErr_Clear();
            return signature_.parameters.size();
        }
        const std::string_view text(utf8, static_cast<std::size_t>(size));
        // Compares the UTF-8 bytes with each parameter name; the first equal name wins.
        const auto found = std::ranges::find(signature_.parameters, text);
        return static_cast<std::size_t>(found - signature_.parameters.begin());
    }

    const Signature& signature_;
    std::span<PyObject*> bound_;
};

}  // namespace

bool bind_vectorcall(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, std::span<PyObject*> bound) {
    const ArgumentBinder binder(signature, bound);
    // In a vectorcall the keyword values follow the positional ones in args, so the value of the
    // i-th name is args[nargs + i].
    if (!binder.take_positional({args, static_cast<std::size_t>(nargs)})) return false;
    const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keyword_count; ++i) {
        if (!binder.take_keyword(PyTuple_GET_ITEM(kwnames, i), args[nargs + i])) return false;
    }
    return binder.check_all_bound();
}

bool bind_tuple_and_dict(const Signature& signature, PyObject* args, PyObject* kwargs,
                         std::span<PyObject*> bound) {
    const ArgumentBinder binder(signature, bound);
    // PySequence_Fast_ITEMS gives the tuple's own item array, so the positional values are viewed
    // without a copy.
    const std::span<PyObject* const> positional(PySequence_Fast_ITEMS(args),
                                                static_cast<std::size_t>(PyTuple_GET_SIZE(args)));
    if (!binder.take_positional(positional)) return false;
    if (kwargs != nullptr) {
        Py_ssize_t position = 0;
        PyObject* name = nullptr;
        PyObject* value = nullptr;
        // PyDict_Next yields borrowed keys and values, and the values stay borrowed in bound.
        while (PyDict_Next(kwargs, &position, &name, &value)) {
            if (!binder.take_keyword(name, value)) return false;
        }
    }
    return binder.check_all_bound();
}

}  // namespace vesk::python
