/*
 * Decodes JSON string escapes and keeps the decoded strings in a chunked TextStore.
 * parse_escaped_string takes over at the first byte that is not plain. It copies the plain prefix
 * into scratch_, decodes each escape through parse_escape, parse_unicode_escape and
 * decode_hex_escape, and copies the finished scratch_ into texts_. The views that keep returns
 * stay valid until TextStore::clear, because chunks and blocks are separate heap arrays that never
 * move. checked_run_end extends a run across well-formed multi-byte UTF-8 sequences.
 */
#include <cstring>
#include <memory>

#include "json/json_reader.hpp"
#include "text/utf8.hpp"

// Strings: escapes decoded into the text store; plain strings stay views of the text.

namespace vesk::json {

namespace {

// Kept texts share 64 KiB chunks; a text of 16 KiB or more that does not fit in the current chunk
// gets a block of its own.
constexpr std::size_t text_chunk_size = 64 * 1024;

// -1 marks a byte that is not a hex digit.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// --- TextStore -------------------------------------------------------------------------------

std::string_view TextStore::keep(std::string_view text) {
    // An empty text takes no space and yields an empty view.
    if (text.empty()) return {};
    if (text.size() > left_) {
        if (text.size() >= text_chunk_size / 4) {
            // A long text gets a block of its own, so the current chunk stays in use.
            auto& block = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(block.get(), text.data(), text.size());
            return {block.get(), text.size()};
        }
        // A shorter text that does not fit starts a new chunk, and the old chunk's unused tail
        // stays empty. Example: with 1000 bytes left, a 2000-byte text starts a new chunk, while a
        // 20000-byte text gets a block and the 1000 bytes stay available.
        free_ = chunks_.emplace_back(std::make_unique_for_overwrite<char[]>(text_chunk_size)).get();
        left_ = text_chunk_size;
    }
    char* start = free_;
    std::memcpy(start, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {start, text.size()};
}

// Invalidates every view that keep returned. The first chunk is kept and made wholly free; the
// other chunks and all blocks are released.
void TextStore::clear() {
    blocks_.clear();
    if (chunks_.empty()) return;
    chunks_.resize(1);
    free_ = chunks_.front().get();
    left_ = text_chunk_size;
}

// --- strings ---------------------------------------------------------------------------------

std::size_t Reader::checked_run_end(std::size_t index) const {
    while (true) {
        // Each pass validates one multi-byte sequence, then scans the plain run after it. The
        // result is the end of the text, an ASCII byte that ends the run, or the first byte of an
        // invalid sequence.
        const text::utf8::Sequence sequence = text::utf8::decode(text_.substr(index));
        if (!sequence.valid) return index;
        index += sequence.length;
        index = scan::plain_run_end<true>(text_, index);
        if (index == text_.size() || static_cast<unsigned char>(text_[index]) < 0x80) return index;
    }
}

// Reported at the column of the sequence's first byte.
bool Reader::invalid_utf8_error() { return peek_error(Grammar::InvalidUnicodeCodePoint); }

// The rest of a string from the first byte that is not plain: escapes are decoded into scratch_
// and the result kept in the text store.
bool Reader::parse_escaped_string(std::size_t start, std::string_view& out) {
    // scratch_ is reused across strings and is reset here to the plain bytes before the first
    // non-plain byte.
    scratch_.assign(text_.substr(start, index_ - start));
    while (true) {
        if (index_ == text_.size()) return error(Grammar::EofWhileParsingString);
        const char c = text_[index_++];
        if (c == '"') {
            // The result is copied out of scratch_ so the next string can reuse it. Example:
            // ab\ncd yields five bytes, with a newline in the middle.
            out = texts_.keep(scratch_);
            return true;
        }
        if (c != '\\') {
            // A read string reports a control byte after it, an invalid sequence at its start.
            if (check_utf8_ && static_cast<unsigned char>(c) >= 0x80) {
                // Steps back so that peek_error places the error at the sequence's first byte.
                --index_;
                return invalid_utf8_error();
            }
            return error(Grammar::ControlCharacterWhileParsingString);
        }
        if (!parse_escape(scratch_)) return false;
        const std::size_t run = index_;
        // The plain bytes between escapes are appended one run at a time.
        index_ = plain_run_end(index_);
        scratch_.append(text_.substr(run, index_ - run));
    }
}

bool Reader::parse_escape(std::string& decoded) {
    if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
    const char c = text_[index_++];
    switch (c) {
        case '"': decoded.push_back('"'); return true;
        case '\\': decoded.push_back('\\'); return true;
        case '/': decoded.push_back('/'); return true;
        case 'b': decoded.push_back('\b'); return true;
        case 'f': decoded.push_back('\f'); return true;
        case 'n': decoded.push_back('\n'); return true;
        case 'r': decoded.push_back('\r'); return true;
        case 't': decoded.push_back('\t'); return true;
        case 'u': return parse_unicode_escape(decoded);
        default: return error(Grammar::InvalidEscape);
    }
}

bool Reader::decode_hex_escape(std::uint16_t& out) {
    // With fewer than four bytes left the string cannot be finished, so index_ jumps to the end
    // and the error is an unterminated string.
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return error(Grammar::EofWhileParsingString);
    }
    std::uint32_t value = 0;
    bool valid = true;
    // All four bytes are read before validity is checked; a value built from a bad digit is never
    // stored.
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(static_cast<unsigned char>(text_[index_ + i]));
        valid = valid && digit >= 0;
        value = (value << 4) | static_cast<std::uint32_t>(digit & 0xF);
    }
    // index_ moves past the four bytes even when one of them is not a hex digit.
    index_ += 4;
    if (!valid) return error(Grammar::InvalidEscape);
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool Reader::parse_unicode_escape(std::string& decoded) {
    std::uint16_t first = 0;
    if (!decode_hex_escape(first)) return false;
    // A unit from DC00 to DFFF is rejected when it comes first.
    if (first >= 0xDC00 && first <= 0xDFFF) return error(Grammar::LoneLeadingSurrogateInHexEscape);
    // Outside D800 to DFFF, the unit is the code point itself and is appended directly.
    if (first < 0xD800 || first > 0xDBFF) {
        text::utf8::append(decoded, first);
        return true;
    }
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (index_ >= text_.size()) return error(Grammar::EofWhileParsingString);
        if (text_[index_++] != expected) return error(Grammar::UnexpectedEndOfHexEscape);
    }
    std::uint16_t second = 0;
    if (!decode_hex_escape(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return error(Grammar::LoneLeadingSurrogateInHexEscape);
    text::utf8::append(decoded, 0x10000 + ((static_cast<char32_t>(first - 0xD800) << 10) |
                                           static_cast<char32_t>(second - 0xDC00)));
    return true;
}

}  // namespace vesk::json
