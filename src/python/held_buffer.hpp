// The buffer of a bytes-like object, held for as long as the reader looks at it: while it is held,
// no Python code can resize or close the object under the reader.
#pragma once

#include <Python.h>

#include <cstddef>
#include <string_view>

namespace vesk::python {

class HeldBuffer {
public:
    HeldBuffer() = default;
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
    ~HeldBuffer() {
        if (held_) PyBuffer_Release(&buffer_);
    }

    // False with the exception of PyObject_GetBuffer set.
    [[nodiscard]] bool hold(PyObject* object) {
        held_ = PyObject_GetBuffer(object, &buffer_, PyBUF_SIMPLE) == 0;
        return held_;
    }
    std::string_view text() const {
        return {static_cast<const char*>(buffer_.buf), static_cast<std::size_t>(buffer_.len)};
    }
    bool read_only() const { return buffer_.readonly != 0; }

private:
    Py_buffer buffer_{};
    bool held_ = false;
};

}  // namespace vesk::python
