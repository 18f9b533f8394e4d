// Producing a streamed feed without holding the GIL, so that other Python threads (a thread that
// writes or compresses the chunks, say) run meanwhile, and taking it back wherever the producing
// code calls Python: the writable, the progress callable, the logging bridge, an encode error.
#pragma once

#include <Python.h>

#include <utility>

namespace vesk::python {

namespace gil_detail {
// This thread's state while a ReleasedGil scope has the GIL released, else null.
inline thread_local PyThreadState* released_state = nullptr;
}  // namespace gil_detail

// Releases the GIL for its scope when `release` is true; entered with the GIL held.
class ReleasedGil {
public:
    explicit ReleasedGil(bool release) : previous_(gil_detail::released_state) {
        gil_detail::released_state = release ? PyEval_SaveThread() : nullptr;
    }
    ReleasedGil(const ReleasedGil&) = delete;
    ReleasedGil& operator=(const ReleasedGil&) = delete;
    ~ReleasedGil() {
        if (PyThreadState* state = std::exchange(gil_detail::released_state, previous_)) {
            PyEval_RestoreThread(state);
        }
    }

private:
    PyThreadState* previous_;
};

// Holds the GIL for its scope: takes it back inside a ReleasedGil scope, does nothing elsewhere
// (the code then runs with the GIL held, as every method of the Converter does).
class HeldGil {
public:
    HeldGil() : state_(std::exchange(gil_detail::released_state, nullptr)) {
        if (state_ != nullptr) PyEval_RestoreThread(state_);
    }
    HeldGil(const HeldGil&) = delete;
    HeldGil& operator=(const HeldGil&) = delete;
    ~HeldGil() {
        if (state_ != nullptr) gil_detail::released_state = PyEval_SaveThread();
    }

private:
    PyThreadState* state_;
};

}  // namespace vesk::python
