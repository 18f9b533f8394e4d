// Fuzz target: JSON Lines through the line reader, from parts cut after line feeds whose texts come
// in pieces ending anywhere, against each line read alone with the single-fare read: the same
// fares, or the same error after the line's number. Cutting the input changes nothing: a part may
// also lack the line feed of its last line, which the part's end stands for.
//
// The first byte chooses package fares (bit 0), strings checked for UTF-8 as in a text that came
// as bytes (bit 1), and parts that end without the line feed they were cut after (bit 2); the
// second seeds the pieces' sizes (0: every part held whole); the third chooses the line feeds the
// input is cut after (bit n for every eighth one from the nth). The rest is the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_lines.hpp"
#include "json/json_text.hpp"
#include "models/json_model.hpp"
#include "models/package_json_model.hpp"
#include "pieces_text.hpp"
#include "plain_text.hpp"
#include "require.hpp"
#include "same_records.hpp"

namespace {

using namespace vesk::models;
using vesk::fuzz::require;

vesk::json::ReadResult<json_model::FareObject> read_alone(std::string_view line,
                                                          const json_model::FareObject*) {
    return json_model::read_fare(line);
}

vesk::json::ReadResult<package_json_model::PackageFareObject> read_alone(
    std::string_view line, const package_json_model::PackageFareObject*) {
    return package_json_model::read_package_fare(line);
}

// The input's lines, without their line feeds, as a reader of JSON Lines sees them.
std::vector<std::string_view> lines_of(std::string_view input) {
    std::vector<std::string_view> lines;
    while (!input.empty()) {
        const std::size_t feed = input.find('\n');
        lines.push_back(input.substr(0, feed));
        if (feed == std::string_view::npos) break;
        input.remove_prefix(feed + 1);
    }
    return lines;
}

// Empty, or nothing but the white space of JSON (a line holds no line feed).
bool blank(std::string_view line) {
    for (const char c : line) {
        if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
}

// The parts of the input as `cuts` chooses them: after a chosen line feed a new part starts, and
// with `drop_feeds` the part before it ends without that line feed where the line it ends is not
// empty (a part that is empty holds no line, so an empty line needs its feed).
std::vector<std::string_view> parts_of(std::string_view input, std::uint8_t cuts, bool drop_feeds) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    std::size_t line_start = 0;
    std::size_t feeds = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '\n') continue;
        const bool cut = (cuts >> (feeds++ % 8)) & 1U;
        if (cut) {
            const bool drop = drop_feeds && i > line_start;
            parts.push_back(input.substr(start, i + (drop ? 0 : 1) - start));
            start = i + 1;
        }
        line_start = i + 1;
    }
    parts.push_back(input.substr(start));
    return parts;
}

// The parts as texts: held whole, or handed over in pieces.
class PartsLines final : public vesk::json::JsonLines {
public:
    PartsLines(const std::vector<std::string_view>& parts, std::uint8_t seed, bool checked) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (seed == 0) {
                texts_.push_back(std::make_unique<vesk::json::WholeJsonText>(parts[i], checked));
            } else {
                auto text = std::make_unique<vesk::fuzz::PiecesText>(
                    parts[i], static_cast<std::uint8_t>(seed + i), checked);
                pieces_.push_back(text.get());
                texts_.push_back(std::move(text));
            }
        }
    }

protected:
    bool next_part(vesk::json::JsonText*& part) override {
        part = nullptr;
        if (next_ == texts_.size()) return true;
        part = texts_[next_].get();
        if (!pieces_.empty()) require(pieces_[next_]->start(), "a part gives its first piece");
        ++next_;
        return true;
    }

private:
    std::vector<std::unique_ptr<vesk::json::JsonText>> texts_;
    std::vector<vesk::fuzz::PiecesText*> pieces_;
    std::size_t next_ = 0;
};

template <class Fare>
void compare_reads(std::string_view input, std::uint8_t mode, std::uint8_t seed,
                   std::uint8_t cuts) {
    const bool checked = (mode & 2U) != 0;
    const std::vector<std::string_view> lines = lines_of(input);
    const std::vector<std::string_view> parts = parts_of(input, cuts, (mode & 4U) != 0);
    PartsLines json_lines(parts, seed, checked);

    // The index of the next line that holds a fare.
    std::size_t next = 0;
    const auto skip_blank_lines = [&] {
        while (next < lines.size() && blank(lines[next])) ++next;
    };
    const auto read = vesk::json::read_each_line<Fare>(json_lines, [&](const Fare& fare) {
        skip_blank_lines();
        require(next < lines.size(), "every fare comes from a line of the input");
        require(json_lines.line_number() == next + 1, "a fare's line has its number in the input");
        const auto alone = read_alone(lines[next], static_cast<const Fare*>(nullptr));
        require(alone.has_value(), "a line that reads in the input reads alone");
        require(vesk::fuzz::same(fare, alone->value), "a line gives the fare it gives alone");
        ++next;
        return true;
    });
    skip_blank_lines();
    if (read) {
        require(next == lines.size(), "a read that succeeds reads every line");
        std::size_t bytes = 0;
        for (const std::string_view part : parts) bytes += part.size();
        require(json_lines.bytes_read() == bytes, "a read that succeeds reads every byte");
        return;
    }
    require(next < lines.size(), "a failed read fails at a line of the input",
            read.error().message);
    const std::string_view line = lines[next];
    const std::string number = "line " + std::to_string(next + 1) + ": ";
    require(json_lines.line() == line, "the line of an error is the line logged");
    const auto alone = read_alone(line, static_cast<const Fare*>(nullptr));
    if (alone) {
        require(checked && !vesk::fuzz::is_valid_utf8(line) &&
                    read.error().message.starts_with(number + "invalid unicode code point at "),
                "a line that reads alone fails in the input only for bytes that are not UTF-8",
                read.error().message);
        return;
    }
    const std::string expected = number + alone.error().message;
    if (read.error().message == expected) {
        require(read.error().category == alone.error().category,
                "a line's error keeps the category it has alone", expected);
        return;
    }
    require(checked && !vesk::fuzz::is_valid_utf8(line) &&
                read.error().message.starts_with(number + "invalid unicode code point at "),
            "a line fails with its error alone after its number",
            read.error().message + " <> " + expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
    if (data[0] & 1U) {
        compare_reads<package_json_model::PackageFareObject>(input, data[0], data[1], data[2]);
    } else {
        compare_reads<json_model::FareObject>(input, data[0], data[1], data[2]);
    }
    return 0;
}
