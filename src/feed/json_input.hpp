// The JSON input of a batch: one array of fares in a text, or JSON Lines, one fare a line.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "json/json_lines.hpp"
#include "json/json_text.hpp"

namespace vesk::feed {

// A view of the input, passed by value, and made implicitly from the text or the lines as a span
// is from its array; they outlive the batch.
class JsonInput {
public:
    JsonInput(json::JsonText& array) noexcept : input_(&array) {}
    JsonInput(json::JsonLines& lines) noexcept : input_(&lines) {}

    // `read(text)` or `read(lines)`, by the input's form: both read each fare in their own way.
    template <class Read>
    decltype(auto) visit(Read&& read) const {
        return std::visit([&](auto* input) -> decltype(auto) { return read(*input); }, input_);
    }

    // The text logged beside a reading error: the array's whole text (a text read in pieces holds
    // only its window by then), or the line that could not be read.
    std::string logged_text() const {
        if (const auto* lines = std::get_if<json::JsonLines*>(&input_)) {
            return std::string((*lines)->line());
        }
        return std::get<json::JsonText*>(input_)->whole_text();
    }

private:
    std::variant<json::JsonText*, json::JsonLines*> input_;
};

}  // namespace vesk::feed
