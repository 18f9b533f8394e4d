// The JSON text of a Python binary readable (a file opened "rb", gzip.GzipFile, sys.stdin.buffer,
// a pipe), read forward in pieces as the reader needs them (see json/piecewise_json_text.hpp): a
// text of any length passes through a buffer of about a piece and the largest value it holds.
#pragma once

#include <Python.h>

#include <cstddef>
#include <string>

#include "json/piecewise_json_text.hpp"
#include "python/progress_report.hpp"

namespace vesk::python {

class ReadableJsonText final : public json::PiecewiseJsonText {
public:
    // `read` is borrowed: the readable's read method, held by the argument for the call.
    explicit ReadableJsonText(PyObject* read) : read_(read) {}

    void report_progress_to(ProgressReport* progress) { progress_ = progress; }
    bool passed(std::size_t offset) override {
        return progress_ == nullptr || progress_->reached(bytes_before_window() + offset);
    }

    // The bytes read from the readable so far.
    std::size_t bytes_read() const noexcept { return bytes_before_window() + window().size(); }

protected:
    // Calls read(1 MiB) with the GIL held and appends what it gives. False with the exception that
    // read raised, or a TypeError for something that is not bytes-like.
    bool read_piece(std::string& buffer) override;

private:
    PyObject* read_;
    ProgressReport* progress_ = nullptr;
};

}  // namespace vesk::python
