// The JSON text of an ASCII str or of a bytes-like object, read in place, whole; its progress
// reported when a streamed feed asks for it.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/json_text.hpp"
#include "python/progress_report.hpp"

namespace vesk::python {

class InPlaceJsonText final : public json::WholeJsonText {
public:
    // `unchecked_utf8` for bytes, which may not be UTF-8.
    InPlaceJsonText(std::string_view text, bool unchecked_utf8)
        : WholeJsonText(text, unchecked_utf8) {}

    void report_progress_to(ProgressReport* progress) { progress_ = progress; }

    bool passed(std::size_t offset) override {
        return progress_ == nullptr || progress_->reached(offset);
    }

private:
    ProgressReport* progress_ = nullptr;
};

}  // namespace vesk::python
