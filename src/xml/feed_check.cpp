#include "xml/feed_check.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "xml/value_rules.hpp"
#include "xml/well_formed.hpp"

namespace vesk::xml {

// The ids given so far: their bytes one after another in one buffer, found through an
// open-addressing table of hashes and offsets. Unlike a set of strings, an id costs no allocation
// of its own, which a catalogue of a million items would pay a million times.
class FeedCheck::IdSet {
public:
    // Adds `id`; false when it was there already.
    bool insert(std::string_view id) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::uint64_t hash = hash_of(id) | 1;  // 0 marks a free slot
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[at];
            if (slot.hash == 0) {
                slot = {hash, texts_.size(), id.size()};
                texts_.append(id);
                ++size_;
                return true;
            }
            if (slot.hash == hash &&
                std::string_view(texts_).substr(slot.offset, slot.size) == id) {
                return false;
            }
        }
    }

private:
    // Ids are short: eight bytes at a time, each mixed in by a multiplication.
    static std::uint64_t hash_of(std::string_view id) {
        constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
        std::uint64_t hash = id.size() * multiplier;
        std::size_t at = 0;
        for (; at + 8 <= id.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, id.data() + at, 8);
            hash = std::rotl((hash ^ word) * multiplier, 29);
        }
        if (at < id.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, id.data() + at, id.size() - at);
            hash = std::rotl((hash ^ word) * multiplier, 29);
        }
        return hash ^ (hash >> 32);
    }

    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(1024, 2 * slots_.size()));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.hash == 0) continue;
            std::size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].hash != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::string texts_;
    std::size_t size_ = 0;
};

namespace {

// `text` cut to its first `characters` UTF-8 characters.
std::string_view first_characters(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (seen++ == characters) return text.substr(0, at);
    }
    return text;
}

// The rules one item breaks, each with the first of its fields that breaks it. Most items break
// none, so nothing is set up beyond one word of bits.
class Verdict {
public:
    void mark(Rule rule, const FieldRule& field, std::string_view value) {
        const auto bit = static_cast<std::uint16_t>(1U << static_cast<unsigned>(rule));
        if ((marked_ & bit) != 0) return;
        marked_ |= bit;
        broken_[static_cast<std::size_t>(rule)] = {&field, value};
    }

    template <class Count>
    void each(Count&& count) const {
        for (unsigned rules = marked_; rules != 0; rules &= rules - 1) {
            const auto rule = static_cast<std::size_t>(std::countr_zero(rules));
            count(static_cast<Rule>(rule), *broken_[rule].field, broken_[rule].value);
        }
    }

private:
    struct Broken {
        const FieldRule* field;
        std::string_view value;
    };
    std::uint16_t marked_ = 0;
    std::array<Broken, rule_count> broken_;  // set where marked
};

}  // namespace

FeedCheck::FeedCheck(const FeedRules& rules, std::size_t shards)
    : rules_(rules),
      shards_(shards),
      shard_items_(std::max<std::size_t>(shards, 1)),
      unwritten_(std::max<std::size_t>(shards, 1)),
      ids_(std::make_unique<IdSet>()) {}

FeedCheck::~FeedCheck() = default;

// An item's example names the shard and the position of the item within the shard's document;
// the envelope's (no shard) names neither.
void FeedCheck::count(Rule rule, std::optional<std::size_t> shard, std::string_view id,
                      std::string_view field, std::string_view value) {
    Tally& tally = tallies_[static_cast<std::size_t>(rule)];
    ++tally.count;
    if (tally.examples.size() == max_examples) return;
    RuleExample example;
    if (shard) {
        if (shards_ > 0) example.shard = static_cast<std::int64_t>(*shard);
        example.item = shard_items_[*shard];
        example.id = std::string(id);
    }
    example.field = field;
    example.value = first_characters(value, max_example_characters);
    tally.examples.push_back(std::move(example));
}

void FeedCheck::check_envelope(std::string_view title, std::string_view link) {
    const auto check = [&](std::string_view name, std::string_view text, TextPlace place) {
        if (!may_break(text)) return;
        if (breaks_markup(text, place)) count(Rule::XmlMarkup, std::nullopt, {}, name, text);
        if (forbidden_character(text)) count(Rule::XmlChar, std::nullopt, {}, name, text);
    };
    check("title", title, TextPlace::Element);
    check("link", link, TextPlace::Attribute);
}

