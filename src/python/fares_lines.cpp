/*
 * Lets JsonLines read the parts one after another as one input. next_part closes the finished part
 * and opens the next one, and rest_is_convertible adds every part not yet reached to the base
 * check.
 */
#include "python/fares_lines.hpp"

namespace vesk::python {

bool FaresLines::next_part(json::JsonText*& part) {
    part = nullptr;
    if (next_ > 0) parts_[next_ - 1]->close();
    if (next_ == parts_.size()) return true;
    FaresPart& next = *parts_[next_++];
    if (!next.open()) return false;
    part = &next.text();
    return true;
}

bool FaresLines::rest_is_convertible() {
    if (!JsonLines::rest_is_convertible()) return false;
    for (std::size_t later = next_; later < parts_.size(); ++later) {
        if (!parts_[later]->rest_is_convertible()) return false;
    }
    return true;
}

}  // namespace vesk::python
