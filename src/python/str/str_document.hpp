// A batch's document written straight into the storage of the str that returns it.
//
// A str keeps its characters 1, 2 or 4 bytes wide, and must use the narrowest width that holds
// its widest character. The document is written in the width its texts suggest (the fare list's
// and the settings'), widened on the spot when a wider character comes (one copy of what was
// written), and narrowed at the end when none of the wide characters made it into the document.
// The storage grows in place, and is faulted in ahead of the writing in large steps, which costs
// the kernel less than one fault per page.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "feed/document.hpp"

namespace vesk::python::str {

class StrDocument final : public feed::DocumentSink {
public:
    // `widest_expected`: the widest character the document is expected to hold;
    // `length_expected`: about how many characters it will have.
    StrDocument(Py_UCS4 widest_expected, std::size_t length_expected);
    ~StrDocument() override;
    StrDocument(const StrDocument&) = delete;
    StrDocument& operator=(const StrDocument&) = delete;

    // False with a Python exception set (MemoryError, or UnicodeDecodeError for text that is
    // not UTF-8, which no feed writes).
    bool take(std::string_view piece) override;

    // The finished document; null with an exception set.
    PyObject* finish();

private:
    bool start(Py_UCS4 widest, std::size_t capacity);
    bool make_room(std::size_t characters);
    bool widen(Py_UCS4 widest);
    void fault_in_ahead();

    PyObject* str_ = nullptr;     // made with the first piece
    Py_UCS4 widest_allowed_ = 0;  // the widest character the str's width can hold
    std::size_t length_expected_;
    Py_UCS4 widest_written_ = 0;
    std::size_t length_ = 0;      // characters written
    std::size_t capacity_ = 0;    // characters the str has room for
    std::size_t faulted_in_ = 0;  // characters whose storage is known to be faulted in
};

}  // namespace vesk::python::str
