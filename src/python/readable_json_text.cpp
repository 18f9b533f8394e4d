#include "python/readable_json_text.hpp"

#include "python/held_buffer.hpp"
#include "python/owned_ref.hpp"
#include "python/released_gil.hpp"

namespace vesk::python {

namespace {

// As large as the chunks the streaming functions write: few Python calls, and a window that stays
// in the processor's cache.
constexpr long piece_size = 1L << 20;

}  // namespace

bool ReadableJsonText::read_piece(std::string& buffer) {
    const HeldGil held;
    // A signal that came while the GIL was let go has only been noted: acted on here, before a
    // read that may wait for input that never comes (a pipe left open), which it would otherwise
    // not interrupt.
    if (PyErr_CheckSignals() != 0) return false;
    const OwnedRef size = OwnedRef::steal(PyLong_FromLong(piece_size));
    if (!size) return false;
    const OwnedRef piece = OwnedRef::steal(PyObject_CallOneArg(read_, size.get()));
    if (!piece) return false;
    HeldBuffer bytes;
    if (!PyObject_CheckBuffer(piece.get()) || !bytes.hold(piece.get())) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "read() gave a '%s' object, not a bytes-like object",
                     Py_TYPE(piece.get())->tp_name);
        return false;
    }
    buffer.append(bytes.text());
    return true;
}

}  // namespace vesk::python
