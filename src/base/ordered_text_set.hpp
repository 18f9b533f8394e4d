// A set of texts that remembers the order in which its entries first arrived, so that reports
// built from it read the same from one run to the next.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "base/text_index.hpp"

namespace vesk::base {

class OrderedTextSet {
public:
    void insert(std::string_view text) {
        if (index_.find(text) != TextIndex::npos) return;
        index_.insert(texts_.emplace_back(text));  // a deque's elements never move
    }

    bool empty() const noexcept { return texts_.empty(); }

    // The entries in arrival order, joined by `separator`.
    std::string join(std::string_view separator) const {
        std::string joined;
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            if (i > 0) joined.append(separator);
            joined.append(texts_[i]);
        }
        return joined;
    }

private:
    std::deque<std::string> texts_;
    TextIndex index_;  // of the texts above
};

}  // namespace vesk::base