void FeedCheck::check_item(std::span<const std::string_view> texts, std::string_view written,
                           std::size_t shard) {
    Verdict verdict;
    if (!rules_.plain_item(written, texts)) {
        for (const FieldRule& field : rules_.fields) {
            const std::string_view value = field.value_of(texts[field.index]);
            if (!may_break(value)) continue;
            if (breaks_markup(value, TextPlace::Element)) {
                verdict.mark(Rule::XmlMarkup, field, value);
            }
            if (forbidden_character(value)) verdict.mark(Rule::XmlChar, field, value);
        }
    }
    std::optional<std::string_view> departure;  // a valid departure date, for the return's order
    for (const FieldRule& field : rules_.fields) {
        const std::uint16_t checks = field.checks;
        if (checks == 0) continue;
        const std::string_view value = field.value_of(texts[field.index]);
        if (checks & checks::price_with_currency) {
            const auto [amount, currency] = value_rules::split_price(value);
            if ((checks & checks::required) && (amount.empty() || currency.empty())) {
                verdict.mark(Rule::Empty, field, value);
            }
            if (!amount.empty() && !value_rules::is_price_amount(amount)) {
                verdict.mark(Rule::Price, field, value);
            }
            if (!currency.empty() && !value_rules::is_currency_code(currency)) {
                verdict.mark(Rule::Currency, field, value);
            }
            continue;
        }
        if (value.empty()) {
            if (checks & checks::required) verdict.mark(Rule::Empty, field, value);
            continue;
        }
        if ((checks & checks::airport_code) && !value_rules::is_airport_code(value)) {
            verdict.mark(Rule::AirportCode, field, value);
        }
        if ((checks & checks::price) && !value_rules::is_price_amount(value)) {
            verdict.mark(Rule::Price, field, value);
        }
        if ((checks & checks::currency) && !value_rules::is_currency_code(value)) {
            verdict.mark(Rule::Currency, field, value);
        }
        if ((checks & checks::link) && !value_rules::is_link(value, rules_.max_link_length)) {
            verdict.mark(Rule::Url, field, value);
        }
        if ((checks & checks::id) && !ids_->insert(value)) {
            verdict.mark(Rule::DuplicateId, field, value);
        }
        if (checks & checks::departure_date) {
            if (value_rules::is_date(value)) {
                departure = value;
            } else {
                verdict.mark(Rule::Date, field, value);
            }
        }
        if (checks & checks::return_date) {
            // YYYY-MM-DD texts order as their dates do.
            if (!value_rules::is_date(value) || (departure && value < *departure)) {
                verdict.mark(Rule::Date, field, value);
            }
        }
    }
    const std::string_view id = texts[rules_.fields[rules_.id_field].index];
    verdict.each([&](Rule rule, const FieldRule& field, std::string_view value) {
        count(rule, shard, id, field.report_name, value);
    });
    ++shard_items_[shard];
    ++items_;
}

void FeedCheck::count_left_out(std::span<const std::string_view> texts, const FieldRule& field,
                               std::size_t shard) {
    count(Rule::XmlChar, shard, texts[rules_.fields[rules_.id_field].index], field.report_name,
          field.value_of(texts[field.index]));
}

Report FeedCheck::report() const {
    Report report{rules_.feed, items_, 0, 0, {}};
    for (std::size_t rule = 0; rule < rule_count; ++rule) {
        const Tally& tally = tallies_[rule];
        if (tally.count == 0) continue;
        const Rule which = static_cast<Rule>(rule);
        (info(which).severity == Severity::Error ? report.errors : report.warnings) += tally.count;
        report.rules.push_back({which, tally.count, tally.examples});
    }
    if (shards_ > 0) {
        auto& items = report.shard_items.emplace();
        for (std::size_t shard = 0; shard < shards_; ++shard) {
            items.push_back(unwritten_[shard] ? std::nullopt
                                              : std::optional<std::int64_t>(shard_items_[shard]));
        }
    }
    return report;
}

}  // namespace vesk::xml
