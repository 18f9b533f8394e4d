// A streamed feed's document, handed in chunks to the `write` method of a Python binary writable
// (a file opened "wb", a gzip.GzipFile, io.BytesIO, sys.stdout.buffer, ...).
#pragma once

#include <Python.h>

#include <string_view>

#include "feed/document.hpp"

namespace vesk::python {

class WritableDocument final : public feed::DocumentSink {
public:
    // `write` is borrowed: the bound method lives as long as the call.
    explicit WritableDocument(PyObject* write) : write_(write) {}

    // Writes the piece as a bytes object (never a view of a buffer that is used again, which a
    // writable could keep), writing again what a raw writable left unwritten. False with the
    // exception that `write` raised, or that a signal handler raised: a long feed can be
    // interrupted between two chunks.
    bool take(std::string_view piece) override;

private:
    PyObject* write_;
};

}  // namespace vesk::python
