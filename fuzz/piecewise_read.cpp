// Fuzz target: the list reads of a text that comes in pieces ending anywhere, as from a readable,
// against the same reads of the text held whole as bytes: the same records, or the same error at
// the same position. The first byte chooses flight (even) or package (odd) fares, the second seeds
// the pieces' sizes; the rest is the JSON text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "models/package_json_model.hpp"
#include "pieces_text.hpp"
#include "require.hpp"
#include "same_records.hpp"

namespace {

using namespace vesk::models;
using vesk::fuzz::require;

template <class Fare>
void compare_reads(std::string_view text, std::uint8_t seed) {
    vesk::json::WholeJsonText whole_text(text, /*unchecked_utf8=*/true);
    std::vector<Fare> whole;
    vesk::json::TextStore whole_texts;
    const auto whole_error = vesk::json::read_one_into(whole_text, whole, whole_texts);

    vesk::fuzz::PiecesText pieces(text, seed, /*unchecked_utf8=*/true);
    require(pieces.start(), "a text in pieces gives its first piece");
    std::size_t index = 0;
    const auto each = vesk::json::read_each<Fare>(pieces, [&](const Fare& fare) {
        if (!whole_error) {
            require(index < whole.size() && vesk::fuzz::same(fare, whole[index]),
                    "a read in pieces gives the records of the whole read");
        }
        ++index;
        return true;
    });
    if (!whole_error) {
        require(each.has_value() && *each == whole.size(),
                "a read in pieces succeeds where the whole read does",
                each ? std::string_view() : std::string_view(each.error().message));
        return;
    }
    require(!each.has_value(), "a read in pieces fails where the whole read does",
            whole_error->message);
    require(each.error().message == whole_error->message &&
                each.error().category == whole_error->category,
            "a read in pieces fails with the error of the whole read",
            each.error().message + " <> " + whole_error->message);
    // What is logged beside the error: what the text still holds of the input.
    require(text.find(pieces.whole_text()) != std::string_view::npos,
            "a text read in pieces holds a stretch of the input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] & 1) {
        compare_reads<package_json_model::PackageFareObject>(text, data[1]);
    } else {
        compare_reads<json_model::FareObject>(text, data[1]);
    }
    return 0;
}
