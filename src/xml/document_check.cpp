/*
 * Checks a feed document as it arrives in pieces and hands its title, link and each item's field
 * texts to the FeedCheck. DocumentCheck keeps the unread text in text_ from start_ on and reads
 * the head, then the items one at a time, and after the tail it accepts nothing more. Each read
 * step returns Done to go on, NeedMore when the piece ends before it can decide, or Refused once
 * refuse() has written error_ with a line and column. take keeps any unread rest in pending_,
 * while finish and take_last read with at_end set, so a part that is only begun is refused. Once
 * error_ is set, every call returns false.
 */
#include "xml/document_check.hpp"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/debug_text.hpp"
#include "text/number_text.hpp"
#include "text/utf8.hpp"

namespace vesk::xml {

namespace {

// Whether `text` can still become `expected` (or a text starting with it) as more arrives.
bool could_become(std::string_view text, std::string_view expected) {
    // Only the shorter length is compared, so a text already longer than `expected` qualifies when
    // it starts with it: both "<ro" and "<root>x" can become "<root>".
    return expected.starts_with(text.substr(0, std::min(text.size(), expected.size())));
}

// Where `text` first departs from `expected`.
std::size_t departure(std::string_view text, std::string_view expected) {
    // When `text` is a prefix of `expected`, the result is text.size().
    const auto [in_text, in_expected] = std::ranges::mismatch(text, expected);
    return static_cast<std::size_t>(in_text - text.begin());
}

// Where `markup` (which begins with "<") next stands in `text` from `at` on, or npos. The texts
// between an item's tags are short: the next "<" is looked for 16 bytes at a time inline, where
// std::string_view::find would call memchr for each of them.
std::size_t find_markup(std::string_view text, std::string_view markup, std::size_t at) {
    while (at < text.size()) {
        std::size_t angle = at;
#ifdef __SSE2__
        const __m128i wanted = _mm_set1_epi8('<');
        // On a hit, `angle` stands on the "<", which the byte loop below then does not move past.
        for (; text.size() - angle >= 16; angle += 16) {
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + angle));
            const auto found =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
            if (found != 0) {
                angle += static_cast<std::size_t>(std::countr_zero(found));
                break;
            }
        }
#endif
        while (angle < text.size() && text[angle] != '<') ++angle;
        if (angle == text.size()) return std::string_view::npos;
        if (text.substr(angle).starts_with(markup)) return angle;
        // A "<" that does not begin `markup` belongs to a text, so the search goes on after it.
        at = angle + 1;
    }
    return std::string_view::npos;
}

}  // namespace

DocumentCheck::DocumentCheck(const DocumentShape& shape, FeedCheck& check)
    : shape_(shape), check_(check), texts_(check.rules().field_count) {
    const std::size_t count = shape_.elements.size();
    // For root r and elements a and b, the markup is "<r><a>", "</a><b>", "</b></r>". The elements
    // must not be empty, because front() and back() are read.
    markup_.push_back("<" + shape_.root + "><" + shape_.elements.front() + ">");
    for (std::size_t k = 0; k + 1 < count; ++k) {
        markup_.push_back("</" + shape_.elements[k] + "><" + shape_.elements[k + 1] + ">");
    }
    markup_.push_back("</" + shape_.elements.back() + "></" + shape_.root + ">");
    later_opening_ = shape_.separator + markup_.front();
    // The searcher keeps iterators into markup_.back(), so markup_ must not change after this
    // point.
    item_end_.emplace(markup_.back().begin(), markup_.back().end());
}

bool DocumentCheck::take(std::string_view piece) {
    if (!error_.empty()) return false;
    add_piece(piece);
    // Both Done and NeedMore keep the unread rest, while a refusal keeps nothing.
    if (read(/*at_end=*/false) == Step::Refused) return false;
    keep_rest();
    return true;
}

bool DocumentCheck::finish() {
    if (!error_.empty()) return false;
    // pending_ holds whatever the last take left unread.
    text_ = pending_;
    start_ = 0;
    return read(/*at_end=*/true) != Step::Refused;
}

bool DocumentCheck::take_last(std::string_view piece) {
    if (!error_.empty()) return false;
    add_piece(piece);
    return read(/*at_end=*/true) != Step::Refused;
}

