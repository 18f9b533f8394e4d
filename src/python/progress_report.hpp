// Progress of a streamed feed: a Python callable called with (input bytes read, input bytes in
// total) about once per MiB of input read, and once at the end; the total is None for input that
// comes from a readable, whose length is known only once it is read.
#pragma once

#include <Python.h>

#include <cstddef>
#include <optional>

namespace vesk::python {

class ProgressReport {
public:
    // `callable` is borrowed: the caller's argument outlives the call.
    ProgressReport(PyObject* callable, std::optional<std::size_t> total)
        : callable_(callable), total_(total) {}

    // After an element of the fare list, with the bytes read so far. False with the exception the
    // callable raised.
    [[nodiscard]] bool reached(std::size_t read) {
        if (read < next_report_) return true;
        next_report_ = read + interval;
        return report(read);
    }

    // Once the whole input, `read` bytes, has been read. False with the exception the callable
    // raised.
    [[nodiscard]] bool finished(std::size_t read) { return report(read); }

private:
    static constexpr std::size_t interval = std::size_t{1} << 20;

    bool report(std::size_t read);

    PyObject* callable_;
    std::optional<std::size_t> total_;
    std::size_t next_report_ = interval;
};

}  // namespace vesk::python
