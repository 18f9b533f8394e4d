// The JSON Lines of a streamed feed: the lines of its parts, read one part after another as one
// input, each part's text made when the reading comes to it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "json/json_lines.hpp"
#include "python/fares_part.hpp"
#include "python/progress_report.hpp"

namespace vesk::python {

class FaresLines final : public json::JsonLines {
public:
    // The parts outlive the lines.
    explicit FaresLines(std::span<const std::unique_ptr<FaresPart>> parts) : parts_(parts) {}

    void report_progress_to(ProgressReport* progress) { progress_ = progress; }
    bool passed(std::size_t bytes_read) override {
        return progress_ == nullptr || progress_->reached(bytes_read);
    }

    // A str part holding a lone surrogate, in what is left of the part being read or in a later
    // one, cannot be converted at all: that failure wins over a line's reading error, as it does
    // in a fare list read as one array.
    bool rest_is_convertible() override;

protected:
    bool next_part(json::JsonText*& part) override;

private:
    std::span<const std::unique_ptr<FaresPart>> parts_;
    std::size_t next_ = 0;  // the part after the one being read
    ProgressReport* progress_ = nullptr;
};

}  // namespace vesk::python