void DocumentCheck::add_piece(std::string_view piece) {
    // With nothing pending, the caller's piece is read in place; keep_rest copies whatever is left
    // of it before take returns.
    if (pending_.empty()) {
        text_ = piece;
    } else {
        pending_.append(piece);
        text_ = pending_;
    }
    start_ = 0;
}

void DocumentCheck::keep_rest() {
    count_position(text_.substr(0, start_));
    // When reading from pending_, its read front is erased in place; when reading the caller's
    // piece, the unread tail is copied, since the piece does not outlive the call.
    if (text_.data() == pending_.data()) {
        pending_.erase(0, start_);
    } else {
        pending_.assign(text_.substr(start_));
    }
    text_ = pending_;
    start_ = 0;
}

void DocumentCheck::count_position(std::string_view passed) {
    std::size_t line_start = 0;
    bool new_line = false;
    for (std::size_t at = passed.find('\n'); at != std::string_view::npos;
         at = passed.find('\n', at + 1)) {
        ++line_;
        line_start = at + 1;
        new_line = true;
    }
    const std::size_t characters = text::utf8::character_count(passed.substr(line_start));
    // After a line feed the column restarts from the characters past the last one: "ab\ncd" moves
    // one line down, to column 3.
    column_ = new_line ? 1 + characters : column_ + characters;
}

DocumentCheck::Step DocumentCheck::read(bool at_end) {
    // Each Done moves on to the next part or item, and the loop returns on NeedMore, on Refused or
    // at the end.
    for (;;) {
        Step step = Step::Done;
        switch (part_) {
            case Part::Head: step = read_head(at_end); break;
            case Part::Items: step = read_item(at_end); break;
            case Part::End:
                if (start_ < text_.size()) {
                    return refuse(start_, "expected the end of the document");
                }
                return Step::Done;
        }
        if (step != Step::Done) return step;
    }
}

DocumentCheck::Step DocumentCheck::read_head(bool at_end) {
    const std::string_view text = text_.substr(start_);
    const auto expected = [&](std::string_view piece) {
        return "expected " + text::debug_text::debug_quoted(piece);
    };
    if (!text.starts_with(shape_.before_title)) {
        // A text that is still a prefix of before_title waits for more bytes, unless this is the
        // end.
        if (could_become(text, shape_.before_title) && !at_end) return Step::NeedMore;
        return refuse(start_ + departure(text, shape_.before_title), expected(shape_.before_title));
    }
    const std::size_t title_end = text.find(shape_.after_title, shape_.before_title.size());
    if (title_end == std::string_view::npos) {
        if (!at_end) return Step::NeedMore;
        return refuse(text_.size(), expected(shape_.after_title));
    }
    // The link ends at the first end of the link that the first item or the tail follows.
    const std::size_t link_start = title_end + shape_.after_title.size();
    const std::string item_start = "<" + shape_.root + ">";
    const std::size_t first_end = text.find(shape_.after_link, link_start);
    // The self link may contain after_link itself, so each occurrence is tried in turn until an
    // item's opening or the tail follows it. A rest that is still a prefix of either waits for
    // more bytes, because those bytes decide whether this occurrence ends the link.
    for (std::size_t link_end = first_end; link_end != std::string_view::npos;
         link_end = text.find(shape_.after_link, link_end + 1)) {
        const std::string_view rest = text.substr(link_end + shape_.after_link.size());
        const bool item_follows = rest.starts_with(item_start);
        const bool tail_follows = rest.starts_with(shape_.tail);
        if (!item_follows && !tail_follows) {
            if (!at_end && (could_become(rest, item_start) || could_become(rest, shape_.tail))) {
                return Step::NeedMore;
            }
            continue;
        }
        // The head's UTF-8 is checked only once its end is known, and only up to the end of the
        // link.
        if (const auto invalid = text::utf8::first_invalid(text.substr(0, link_end))) {
            return refuse(start_ + invalid->index, "expected UTF-8");
        }
        check_.check_envelope(
            text.substr(shape_.before_title.size(), title_end - shape_.before_title.size()),
            text.substr(link_start, link_end - link_start));
        advance(start_ + link_end + shape_.after_link.size());
        part_ = Part::Items;
        return Step::Done;
    }
    if (!at_end) return Step::NeedMore;
    // With no acceptable end, the refusal stands at the end of the text when after_link never
    // occurs, and otherwise just after its first occurrence.
    if (first_end == std::string_view::npos) {
        return refuse(text_.size(), expected(shape_.after_link));
    }
    return refuse(start_ + first_end + shape_.after_link.size(),
                  expected(item_start) + " or " + text::debug_text::debug_quoted(shape_.tail));
}

