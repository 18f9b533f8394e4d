/*
 * Each check takes a finished feed-check report and aborts through require on the first property
 * it breaks, with a describe() rendering of the report in the message. require_report_invariants
 * walks the report's rules in order, checking their order, counts, example caps, the
 * envelope-before-items layout and the severity sums against the given rules. require_same_report
 * compares two reports field by field, using same_rule and same_example to match examples exactly.
 * The helpers keep no state, so the calls may come in any order.
 */
#include "report_properties.hpp"

#include <algorithm>
#include <cstdint>

#include "require.hpp"

namespace vesk::fuzz {

namespace {

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts once.
std::size_t characters_in(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// Fields are matched by report_name, the name that examples carry.
bool is_field_of(const xml::FeedRules& rules, std::string_view name) {
    return std::ranges::any_of(
        rules.fields, [&](const xml::FieldRule& field) { return field.report_name == name; });
}

bool same_example(const xml::RuleExample& a, const xml::RuleExample& b) {
    return a.item == b.item && a.id == b.id && a.field == b.field && a.value == b.value;
}

// Examples are compared in order and number, so the same examples in another order differ.
bool same_rule(const xml::RuleReport& a, const xml::RuleReport& b) {
    return a.rule == b.rule && a.count == b.count &&
           std::ranges::equal(a.examples, b.examples, same_example);
}

}  // namespace

void require_report_invariants(const xml::Report& report, const xml::FeedRules& rules,
                               bool with_left_out_items, std::string_view context) {
    // Built once: the context and the whole report go into every failure message below.
    const std::string where = std::string(context) + "\n" + describe(report);
    require(report.feed == rules.feed, "the report names its feed", where);
    require(report.items >= 0, "the report counts its items", where);
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    for (std::size_t r = 0; r < report.rules.size(); ++r) {
        const xml::RuleReport& rule = report.rules[r];
        // Strictly increasing rules also rule out a rule listed twice.
        require(r == 0 || report.rules[r - 1].rule < rule.rule,
                "the report lists each rule once, in rule order", where);
        require(rule.count > 0, "the report lists only rules that are broken", where);
        // A rule keeps exactly min(count, max_examples) examples: a count below the cap keeps
        // every breaking item, a larger one only the cap.
        require(rule.examples.size() == static_cast<std::size_t>(std::min<std::int64_t>(
                                            rule.count, xml::FeedCheck::max_examples)),
                "a rule keeps its first breaking items as examples, up to 20", where);
        (xml::info(rule.rule).severity == xml::Severity::Error ? errors : warnings) += rule.count;

        // Examples without an item index belong to the envelope; the first one with an index
        // splits the list, and the next check forbids an envelope example after it.
        const auto first_item = std::ranges::find_if(
            rule.examples,
            [](const xml::RuleExample& example) { return example.item.has_value(); });
        const auto envelope = std::ranges::subrange(rule.examples.begin(), first_item);
        require(std::ranges::none_of(first_item, rule.examples.end(),
                                     [](const auto& example) { return !example.item; }),
                "the envelope's examples come before the items'", where);
        require(std::ranges::size(envelope) <= 2, "the envelope counts at most title and link",
                where);
        for (auto example = envelope.begin(); example != envelope.end(); ++example) {
            require(rule.rule == xml::Rule::XmlMarkup || rule.rule == xml::Rule::XmlChar,
                    "the envelope is judged only as XML", where);
            require(!example->id, "an envelope example has no id", where);
            const bool title = example->field == "title";
            require(title || example->field == "link", "the envelope's fields are title and link",
                    where);
            // Only a second envelope example reaches the right side, and it must be a link after a
            // title, so [title], [link] and [title, link] are the only orders.
            require(example == envelope.begin() || (!title && envelope.begin()->field == "title"),
                    "the title comes before the link", where);
        }
        std::optional<std::int64_t> last;
        for (auto example = first_item; example != rule.examples.end(); ++example) {
            const std::int64_t item = *example->item;
            require(example->id.has_value(), "an item's example gives its id", where);
            require(is_field_of(rules, example->field), "an example names a field of the feed",
                    where + "\n  field " + example->field);
            // The bound includes report.items itself; only with left-out items may an example sit
            // there or repeat an index, as the stricter check below shows.
            require(item >= 0 && item <= report.items, "an example's item lies in the document",
                    where);
            require(!last || *last <= item, "examples come in document order", where);
            if (!with_left_out_items) {
                require(item < report.items && (!last || *last < item),
                        "each example is an item of the document, counted once", where);
            }
            last = item;
        }
        for (const auto& example : rule.examples) {
            require(characters_in(example.value) <= xml::FeedCheck::max_example_characters,
                    "an example keeps at most 200 characters of its text", where);
        }
        if (!with_left_out_items) {
            // Each item and the two envelope fields may break a rule once, so 10 items allow a
            // count of at most 12.
            require(rule.count <= report.items + 2,
                    "a rule counts each item and each envelope field once at most", where);
        }
    }
    // The sums were added per rule by severity in the loop above.
    require(report.errors == errors && report.warnings == warnings,
            "errors and warnings sum the counts of the rules by severity", where);
}

void require_same_report(const xml::Report& found, const xml::Report& expected,
                         std::string_view property, std::string_view context) {
    // Any difference fails; it is not pinpointed, so both reports are printed whole instead.
    const bool same = found.feed == expected.feed && found.items == expected.items &&
                      found.errors == expected.errors && found.warnings == expected.warnings &&
                      std::ranges::equal(found.rules, expected.rules, same_rule);
    if (same) return;
    require(
        false, property,
        std::string(context) + "\nfound:\n" + describe(found) + "expected:\n" + describe(expected));
}

// One header line, then per rule its code and count followed by examples as [item id field
// "value"], with "-" for an absent item or id.
std::string describe(const xml::Report& report) {
    std::string out = "  " + std::string(report.feed) + ": " + std::to_string(report.items) +
                      " items, " + std::to_string(report.errors) + " errors, " +
                      std::to_string(report.warnings) + " warnings\n";
    for (const auto& rule : report.rules) {
        out +=
            "  " + std::string(xml::info(rule.rule).code) + " x" + std::to_string(rule.count) + ":";
        for (const auto& example : rule.examples) {
            out += " [" + (example.item ? std::to_string(*example.item) : std::string("-")) + " " +
                   example.id.value_or("-") + " " + example.field + " \"" + example.value + "\"]";
        }
        out += "\n";
    }
    return out;
}

}  // namespace vesk::fuzz
