// The check of one feed document against its feed's rules, fed the envelope and then each item's
// texts in document order, and the report it makes.
//
// A rule's count is the number of items that break it at least once; a problem of the envelope
// counts once for the title and once for the self link. Each rule keeps the first items that
// break it as examples, one each, in document order with the envelope first. The texts are
// judged as they stand in the document, whichever path gives them: the batch as it writes each
// item, or a document made earlier as it is read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xml/feed_rules.hpp"

namespace vesk::xml {

// One item (or the envelope) that breaks a rule.
struct RuleExample {
    std::optional<std::int64_t> shard;  // the shard whose document holds it, in a set of shards
    std::optional<std::int64_t> item;   // its position in the document; none for the envelope
    std::optional<std::string> id;      // the item's id; none for the envelope
    std::string field;                  // the element, "title" or "link" for the envelope
    std::string value;                  // the element's whole text, cut to 200 characters
};

struct RuleReport {
    Rule rule;
    std::int64_t count = 0;
    std::vector<RuleExample> examples;
};

struct Report {
    std::string_view feed;
    std::int64_t items = 0;
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    std::vector<RuleReport> rules;  // only rules that some item breaks, in Rule order
    // For a set of shards, the items of each shard's document; none where a batch did not write
    // that shard.
    std::optional<std::vector<std::optional<std::int64_t>>> shard_items;
};

class FeedCheck {
public:
    static constexpr std::size_t max_examples = 20;
    static constexpr std::size_t max_example_characters = 200;

    // `shards`: the number of shards of a set, whose items are placed in their shard's document;
    // 0 for one document.
    explicit FeedCheck(const FeedRules& rules, std::size_t shards = 0);
    ~FeedCheck();
    FeedCheck(const FeedCheck&) = delete;
    FeedCheck& operator=(const FeedCheck&) = delete;

    const FeedRules& rules() const noexcept { return rules_; }

    // The title and the self link of the document, as written.
    void check_envelope(std::string_view title, std::string_view link);

    // The next item of the document (of shard `shard`): the text of each of its fields in item
    // order, as written (whatever stands for the numbers is not looked at), and the item's whole
    // written text.
    void check_item(std::span<const std::string_view> texts, std::string_view written,
                    std::size_t shard = 0) {
        check_item_texts(texts, rules_.plain_item(written, texts), shard);
    }

    // check_item for an item whose written text is known to be plain or not
    // (FeedRules::plain_item), as the batch knows once it has decided whether to escape it.
    void check_item_texts(std::span<const std::string_view> texts, bool plain,
                          std::size_t shard = 0);

    // An item left out of an escaped document because its field `field` (an entry of the rules'
    // fields) holds a character XML forbids: counted under xml-char at the position it would have
    // taken, which the next item written then takes; it adds nothing to the items checked.
    void count_left_out(std::span<const std::string_view> texts, const FieldRule& field,
                        std::size_t shard = 0);

    // The number of items checked so far.
    std::int64_t items() const noexcept { return items_; }

    // The shards of a set that this check saw no document of (a batch that wrote only some).
    void mark_unwritten(std::size_t shard) { unwritten_.at(shard) = true; }

    Report report() const;

private:
    class IdSet;
    struct Tally {
        std::int64_t count = 0;
        std::vector<RuleExample> examples;
    };

    void count(Rule rule, std::optional<std::size_t> shard, std::string_view id,
               std::string_view field, std::string_view value);

    const FeedRules& rules_;
    std::array<Tally, rule_count> tallies_;
    std::int64_t items_ = 0;
    std::size_t shards_;
    std::vector<std::int64_t> shard_items_;  // one entry per shard, or one for the one document
    std::vector<bool> unwritten_;
    std::unique_ptr<IdSet> ids_;
    // The fields with checks beyond markup and characters, each with the one kind of value it
    // must hold (a field declares at most one, and whether it must be filled).
    enum class ValueCheck : std::uint8_t {
        FilledOnly,
        AirportCode,
        Price,
        Currency,
        PriceWithCurrency,
        Link,
        Id,
        DepartureDate,
        ReturnDate,
    };
    struct CheckedField {
        const FieldRule* field;
        ValueCheck kind;
        bool required;
        bool wrapped;  // its text may stand inside a wrapper of the feed's markup
    };
    std::vector<CheckedField> checked_;
};

}  // namespace vesk::xml