DocumentCheck::Step DocumentCheck::read_item(bool at_end) {
    const std::string_view text = text_.substr(start_);
    // Each item after the first is preceded by the separator, which later_opening_ already
    // carries.
    const std::string_view separator = items_ > 0 ? std::string_view(shape_.separator) : "";
    const std::string_view opening =
        items_ > 0 ? later_opening_ : std::string_view(markup_.front());
    if (!text.starts_with(opening)) {
        // The tail is accepted only when reading at the end, in finish or take_last.
        if (text.starts_with(shape_.tail)) {
            if (!at_end) return Step::NeedMore;  // the tail, unless more follows
            advance(start_ + shape_.tail.size());
            part_ = Part::End;
            return Step::Done;
        }
        if (!at_end && (could_become(text, opening) || could_become(text, shape_.tail))) {
            return Step::NeedMore;
        }
        // The refusal stands where the text got furthest along either one: matching 5 bytes of the
        // opening and 2 of the tail puts it at start_ + 5.
        const std::size_t to_item = departure(text, opening);
        const std::size_t to_tail = departure(text, shape_.tail);
        return refuse(start_ + std::max(to_item, to_tail),
                      "expected " + text::debug_text::debug_quoted(opening) + " or " +
                          text::debug_text::debug_quoted(shape_.tail));
    }
    // Each text ends where its end tag and the next tag stand, and none reaches past the item's
    // end: a text of another document's shape is refused there rather than read across items.
    const std::string& last = markup_.back();
    // The item's end is searched for from the end of its opening on.
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(opening.size()),
                                   text.end(), *item_end_);
    const std::size_t item_end = found == text.end()
                                     ? std::string_view::npos
                                     : static_cast<std::size_t>(found - text.begin());
    if (item_end == std::string_view::npos && !at_end) return Step::NeedMore;
    // At the end with no item end found, the fields are looked for in all the remaining text.
    const std::string_view item =
        text.substr(0, item_end == std::string_view::npos ? text.size() : item_end + last.size());
    std::size_t at = opening.size();
    for (std::size_t k = 1; k < markup_.size(); ++k) {
        // Each field text runs from `at` up to the next markup the feed writes, and is searched
        // for within this item only.
        const std::size_t end = find_markup(item, markup_[k], at);
        if (end == std::string_view::npos) {
            return refuse(start_ + at,
                          "expected a text and " + text::debug_text::debug_quoted(markup_[k]));
        }
        // texts_ views text_, so check_item must read it before keep_rest moves or drops that
        // text.
        texts_[k - 1] = text.substr(at, end - at);
        at = end + markup_[k].size();
    }
    // The whole item, separator and markup included, is checked for UTF-8 before its texts are
    // handed on.
    if (const auto invalid = text::utf8::first_invalid(text.substr(0, at))) {
        return refuse(start_ + invalid->index, "expected UTF-8");
    }
    // The item's text is handed over without its separator.
    check_.check_item(texts_, text.substr(separator.size(), at - separator.size()));
    ++items_;
    advance(start_ + at);
    return Step::Done;
}

DocumentCheck::Step DocumentCheck::refuse(std::size_t at, std::string_view reason) {
    // line_ and column_ stand at text_[0], so counting up to `at`, clamped to text_, turns the
    // offset into the position in the whole document.
    count_position(text_.substr(0, std::min(at, text_.size())));
    error_ = "not a ";
    error_.append(check_.rules().feed).append(" feed document: ").append(reason);
    error_.append(" at line ");
    text::number_text::append_u64(error_, line_);
    error_.append(" column ");
    text::number_text::append_u64(error_, column_);
    return Step::Refused;
}

}  // namespace vesk::xml
