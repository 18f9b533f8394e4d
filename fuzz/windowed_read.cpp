// Fuzz target: the list reads through a text that comes a window at a time, as the fare list of a
// str with wide characters does, against the same reads of the whole text: the same records, or
// the same error at the same position. The first byte sets the window's size (8 to 263 bytes),
// the second chooses flight or package fares; the rest is the JSON text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_reader.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "models/package_json_model.hpp"
#include "require.hpp"
#include "same_records.hpp"

namespace {

using namespace vesk::models;

// The whole text, handed out a window at a time; windows of UTF-8 end between characters, as those
// of a str do.
class WindowedText final : public vesk::json::JsonText {
public:
    WindowedText(std::string_view whole, std::size_t window) : whole_(whole), window_size_(window) {
        show(0, window_size_);
    }

    bool slide(std::size_t offset) override {
        const std::size_t kept = window_.size() - offset;
        show(start_ + offset, std::max(window_size_, 2 * kept));
        return true;
    }

    vesk::json::TextPosition position_of(std::size_t offset) const override {
        return vesk::json::position_in(whole_, start_ + offset);
    }

    std::string whole_text() const override { return std::string(whole_); }

private:
    // A window from `start` of at least `size` bytes, and up to 3 more to end between characters.
    void show(std::size_t start, std::size_t size) {
        const auto continues = [this](std::size_t at) {
            return (static_cast<unsigned char>(whole_[at]) & 0xC0) == 0x80;
        };
        std::size_t end = std::min(whole_.size(), start + size);
        for (int extra = 0; extra < 3 && end < whole_.size() && continues(end); ++extra) ++end;
        start_ = start;
        window_ = whole_.substr(start, end - start);
        reaches_end_ = end == whole_.size();
    }

    std::string_view whole_;
    std::size_t window_size_;
    std::size_t start_ = 0;
};

template <class Fare>
void compare_reads(std::string_view text, std::size_t window) {
    const auto whole = vesk::json::read_list<Fare>(text);
    WindowedText windowed(text, window);
    std::size_t index = 0;
    const auto each = vesk::json::read_each<Fare>(windowed, [&](const Fare& fare) {
        if (whole) {
            vesk::fuzz::require(
                index < whole->value.size() && vesk::fuzz::same(fare, whole->value[index]),
                "a windowed read gives the records of the whole read");
        }
        ++index;
        return true;
    });
    if (whole) {
        vesk::fuzz::require(each.has_value() && *each == whole->value.size(),
                            "a windowed read succeeds where the whole read does",
                            each ? std::string_view() : std::string_view(each.error().message));
        return;
    }
    vesk::fuzz::require(!each.has_value(), "a windowed read fails where the whole read does",
                        whole.error().message);
    vesk::fuzz::require(each.error().message == whole.error().message &&
                            each.error().category == whole.error().category,
                        "a windowed read fails with the error of the whole read",
                        each.error().message + " <> " + whole.error().message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t window = 8 + data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[1] & 1) {
        compare_reads<package_json_model::PackageFareObject>(text, window);
    } else {
        compare_reads<json_model::FareObject>(text, window);
    }
    return 0;
}
