/*
 * Converts the Python arguments for the input format and the fare list into a
 * StreamedFaresArgument, then opens it and hands the batch its input. The format is fixed when the
 * argument is constructed, and the fares converter reads `format_` to decide whether a list or
 * tuple is accepted and whether parts are wrapped in FaresLines. Under JSON Lines, `lines_` serves
 * progress, input and byte counts. Under one array, the single front part serves them itself after
 * `open`. Every failure returns false with a Python exception set.
 */
#include "python/streamed_fares.hpp"

#include <string>

#include "python/owned_ref.hpp"
#include "python/raised_exception.hpp"

namespace vesk::python {

namespace {

// Quoted in every TypeError that rejects a part, for lone values and sequence items alike.
constexpr const char* part_kinds = "'str', a bytes-like object or a binary readable";

// False with the TypeError for a value that is none of the kinds a part may be.
bool not_a_part(std::string_view parameter, const char* where, PyObject* value, const char* more) {
    const std::string name(parameter);
    PyErr_Format(PyExc_TypeError, "argument '%s': %s'%s' object cannot be converted to %s%s",
                 name.c_str(), where, Py_TYPE(value)->tp_name, part_kinds, more);
    return false;
}

}  // namespace

bool convert_argument(std::string_view parameter, PyObject* value, InputFormat& format) {
    // Null means the argument was omitted, so the default already in `format` is kept.
    if (value == nullptr) return true;
    if (PyUnicode_Check(value)) {
        if (PyUnicode_CompareWithASCIIString(value, "json") == 0) {
            format = InputFormat::Json;
            return true;
        }
        if (PyUnicode_CompareWithASCIIString(value, "jsonl") == 0) {
            format = InputFormat::JsonLines;
            return true;
        }
    }
    // Any other str, and every non-str value, ends here; %R puts the value's repr in the message.
    const std::string name(parameter);
    PyErr_Format(PyExc_ValueError, "argument '%s' must be 'json' or 'jsonl', not %R", name.c_str(),
                 value);
    return false;
}

bool convert_argument(std::string_view parameter, PyObject* value, StreamedFaresArgument& fares) {
    // A list or tuple (subclasses included) is a sequence of parts; any other value is tried as
    // one part.
    const bool sequence = PyList_Check(value) || PyTuple_Check(value);
    if (!sequence) {
        auto part = std::make_unique<FaresPart>();
        if (part->accept(value)) {
            fares.parts_.push_back(std::move(part));
            // A lone JSON Lines part is still wrapped in `lines_`, so input, progress and byte
            // counts take the same path as for a sequence.
            if (fares.format_ == InputFormat::JsonLines) fares.lines_.emplace(fares.parts_);
            return true;
        }
        // An exception raised inside `accept` is kept; only a plain refusal becomes the TypeError.
        if (PyErr_Occurred()) return false;
        return not_a_part(
            parameter, "", value,
            fares.format_ == InputFormat::JsonLines ? ", or a list or tuple of them" : "");
    }
    if (fares.format_ != InputFormat::JsonLines) {
        return not_a_part(parameter, "", value,
                          " (a list or tuple of parts is read as JSON Lines only, with "
                          "input_format='jsonl')");
    }
    // The parts are taken from a tuple of the items as they are now: Python code run during the
    // call, taking a part's read method or buffer included, may change a list.
    const OwnedRef items = OwnedRef::steal(PySequence_Tuple(value));
    if (!items) return false;
    const Py_ssize_t count = PyTuple_GET_SIZE(items.get());
    fares.parts_.reserve(static_cast<std::size_t>(count));
    for (Py_ssize_t index = 0; index < count; ++index) {
        PyObject* item = PyTuple_GET_ITEM(items.get(), index);
        auto part = std::make_unique<FaresPart>();
        if (part->accept(item)) {
            fares.parts_.push_back(std::move(part));
            continue;
        }
        if (PyErr_Occurred()) return false;
        // Names the failing position, e.g. the third item gives "sequence item 2: ".
        const std::string where = "sequence item " + std::to_string(index) + ": ";
        not_a_part(parameter, where.c_str(), item, "");
        // Earlier parts are already in `parts_`, so this call can swap the TypeError for an error
        // of theirs.
        fares.prefer_own_conversion_error();
        return false;
    }
    // Built only once every item has been accepted, so a failed sequence never leaves `lines_`
    // set.
    fares.lines_.emplace(fares.parts_);
    return true;
}

bool StreamedFaresArgument::is_immutable() const noexcept {
    for (const auto& part : parts_) {
        if (!part->is_immutable()) return false;
    }
    return true;
}

std::optional<std::size_t> StreamedFaresArgument::utf8_size() const {
    std::size_t total = 0;
    for (const auto& part : parts_) {
        const auto size = part->utf8_size();
        if (!size) return std::nullopt;
        total += *size;
    }
    return total;
}

// A lone array part is not open yet, so the report is kept until `open` passes it on; FaresLines
// takes it at once.
void StreamedFaresArgument::report_progress_to(ProgressReport* progress) {
    if (lines_) {
        lines_->report_progress_to(progress);
    } else {
        progress_ = progress;
    }
}

bool StreamedFaresArgument::open() {
    if (lines_) return true;
    // Without `lines_`, conversion has pushed exactly one part, so `front` is that part.
    FaresPart& array = *parts_.front();
    if (!array.open()) return false;
    array.report_progress_to(progress_);
    return true;
}

feed::JsonInput StreamedFaresArgument::json_input() {
    if (lines_) return *lines_;
    return parts_.front()->text();
}

std::size_t StreamedFaresArgument::bytes_read() const {
    return lines_ ? lines_->bytes_read() : parts_.front()->bytes_read();
}

void StreamedFaresArgument::prefer_own_conversion_error() {
    // The pending exception is held aside while each part is asked. The first part answering false
    // ends the loop without restoring it. Only when every part answers true is the held exception
    // raised again.
    OwnedRef later = take_raised_exception();
    for (const auto& part : parts_) {
        if (!part->rest_is_convertible()) return;
    }
    raise_exception(std::move(later));
}

}  // namespace vesk::python
