#include "xml/feed_check.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "base/text_index.hpp"
#include "xml/value_rules.hpp"
#include "xml/well_formed.hpp"

namespace vesk::xml {

// The ids given so far: each one's size and bytes one after another in one buffer, found through
// an open-addressing table of 8-byte slots (a tag of the id's hash and its place in the buffer).
// Unlike a set of strings, an id costs no allocation of its own, which a catalogue of a million
// items would pay a million times; small slots keep the table in cache as long as may be, and the
// slot of an item's id is fetched while its other rules are checked.
class FeedCheck::IdSet {
public:
    static std::uint64_t hash_of(std::string_view id) { return base::short_text_hash(id); }

    // Asks for the slot where the id of this hash is looked for first, ahead of insert().
    void prefetch(std::uint64_t hash) const {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }

    // Adds `id`, whose hash is `hash`; false when it was there already.
    bool insert(std::string_view id, std::uint64_t hash) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::uint64_t tag = tag_of(hash);
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const std::uint64_t slot = slots_[at];
            if (slot == 0) {
                slots_[at] = tag | append(id);
                ++size_;
                return true;
            }
            if ((slot & ~offset_mask) == tag && stored(slot & offset_mask) == id) return false;
        }
    }

private:
    // A slot holds the tag in its top 24 bits (never 0) and the offset of the id's entry in its
    // low 40; a slot of 0 is free.
    static constexpr unsigned offset_bits = 40;
    static constexpr std::uint64_t offset_mask = (std::uint64_t{1} << offset_bits) - 1;
    static std::uint64_t tag_of(std::uint64_t hash) {
        return ((hash >> offset_bits) | 1) << offset_bits;
    }

    // An entry: the id's size in 4 bytes, then its bytes.
    std::uint64_t append(std::string_view id) {
        const std::size_t offset = texts_.size();
        if (id.size() > UINT32_MAX || offset + 4 + id.size() > offset_mask) {
            throw std::length_error("the ids of a document exceed what the check can hold");
        }
        const auto size = static_cast<std::uint32_t>(id.size());
        const auto* size_bytes = reinterpret_cast<const char*>(&size);
        texts_.insert(texts_.end(), size_bytes, size_bytes + 4);
        texts_.insert(texts_.end(), id.begin(), id.end());
        return offset;
    }
    std::string_view stored(std::size_t offset) const {
        std::uint32_t size;
        std::memcpy(&size, texts_.data() + offset, 4);
        return {texts_.data() + offset + 4, size};
    }

    // Doubles the table, placing every id again from the buffer, in the order they came.
    void grow() {
        slots_.assign(2 * slots_.size(), 0);
        for (std::size_t offset = 0; offset < texts_.size();) {
            const std::string_view id = stored(offset);
            const std::uint64_t hash = hash_of(id);
            std::size_t at = hash & (slots_.size() - 1);
            while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = tag_of(hash) | offset;
            offset += 4 + id.size();
        }
    }

    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(1024);
    std::vector<char> texts_;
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
      ids_(std::make_unique<IdSet>()) {
    for (const FieldRule& field : rules_.fields) {
        if (field.checks == 0) continue;
        const std::uint16_t kind = field.checks & ~checks::required;
        CheckedField checked{&field, ValueCheck::FilledOnly, (field.checks & checks::required) != 0,
                             field.wrapper_tags > 0};
        if (kind == checks::airport_code) checked.kind = ValueCheck::AirportCode;
        if (kind == checks::price) checked.kind = ValueCheck::Price;
        if (kind == checks::currency) checked.kind = ValueCheck::Currency;
        if (kind == checks::price_with_currency) checked.kind = ValueCheck::PriceWithCurrency;
        if (kind == checks::link) checked.kind = ValueCheck::Link;
        if (kind == checks::id) checked.kind = ValueCheck::Id;
        if (kind == checks::departure_date) checked.kind = ValueCheck::DepartureDate;
        if (kind == checks::return_date) checked.kind = ValueCheck::ReturnDate;
        checked_.push_back(checked);
    }
}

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

void FeedCheck::check_item_texts(std::span<const std::string_view> texts, bool plain,
                                 std::size_t shard) {
    // The id's slot is fetched from memory while the other rules are checked.
    const FieldRule& id_field = rules_.fields[rules_.id_field];
    const std::string_view id = id_field.value_of(texts[id_field.index]);
    const std::uint64_t id_hash = IdSet::hash_of(id);
    ids_->prefetch(id_hash);
    Verdict verdict;
    if (!plain) {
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
    const FieldRule* id_to_add = nullptr;       // the id field, when it holds an id
    for (const CheckedField& checked : checked_) {
        const FieldRule& field = *checked.field;
        const std::string_view text = texts[field.index];
        const std::string_view value = checked.wrapped ? field.value_of(text) : text;
        if (checked.kind == ValueCheck::PriceWithCurrency) {
            const auto [amount, currency] = value_rules::split_price(value);
            if (checked.required && (amount.empty() || currency.empty())) {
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
            if (checked.required) verdict.mark(Rule::Empty, field, value);
            continue;
        }
        switch (checked.kind) {
            case ValueCheck::AirportCode:
                if (!value_rules::is_airport_code(value)) {
                    verdict.mark(Rule::AirportCode, field, value);
                }
                break;
            case ValueCheck::Price:
                if (!value_rules::is_price_amount(value)) verdict.mark(Rule::Price, field, value);
                break;
            case ValueCheck::Currency:
                if (!value_rules::is_currency_code(value))
                    verdict.mark(Rule::Currency, field, value);
                break;
            case ValueCheck::Link:
                if (!value_rules::is_link(value, rules_.max_link_length)) {
                    verdict.mark(Rule::Url, field, value);
                }
                break;
            case ValueCheck::Id:
                id_to_add = &field;  // last, when its slot has come from memory
                break;
            case ValueCheck::DepartureDate:
                if (value_rules::is_date(value)) {
                    departure = value;
                } else {
                    verdict.mark(Rule::Date, field, value);
                }
                break;
            case ValueCheck::ReturnDate:
                // YYYY-MM-DD texts order as their dates do.
                if (!value_rules::is_date(value) || (departure && value < *departure)) {
                    verdict.mark(Rule::Date, field, value);
                }
                break;
            case ValueCheck::PriceWithCurrency:
            case ValueCheck::FilledOnly: break;
        }
    }
    if (id_to_add != nullptr && !ids_->insert(id, id_hash)) {
        verdict.mark(Rule::DuplicateId, *id_to_add, id);
    }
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
    Report report{rules_.feed, items_, 0, 0, {}, std::nullopt};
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
