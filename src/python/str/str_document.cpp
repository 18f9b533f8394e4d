#include "python/str/str_document.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "python/str/transcode.hpp"
#include "text/utf8.hpp"

namespace vesk::python::str {

namespace {

// Linux 5.14 and later; older kernels refuse it and the pages are faulted in one by one.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Storage is faulted in this far ahead of the writing, once the str is large enough to gain.
constexpr std::size_t fault_in_step = std::size_t{1} << 18;
constexpr std::size_t fault_in_threshold = std::size_t{1} << 20;

// The widest character a str of the width that `c` needs can hold.
Py_UCS4 width_limit(Py_UCS4 c) {
    if (c < 0x80) return 0x7F;
    if (c < 0x100) return 0xFF;
    if (c < 0x10000) return 0xFFFF;
    return 0x10FFFF;
}

// Copies `count` characters between storages of two widths; every character fits the target.
void copy_characters(int from_kind, const void* from, int to_kind, void* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        PyUnicode_WRITE(to_kind, to, static_cast<Py_ssize_t>(i),
                        PyUnicode_READ(from_kind, from, static_cast<Py_ssize_t>(i)));
    }
}

// The code point of the valid UTF-8 sequence at the front of `text`.
Py_UCS4 first_code_point(std::string_view text) { return text::utf8::decode(text).code_point; }

}  // namespace

StrDocument::StrDocument(Py_UCS4 widest_expected, std::size_t length_expected)
    : widest_allowed_(width_limit(widest_expected)), length_expected_(length_expected) {}

StrDocument::~StrDocument() { Py_XDECREF(str_); }

bool StrDocument::start(Py_UCS4 widest, std::size_t capacity) {
    str_ = PyUnicode_New(static_cast<Py_ssize_t>(capacity), widest);
    if (str_ == nullptr) return false;
    capacity_ = capacity;
    faulted_in_ = 0;
    return true;
}

bool StrDocument::make_room(std::size_t characters) {
    if (str_ == nullptr) return start(widest_allowed_, std::max(length_expected_, characters));
    if (capacity_ - length_ >= characters) return true;
    // Large storage grows by remapping its pages, without a copy.
    const std::size_t capacity = std::max(capacity_ + capacity_ / 2, length_ + characters);
    if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(capacity)) < 0) return false;
    capacity_ = capacity;
    faulted_in_ = std::min(faulted_in_, length_);
    return true;
}

bool StrDocument::widen(Py_UCS4 widest) {
    PyObject* wider = PyUnicode_New(static_cast<Py_ssize_t>(capacity_), width_limit(widest));
    if (wider == nullptr) return false;
    copy_characters(PyUnicode_KIND(str_), PyUnicode_DATA(str_), PyUnicode_KIND(wider),
                    PyUnicode_DATA(wider), length_);
    Py_SETREF(str_, wider);
    widest_allowed_ = width_limit(widest);
    faulted_in_ = 0;
    return true;
}

void StrDocument::fault_in_ahead() {
    const auto kind = static_cast<std::size_t>(PyUnicode_KIND(str_));
    if (capacity_ * kind < fault_in_threshold || length_ + fault_in_step / kind / 2 < faulted_in_) {
        return;
    }
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto data = reinterpret_cast<std::uintptr_t>(PyUnicode_DATA(str_));
    const std::uintptr_t from = std::max(data + faulted_in_ * kind, data + length_ * kind);
    const std::uintptr_t to = std::min(from + fault_in_step, data + capacity_ * kind);
    const std::uintptr_t first_page = (from + page - 1) & ~(page - 1);
    const std::uintptr_t end_page = to & ~(page - 1);
    if (end_page > first_page) {
        // Faulting pages in is only a gain: a kernel that refuses leaves them to be faulted in
        // as they are written.
        (void)madvise(reinterpret_cast<void*>(first_page), end_page - first_page,
                      MADV_POPULATE_WRITE);
    }
    faulted_in_ = (to - data) / kind;
}

bool StrDocument::take(std::string_view piece) {
    while (!piece.empty()) {
        // A piece of n bytes holds at most n characters.
        if (!make_room(piece.size())) return false;
        fault_in_ahead();
        const int kind = PyUnicode_KIND(str_);
        void* at =
            static_cast<char*>(PyUnicode_DATA(str_)) + length_ * static_cast<std::size_t>(kind);
        const std::size_t room = capacity_ - length_;
        transcode::Decoded decoded;
        if (kind == PyUnicode_1BYTE_KIND) {
            decoded =
                transcode::decode(piece, static_cast<std::uint8_t*>(at), room, widest_allowed_);
        } else if (kind == PyUnicode_2BYTE_KIND) {
            decoded =
                transcode::decode(piece, static_cast<std::uint16_t*>(at), room, widest_allowed_);
        } else {
            decoded =
                transcode::decode(piece, static_cast<std::uint32_t*>(at), room, widest_allowed_);
        }
        length_ += decoded.units;
        widest_written_ = std::max<Py_UCS4>(widest_written_, decoded.widest);
        piece.remove_prefix(decoded.bytes);
        switch (decoded.stop) {
            case transcode::Decoded::Stop::End:
            case transcode::Decoded::Stop::NoRoom: break;  // room is made for the rest
            case transcode::Decoded::Stop::TooWide:
                if (!widen(first_code_point(piece))) return false;
                break;
            case transcode::Decoded::Stop::Invalid:
                // Python's own decoder raises the error.
                PyUnicode_DecodeUTF8(piece.data(), static_cast<Py_ssize_t>(piece.size()), nullptr);
                return false;
        }
    }
    return true;
}

PyObject* StrDocument::finish() {
    if (str_ == nullptr) return PyUnicode_New(0, 0);
    if (width_limit(widest_written_) < widest_allowed_) {
        // The wide characters the document was expected to hold did not come.
        PyObject* narrow =
            PyUnicode_New(static_cast<Py_ssize_t>(length_), width_limit(widest_written_));
        if (narrow == nullptr) return nullptr;
        copy_characters(PyUnicode_KIND(str_), PyUnicode_DATA(str_), PyUnicode_KIND(narrow),
                        PyUnicode_DATA(narrow), length_);
        Py_SETREF(str_, nullptr);
        return narrow;
    }
    if (PyUnicode_Resize(&str_, static_cast<Py_ssize_t>(length_)) < 0) return nullptr;
    return std::exchange(str_, nullptr);
}

}  // namespace vesk::python::str
