#include "python/feed_method.hpp"

#include "python/owned_ref.hpp"
#include "python/str/str_utf8.hpp"

namespace vesk::python {

PyObject* feed_result_to_python(const feed::FeedResult& result) {
    if (result) return str::str_from_utf8(*result);
    return raise_feed_error(result.error());
}

PyObject* raise_feed_error(const feed::FeedError& failure) {
    if (failure.kind == feed::FeedErrorKind::Stopped) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "a feed was stopped without a reason");
        }
        return nullptr;
    }
    if (failure.kind == feed::FeedErrorKind::InvalidSetting) {
        const OwnedRef text = OwnedRef::steal(PyUnicode_DecodeUTF8(
            failure.message.data(), static_cast<Py_ssize_t>(failure.message.size()), "replace"));
        if (text) PyErr_SetObject(PyExc_ValueError, text.get());
        return nullptr;
    }
    // Every failure of the contract's operations is raised the same way: plain OSError whose only
    // argument is the message, so errno and strerror stay None.
    const std::string& message = failure.message;
    const OwnedRef text = OwnedRef::steal(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    if (!text) return nullptr;
    const OwnedRef error = OwnedRef::steal(PyObject_CallOneArg(PyExc_OSError, text.get()));
    if (!error) return nullptr;
    PyErr_SetObject(PyExc_OSError, error.get());
    return nullptr;
}

}  // namespace vesk::python
