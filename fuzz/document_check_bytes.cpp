// Fuzz target: the check of a document made earlier, over any bytes. The first input byte chooses
// the feed whose shape the document is read by (its value modulo 5), the next two the sizes of the
// pieces it is handed over in; the rest is the document.
//
// Whatever the bytes, the reader either refuses them with a message that places the departure
// within the document, or gives a report that holds every report's invariants; and how the bytes
// are cut into pieces changes neither.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "accepting_log_sink.hpp"
#include "document_pieces.hpp"
#include "feed_batches.hpp"
#include "position_suffix.hpp"
#include "report_properties.hpp"
#include "require.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_check.hpp"

namespace {

using namespace vesk;

std::size_t characters_in(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// "not a FEED feed document: REASON at line L column C", with L a line of the document and C at
// most one past the characters of that line (its line feed not counted), both from 1.
void require_refusal_message(std::string_view message, std::string_view feed,
                             std::string_view document) {
    const std::string prefix = "not a " + std::string(feed) + " feed document: ";
    fuzz::require(message.starts_with(prefix), "a refusal names the feed whose shape was expected",
                  message);
    std::string_view rest = message.substr(prefix.size());
    std::size_t line = 0;
    std::size_t column = 0;
    const bool placed = fuzz::detail::take_trailing_number(rest, column) &&
                        fuzz::detail::take_suffix(rest, " column ") &&
                        fuzz::detail::take_trailing_number(rest, line) &&
                        fuzz::detail::take_suffix(rest, " at line ") && !rest.empty();
    fuzz::require(placed, "a refusal gives its reason, then \" at line L column C\"", message);
    fuzz::require(line >= 1 && column >= 1, "a refusal's line and column count from 1", message);
    std::size_t line_start = 0;
    for (std::size_t current = 1; current < line; ++current) {
        const std::size_t feed_at = document.find('\n', line_start);
        fuzz::require(feed_at != std::string_view::npos, "a refusal's line exists in the document",
                      message);
        line_start = feed_at + 1;
    }
    const std::size_t line_end = document.find('\n', line_start);
    const std::string_view placed_line =
        document.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos
                                                                       : line_end - line_start);
    fuzz::require(column <= characters_in(placed_line) + 1,
                  "a refusal's column lies within its line", message);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::install_accepting_log_sink();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const fuzz::FeedTraits& traits = fuzz::traits_of(fuzz::feed_chosen_by(data[0]));
    const fuzz::PieceSizes sizes{data[1], data[2]};
    const std::string_view document(reinterpret_cast<const char*>(data) + 3, size - 3);

    xml::FeedCheck whole_check(traits.rules());
    xml::DocumentCheck whole(traits.shape(), whole_check);
    const bool accepted = whole.take(document) && whole.finish();

    xml::FeedCheck piece_check(traits.rules());
    xml::DocumentCheck in_pieces(traits.shape(), piece_check);
    const bool accepted_in_pieces = fuzz::check_in_pieces(in_pieces, document, sizes);

    // Given as the last piece, the document reads as it does given and then finished.
    xml::FeedCheck last_check(traits.rules());
    xml::DocumentCheck as_last(traits.shape(), last_check);
    const bool accepted_as_last = as_last.take_last(document);
    fuzz::require(accepted_as_last == accepted && as_last.error() == whole.error(),
                  "a document given as the last piece reads as one given and then finished",
                  as_last.error() + " <> " + whole.error());
    if (accepted) {
        fuzz::require_same_report(last_check.report(), whole_check.report(),
                                  "a document given as the last piece has the same report",
                                  traits.name);
    }

    fuzz::require(accepted == accepted_in_pieces,
                  "a document is accepted or refused however it is cut into pieces",
                  accepted ? in_pieces.error() : whole.error());
    if (!accepted) {
        require_refusal_message(whole.error(), traits.name, document);
        fuzz::require(in_pieces.error() == whole.error(),
                      "a refusal is the same however the document is cut into pieces",
                      in_pieces.error() + " <> " + whole.error());
        return 0;
    }
    const xml::Report report = whole_check.report();
    fuzz::require_report_invariants(report, traits.rules(), false, traits.name);
    fuzz::require_same_report(piece_check.report(), report,
                              "a document's report is the same however it is cut into pieces",
                              traits.name);
    return 0;
}
