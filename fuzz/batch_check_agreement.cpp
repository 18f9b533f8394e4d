// Fuzz target: the check a batch makes while it writes its document agrees with the check of that
// document read back by the feed's shape, handed over in pieces cut anywhere. The first input byte
// chooses the feed (its value modulo 5), the second escaping (bit 0) and the settings (the other
// bits), the next two the sizes of the pieces; the rest is the JSON text of the fares.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "accepting_log_sink.hpp"
#include "document_pieces.hpp"
#include "feed_batches.hpp"
#include "plain_text.hpp"
#include "report_properties.hpp"
#include "require.hpp"
#include "settings_cases.hpp"
#include "xml/document_check.hpp"
#include "xml/feed_check.hpp"

namespace {

using namespace vesk;

// A text holding an end tag can make a document that is not well-formed ambiguous: the reader
// cannot tell where such a text ends, since the tag that ends it may stand inside it. The Facebook
// image's "<url>" wrapper is the feed's own markup around a link of the settings.
bool holds_end_tag(const fuzz::FareItem& item) {
    return fuzz::some_item_text(item, [](std::string_view element, std::string_view text) {
        return element != "image" && text.find("</") != std::string_view::npos;
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::install_accepting_log_sink();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const fuzz::Feed feed = fuzz::feed_chosen_by(data[0]);
    const bool escape = (data[1] & 1) != 0;
    const fuzz::BatchSettings& settings = fuzz::settings_chosen_by(data[1] >> 1);
    const fuzz::PieceSizes sizes{data[2], data[3]};
    const std::string_view fares(reinterpret_cast<const char*>(data) + 4, size - 4);
    const fuzz::FeedTraits& traits = fuzz::traits_of(feed);
    const std::string context = std::string(traits.name) + (escape ? ", escaped" : "");

    xml::FeedCheck check(traits.rules());
    const auto written = fuzz::write_batch(feed, fares, settings, {escape, &check});
    if (!written.result) return 0;  // how batches fail is the batch_feeds target's business
    const auto items = fuzz::fare_items(feed, fares, settings);
    fuzz::require(items.has_value(), "a batch that succeeds has read its fares", context);

    std::size_t left_out = 0;
    bool ambiguous = false;
    for (const auto& item : *items) {
        if (escape && fuzz::some_item_text(item, [](std::string_view, std::string_view text) {
                return fuzz::holds_forbidden_character(text);
            })) {
            ++left_out;
        }
        ambiguous = ambiguous || (!escape && holds_end_tag(item));
    }

    const xml::Report report = check.report();
    fuzz::require_report_invariants(report, traits.rules(), left_out > 0, context);
    fuzz::require(report.items == *written.result, "the report counts the items the batch wrote",
                  context);
    if (fuzz::is_valid_utf8(fares)) {
        fuzz::require(static_cast<std::size_t>(*written.result) + left_out == items->size(),
                      "every fare's item is written, but those escaping leaves out", context);
    }
    // The batch's report counts the items left out, which the document does not hold.
    if (left_out > 0 || ambiguous) return 0;

    xml::FeedCheck read_check(traits.rules());
    xml::DocumentCheck reader(traits.shape(), read_check);
    fuzz::require(fuzz::check_in_pieces(reader, written.document, sizes),
                  "the document check reads every document the batch wrote",
                  context + ": " + reader.error());
    fuzz::require_same_report(read_check.report(), report,
                              "a document read back gets the report of the batch that wrote it",
                              context);
    return 0;
}
