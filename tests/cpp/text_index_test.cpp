// The text index of the batches' per-fare lookups against std::map: texts numbered in the order
// they first came, across the table's growth, with texts that share their first eight bytes or
// differ in length only, the empty text, and texts that were never added.
#include "base/text_index.hpp"

#include <deque>
#include <map>
#include <string>

#include "check.hpp"

int main() {
    using vesk::base::TextIndex;
    std::deque<std::string> texts;  // the index keeps views of them
    for (int n = 0; n < 3000; ++n)
        texts.push_back("CODE" + std::string(n % 11, '0') + std::to_string(n));
    texts.push_back("");
    texts.push_back("CODE0000");
    texts.push_back("CODE00000");

    TextIndex index;
    std::map<std::string, std::size_t> expected;
    for (const std::string& text : texts) {
        const auto [number, added] = index.insert(text);
        const auto [at, fresh] = expected.emplace(text, expected.size());
        const check::Scope scope(text);
        CHECK_EQ(added, fresh);
        CHECK_EQ(number, at->second);
    }
    CHECK_EQ(index.size(), expected.size());
    for (const auto& [text, number] : expected) {
        const check::Scope scope(text);
        CHECK_EQ(index.find(text), number);
        CHECK_EQ(index.key(number), text);
        // Added again: found, not added.
        const auto [again, added] = index.insert(text);
        CHECK_EQ(again, number);
        CHECK(!added);
    }
    for (const std::string absent : {"CODE", "CODE3000", "code1", "CODE00000000000"}) {
        const check::Scope scope(absent);
        CHECK_EQ(index.find(absent), TextIndex::npos);
    }
    CHECK_EQ(TextIndex().find("anything"), TextIndex::npos);
    return check::finish();
}
