// Fuzz target: the escaping mode of the five batch feeds, beside the default mode. The first input
// byte chooses the feed (its value modulo 5), the second the settings; the rest is the JSON text
// of the fares.
//
// An escaped document is well-formed and gives a parser back exactly the texts of the settings and
// of every item, less the items holding a character XML forbids, which are left out and counted
// by the check; it equals the default document wherever no text holds a character that escaping
// changes. In the default mode, a document whose check finds no XML error is well-formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_log_sink.hpp"
#include "expected_items.hpp"
#include "feed_batches.hpp"
#include "plain_text.hpp"
#include "report_properties.hpp"
#include "require.hpp"
#include "settings_cases.hpp"
#include "xml/feed_check.hpp"
#include "xml_tree.hpp"

namespace {

using namespace vesk;

std::int64_t count_of(const xml::Report& report, xml::Rule rule) {
    for (const auto& broken : report.rules) {
        if (broken.rule == rule) return broken.count;
    }
    return 0;
}

fuzz::xml_tree::Element parsed(std::string_view document, std::string_view property,
                               std::string_view context) {
    auto root = fuzz::xml_tree::parse_document(document);
    if (!root) {
        fuzz::property_violated(property, std::string(context) + ": " + root.error().reason +
                                              " at byte " + std::to_string(root.error().offset) +
                                              "\n" + std::string(document));
    }
    return std::move(*root);
}

// The items of a parsed document, after checking that its envelope gives back the settings.
std::vector<fuzz::xml_tree::Element> document_items(const fuzz::xml_tree::Element& root,
                                                    const fuzz::FeedTraits& traits,
                                                    const fuzz::BatchSettings& settings,
                                                    std::string_view context) {
    fuzz::require(root.name == traits.root, "the document has its feed's root element", context);
    const fuzz::xml_tree::Element* holder = &root;
    if (traits.items_in_channel) {
        fuzz::require(root.children.size() == 1 && root.children[0].name == "channel",
                      "the items sit in one channel element", context);
        holder = &root.children[0];
    }
    const auto& children = holder->children;
    fuzz::require(
        children.size() >= 2 && children[0].name == "title" && children[0].text == settings.title,
        "the title element gives back the feed's title", context);
    const auto* href = children[1].attribute("href");
    fuzz::require(children[1].name == "link" && href != nullptr && *href == settings.domain,
                  "the self link gives back the domain",
                  std::string(context) + ": " + (href ? *href : std::string("no href")));
    return {children.begin() + 2, children.end()};
}

// Whether escaping changes nothing of the item's texts: none holds "&", "<" or ">", but for the
// Facebook feed's city names, whose "&" its contract writes as "&amp;" already, and its image,
// whose "<url>" wrapper is markup of the feed around the link.
bool escaping_keeps(const fuzz::FareItem& item, fuzz::Feed feed) {
    constexpr std::string_view wrapper_open = "<url>";
    constexpr std::string_view wrapper_close = "</url>";
    return !fuzz::some_item_text(item, [&](std::string_view element, std::string_view text) {
        const bool facebook = feed == fuzz::Feed::Facebook;
        if (facebook && element == "image" && text.starts_with(wrapper_open) &&
            text.ends_with(wrapper_close)) {
            text = text.substr(wrapper_open.size(),
                               text.size() - wrapper_open.size() - wrapper_close.size());
        }
        const bool ampersand_escaped_anyway =
            facebook && (element == "origin_city" || element == "destination_city");
        // A carriage return is written as a reference, which a parser would read as a line feed.
        return text.find_first_of(ampersand_escaped_anyway ? "<>\r" : "&<>\r") !=
                   std::string_view::npos ||
               fuzz::holds_forbidden_character(text);
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::install_accepting_log_sink();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const fuzz::Feed feed = fuzz::feed_chosen_by(data[0]);
    const fuzz::BatchSettings& settings = fuzz::settings_chosen_by(data[1]);
    const std::string_view fares(reinterpret_cast<const char*>(data) + 2, size - 2);
    const fuzz::FeedTraits& traits = fuzz::traits_of(feed);
    const std::string_view context = traits.name;

    xml::FeedCheck escaped_check(traits.rules());
    xml::FeedCheck default_check(traits.rules());
    const auto escaped = fuzz::write_batch(feed, fares, settings, {true, &escaped_check});
    const auto written = fuzz::write_batch(feed, fares, settings, {false, &default_check});
    if (fuzz::holds_forbidden_character(settings.title) ||
        fuzz::holds_forbidden_character(settings.domain)) {
        fuzz::require(
            !escaped.result &&
                escaped.result.error().kind == vesk::feed::FeedErrorKind::InvalidSetting &&
                escaped.document.empty(),
            "an escaped batch refuses a setting XML cannot hold, before writing", context);
        return 0;
    }
    fuzz::require(escaped.result.has_value() == written.result.has_value(),
                  "escaping changes nothing of whether a batch fails", context);
    if (!escaped.result) {
        fuzz::require(escaped.result.error().kind == written.result.error().kind &&
                          escaped.result.error().message == written.result.error().message,
                      "escaping changes nothing of how a batch fails",
                      escaped.result.error().message + " <> " + written.result.error().message);
        return 0;
    }

    const xml::Report default_report = default_check.report();
    if (count_of(default_report, xml::Rule::XmlMarkup) == 0 &&
        count_of(default_report, xml::Rule::XmlChar) == 0) {
        parsed(written.document,
               "a default document without XML errors in its check is well-formed", context);
    }

    // Texts that are not UTF-8 are not written; which they are is the batch_feeds target's
    // business.
    if (!fuzz::is_valid_utf8(fares)) return 0;
    const auto items = fuzz::fare_items(feed, fares, settings);
    fuzz::require(items.has_value(), "a batch that succeeds has read its fares", context);

    const auto root = parsed(escaped.document, "an escaped document is well-formed", context);
    const auto written_items = document_items(root, traits, settings, context);
    std::size_t next = 0;
    std::int64_t left_out = 0;
    bool unchanged = true;
    for (const auto& item : *items) {
        unchanged = unchanged && escaping_keeps(item, feed);
        if (fuzz::some_item_text(item, [](std::string_view, std::string_view text) {
                return fuzz::holds_forbidden_character(text);
            })) {
            ++left_out;
            continue;
        }
        fuzz::require(next < written_items.size(),
                      "every item without a forbidden character is written", context);
        fuzz::require_item(written_items[next++], item.item, context, fuzz::ItemReading::Parsed);
    }
    fuzz::require(next == written_items.size(), "only the fares' items are written", context);

    const xml::Report report = escaped_check.report();
    fuzz::require(count_of(report, xml::Rule::XmlMarkup) == 0,
                  "no text of an escaped document breaks its markup", fuzz::describe(report));
    fuzz::require(count_of(report, xml::Rule::XmlChar) == left_out,
                  "the check counts every item left out, and only those", fuzz::describe(report));
    fuzz::require(report.items == *escaped.result && *escaped.result == std::int64_t(next),
                  "the escaped batch counts the items it wrote", context);

    const bool plain_settings =
        std::string_view(settings.title).find_first_of("&<>\r") == std::string_view::npos &&
        std::string_view(settings.domain).find_first_of("&<>\"\r\n\t") == std::string_view::npos;
    if (unchanged && plain_settings) {
        fuzz::require(escaped.document == written.document,
                      "escaping changes no document whose texts need none", context);
    }
    return 0;
}
