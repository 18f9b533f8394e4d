#include "python/writable_document.hpp"

#include "python/owned_ref.hpp"
#include "python/released_gil.hpp"

namespace vesk::python {

bool WritableDocument::take(std::string_view piece) {
    const HeldGil held;
    // A signal noted while the GIL was let go is acted on before a write that may wait (a full
    // pipe), as Python code would have acted on it.
    if (PyErr_CheckSignals() != 0) return false;
    while (!piece.empty()) {
        const OwnedRef bytes = OwnedRef::steal(
            PyBytes_FromStringAndSize(piece.data(), static_cast<Py_ssize_t>(piece.size())));
        if (!bytes) return false;
        const OwnedRef written = OwnedRef::steal(PyObject_CallOneArg(write_, bytes.get()));
        if (!written) return false;
        std::size_t count = piece.size();
        // A raw writable may take fewer bytes than it was given and says how many; None and any
        // other answer mean all of them.
        if (PyLong_Check(written.get())) {
            const Py_ssize_t taken = PyLong_AsSsize_t(written.get());
            if (taken == -1 && PyErr_Occurred()) return false;
            if (taken == 0) {
                PyErr_SetString(PyExc_OSError, "the writable took none of the bytes it was given");
                return false;
            }
            if (taken > 0 && static_cast<std::size_t>(taken) < count) {
                count = static_cast<std::size_t>(taken);
            }
        }
        piece.remove_prefix(count);
    }
    return PyErr_CheckSignals() == 0;
}

}  // namespace vesk::python
