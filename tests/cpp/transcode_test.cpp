// The kernels between the characters of a str (1, 2 or 4 bytes each) and UTF-8, in every
// instruction set this processor runs (scalar everywhere; SSE2 and AVX2 on x86-64) and as chosen
// at run time. Each case's characters are placed after ASCII runs that end on either side of
// every block edge and before ASCII tails that end inside a block; every set must give what a
// plain reference written here gives, and every set the same as the first.
#include "python/str/transcode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "python/str/transcode_kernels.hpp"

namespace transcode = vesk::python::str::transcode;
namespace kernels = transcode::kernels;
using Stop = transcode::Decoded::Stop;

namespace {

// --- the reference: one code point at a time, by the definitions of UTF-8 ---------------------

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string utf8_of(std::u32string_view text) {
    std::string out;
    const auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
    for (const char32_t c : text) {
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Sequence {
    char32_t code_point;
    std::size_t length;  // 0: the bytes at the front are not UTF-8
};

// The sequence at the front of `bytes`: the lead byte gives the length, the bits are gathered, and
// overlong forms, surrogates and code points above U+10FFFF are refused afterwards.
Sequence sequence_at(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead < 0x80) return {lead, 1};
    if (lead >= 0xC0 && lead < 0xE0) length = 2;
    if (lead >= 0xE0 && lead < 0xF0) length = 3;
    if (lead >= 0xF0 && lead < 0xF8) length = 4;
    if (length == 0 || bytes.size() < length) return {0, 0};
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80) return {0, 0};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    constexpr char32_t shortest_of_length[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < shortest_of_length[length] || code_point > 0x10FFFF ||
        is_surrogate(code_point)) {
        return {0, 0};
    }
    return {code_point, length};
}

struct ReferenceDecoded {
    std::u32string units;
    std::size_t bytes = 0;
    char32_t widest = 0;
    Stop stop = Stop::End;
};

ReferenceDecoded reference_decode(std::string_view bytes, std::size_t room,
                                  char32_t widest_allowed) {
    ReferenceDecoded result;
    while (result.bytes < bytes.size()) {
        if (result.units.size() == room) {
            result.stop = Stop::NoRoom;
            break;
        }
        const Sequence sequence = sequence_at(bytes.substr(result.bytes));
        if (sequence.length == 0) {
            result.stop = Stop::Invalid;
            break;
        }
        if (sequence.code_point > widest_allowed) {
            result.stop = Stop::TooWide;
            break;
        }
        result.units.push_back(sequence.code_point);
        if (sequence.code_point >= 0x80) {
            result.widest = std::max(result.widest, sequence.code_point);
        }
        result.bytes += sequence.length;
    }
    return result;
}

const char* name_of(Stop stop) {
    switch (stop) {
        case Stop::End: return "End";
        case Stop::TooWide: return "TooWide";
        case Stop::NoRoom: return "NoRoom";
        case Stop::Invalid: return "Invalid";
    }
    return "?";
}

// --- the kernel sets ----------------------------------------------------------------------------

struct NamedSet {
    const char* name;
    kernels::KernelSet set;
};

std::vector<NamedSet> runnable_sets() {
    std::vector<NamedSet> sets{{"scalar", kernels::scalar_kernels()}};
    if (const kernels::KernelSet* sse2 = kernels::sse2_kernels()) sets.push_back({"SSE2", *sse2});
    if (const kernels::KernelSet* avx2 = kernels::avx2_kernels()) sets.push_back({"AVX2", *avx2});
    sets.push_back({"chosen at run time",
                    {transcode::encode<std::uint8_t>, transcode::encode<std::uint16_t>,
                     transcode::encode<std::uint32_t>, transcode::decode<std::uint8_t>,
                     transcode::decode<std::uint16_t>, transcode::decode<std::uint32_t>}});
    return sets;
}

template <class Unit>
transcode::Encoded encode_with(const kernels::KernelSet& set, const Unit* units, std::size_t count,
                               char* out, std::size_t room) {
    if constexpr (sizeof(Unit) == 1) return set.encode1(units, count, out, room);
    if constexpr (sizeof(Unit) == 2) return set.encode2(units, count, out, room);
    if constexpr (sizeof(Unit) == 4) return set.encode4(units, count, out, room);
}

template <class Unit>
transcode::Decoded decode_with(const kernels::KernelSet& set, std::string_view text, Unit* out,
                               std::size_t room, std::uint32_t widest_allowed) {
    if constexpr (sizeof(Unit) == 1) return set.decode1(text, out, room, widest_allowed);
    if constexpr (sizeof(Unit) == 2) return set.decode2(text, out, room, widest_allowed);
    if constexpr (sizeof(Unit) == 4) return set.decode4(text, out, room, widest_allowed);
}

template <class Unit>
constexpr std::uint32_t widest_of_width = sizeof(Unit) == 1   ? 0xFF
                                          : sizeof(Unit) == 2 ? 0xFFFF
                                                              : 0x10FFFF;

// Room beyond the room a kernel is given, which must stay as it was: more than a block of any set.
constexpr std::size_t guard = 64;
constexpr unsigned char untouched = 0xA5;

template <class Element>
bool guard_untouched(const std::vector<Element>& buffer, std::size_t room) {
    return std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(room), buffer.end(),
                       [](Element e) { return e == static_cast<Element>(untouched); });
}

// --- the cases ----------------------------------------------------------------------------------

// Characters of a str of `width` bytes each, tried after every ASCII run of `ascii_before` and
// before every tail of `ascii_after`.
struct Case {
    const char* label;
    int width;
    std::u32string characters;
};

const Case cases[] = {
    {"ASCII only", 1, {}},
    {"U+0080, the first of two bytes", 1, {0x80}},
    {"U+00FF, the widest of one byte", 1, {0xFF}},
    {"Latin-1 side by side", 1, {0xE9, 0x80, 0xFF, 0xC4}},

    {"ASCII only", 2, {}},
    {"U+0100, its low byte zero", 2, {0x100}},
    {"U+07FF and U+0800, two and three bytes", 2, {0x7FF, 0x800}},
    {"U+7FFF and U+8000, where signed packing saturates", 2, {0x7FFF, 0x8000}},
    {"U+FF41, its low byte an ASCII letter", 2, {0xFF41}},
    {"U+FFFF, the widest of two bytes", 2, {0xFFFF}},
    {"U+D7FF and U+E000, beside the surrogates", 2, {0xD7FF, 0xE000}},
    {"lone high surrogate", 2, {0xD800}},
    {"lone low surrogate", 2, {0xDFFF}},
    {"a surrogate pair, two lone surrogates in a str", 2, {0xD83D, 0xDE00}},
    {"a surrogate after other characters", 2, {0x20AC, 0xE9, 0xDBFF}},

    {"ASCII only", 4, {}},
    {"U+0080 and U+8000", 4, {0x80, 0x8000}},
    {"U+FFFF and U+10000, three and four bytes", 4, {0xFFFF, 0x10000}},
    {"U+10041, its low half an ASCII letter", 4, {0x10041}},
    {"U+1F600 beside two-byte characters", 4, {0xE9, 0x1F600, 0x3B1}},
    {"U+10FFFF, the largest code point", 4, {0x10FFFF}},
    {"lone surrogate", 4, {0xDC00}},
};

// Runs ending on either side of the 16- and 32-character blocks; tails leaving a text that ends
// at the characters, one past them, or inside a block.
const std::size_t ascii_before[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65};
const std::size_t ascii_after[] = {0, 1, 20};

// ASCII of every value from 0 to 0x7F, so that a lost or added high bit shows.
std::u32string ascii_run(std::size_t length, std::size_t seed) {
    std::u32string run;
    for (std::size_t i = 0; i < length; ++i) {
        run.push_back(static_cast<char32_t>((seed + 37 * i) % 0x80));
    }
    return run;
}

std::string describe(const transcode::Encoded& e) {
    return "units " + std::to_string(e.units) + ", bytes " + std::to_string(e.bytes) +
           (e.surrogate ? ", at a surrogate" : "");
}

std::string describe(const transcode::Decoded& d, std::u32string_view units) {
    std::string text = "bytes " + std::to_string(d.bytes) + ", units " + std::to_string(d.units) +
                       ", widest " + std::to_string(d.widest) + ", stop " + name_of(d.stop) +
                       ", characters";
    for (const char32_t c : units) text += " " + std::to_string(c);
    return text;
}

// What one set gave for one text, compared with what the other sets gave.
using Transcript = std::vector<std::uint32_t>;

template <class Unit>
void encode_checks(const kernels::KernelSet& set, std::u32string_view text,
                   Transcript& transcript) {
    // Exactly the text, so that a read past its end shows.
    const std::vector<Unit> units(text.begin(), text.end());
    const auto first_surrogate =
        static_cast<std::size_t>(std::ranges::find_if(text, is_surrogate) - text.begin());
    const bool has_surrogate = first_surrogate < text.size();
    if constexpr (sizeof(Unit) > 1) {
        CHECK_EQ(transcode::has_surrogate(units.data(), units.size()), has_surrogate);
    }
    // The reference's bytes, and how many of them the first k characters take.
    const std::string expected = utf8_of(text.substr(0, first_surrogate));
    std::vector<std::size_t> bytes_before{0};
    for (std::size_t k = 0; k < first_surrogate; ++k) {
        bytes_before.push_back(bytes_before.back() + utf8_of(text.substr(k, 1)).size());
    }

    const std::size_t widest = transcode::max_utf8_length<Unit>;
    const std::size_t ample = text.size() * widest;
    std::vector<char> out(ample + guard);
    for (std::size_t room = 0; room <= ample; ++room) {
        std::ranges::fill(out, static_cast<char>(untouched));
        const transcode::Encoded result =
            encode_with(set, units.data(), units.size(), out.data(), room);
        const char* violation = nullptr;
        if (result.bytes > room || !guard_untouched(out, room)) {
            violation = "wrote beyond its room";
        } else if (result.units > first_surrogate || result.bytes != bytes_before[result.units] ||
                   !std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(result.bytes),
                               expected.begin())) {
            violation = "wrote other bytes than the reference's";
        } else if (result.surrogate != (has_surrogate && result.units == first_surrogate &&
                                        room - result.bytes >= widest)) {
            violation = "reported a surrogate wrongly";
        } else if (result.units < first_surrogate && room - result.bytes >= widest) {
            violation = "stopped although the next character fitted";
        }
        if (violation != nullptr) {
            CHECK_EQ(std::string(violation) + " in room " + std::to_string(room) + ": " +
                         describe(result),
                     "");
        }
        // Where room runs short, how far a set gets depends on its block size; with ample room
        // every set gets as far as the reference.
        if (room == ample) {
            CHECK_EQ(result.units, first_surrogate);
            CHECK_EQ(result.surrogate, has_surrogate);
            transcript.insert(transcript.end(),
                              {static_cast<std::uint32_t>(result.units),
                               static_cast<std::uint32_t>(result.bytes), result.surrogate});
        }
    }
}

template <class Unit>
void decode_checks(const kernels::KernelSet& set, std::string_view bytes, std::size_t characters,
                   std::uint32_t widest_allowed, bool every_room, Transcript& transcript) {
    const std::vector<char> exact(bytes.begin(), bytes.end());  // a read past its end shows
    const std::string_view text(exact.data(), exact.size());
    std::vector<Unit> out(characters + guard);
    for (std::size_t room = every_room ? 0 : characters; room <= characters; ++room) {
        std::ranges::fill(out, static_cast<Unit>(untouched));
        const transcode::Decoded result = decode_with(set, text, out.data(), room, widest_allowed);
        const ReferenceDecoded expected = reference_decode(text, room, widest_allowed);
        const std::u32string written(
            out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(result.units, room)));
        if (result.bytes != expected.bytes || result.units != expected.units.size() ||
            result.widest != expected.widest || result.stop != expected.stop ||
            written != expected.units) {
            const std::string label = "room " + std::to_string(room) + ", widest allowed " +
                                      std::to_string(widest_allowed) + ": ";
            const transcode::Decoded reference{expected.bytes, expected.units.size(),
                                               expected.widest, expected.stop};
            CHECK_EQ(label + describe(result, written),
                     label + describe(reference, expected.units));
        }
        CHECK(guard_untouched(out, room));
        transcript.insert(
            transcript.end(),
            {static_cast<std::uint32_t>(result.bytes), static_cast<std::uint32_t>(result.units),
             result.widest, static_cast<std::uint32_t>(result.stop)});
        transcript.insert(transcript.end(), written.begin(), written.end());
    }
}

// Every check of one text in one set, each width's decoding included.
template <class Unit>
Transcript checks_of(const kernels::KernelSet& set, std::u32string_view text) {
    Transcript transcript;
    encode_checks<Unit>(set, text, transcript);
    if (std::ranges::any_of(text, is_surrogate)) return transcript;
    const std::string bytes = utf8_of(text);
    // Every room, into a str of the case's width.
    decode_checks<Unit>(set, bytes, text.size(), widest_of_width<Unit>, true, transcript);
    // Into a str of each width, allowing characters up to each limit a caller sets.
    for (const std::uint32_t allowed : {0x7FU, 0xFFU, 0xFFFFU, 0x10FFFFU}) {
        if (allowed <= 0xFF) {
            decode_checks<std::uint8_t>(set, bytes, text.size(), allowed, false, transcript);
        }
        if (allowed <= 0xFFFF) {
            decode_checks<std::uint16_t>(set, bytes, text.size(), allowed, false, transcript);
        }
        decode_checks<std::uint32_t>(set, bytes, text.size(), allowed, false, transcript);
    }
    return transcript;
}

// Bytes that are not UTF-8, each placed like the characters of `cases`.
const std::string_view invalid_cases[] = {
    "\x80",              // a continuation byte without a lead byte
    "\xC3",              // a lead byte without its continuation
    "\xC0\xAF",          // an overlong form of '/'
    "\xE0\x80\xAF",      // an overlong three-byte form
    "\xED\xA0\x80",      // the surrogate U+D800, encoded
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF0\x9F\x98",      // a four-byte sequence cut short
    "\xFF",              // a byte that never occurs in UTF-8
    "\xC3\xA9\xA9",      // a valid character, then a continuation byte too many
};

Transcript invalid_checks(const kernels::KernelSet& set, std::string_view bytes) {
    // A room for every byte is room for every character.
    Transcript transcript;
    decode_checks<std::uint8_t>(set, bytes, bytes.size(), 0xFF, false, transcript);
    decode_checks<std::uint16_t>(set, bytes, bytes.size(), 0xFFFF, false, transcript);
    decode_checks<std::uint32_t>(set, bytes, bytes.size(), 0x10FFFF, false, transcript);
    return transcript;
}

std::string placement(std::size_t before, std::size_t after) {
    return "after " + std::to_string(before) + " ASCII, before " + std::to_string(after);
}

}  // namespace

int main() {
    const std::vector<NamedSet> sets = runnable_sets();
    std::printf("kernel sets:");
    for (const NamedSet& named : sets) std::printf(" [%s]", named.name);
    std::printf("\n");

    for (const Case& c : cases) {
        const check::Scope case_scope(std::string(c.label) + " (" + std::to_string(c.width) +
                                      " bytes a character)");
        for (const std::size_t before : ascii_before) {
            for (const std::size_t after : ascii_after) {
                const check::Scope placed(placement(before, after));
                const std::u32string text =
                    ascii_run(before, 0) + c.characters + ascii_run(after, 11);
                Transcript first;
                for (const NamedSet& named : sets) {
                    const check::Scope set_scope(named.name);
                    const Transcript transcript =
                        c.width == 1   ? checks_of<std::uint8_t>(named.set, text)
                        : c.width == 2 ? checks_of<std::uint16_t>(named.set, text)
                                       : checks_of<std::uint32_t>(named.set, text);
                    if (&named == &sets.front()) {
                        first = transcript;
                    } else {
                        CHECK(transcript == first);
                    }
                }
            }
        }
    }

    for (const std::string_view invalid : invalid_cases) {
        for (const std::size_t before : ascii_before) {
            for (const std::size_t after : ascii_after) {
                const check::Scope placed("invalid bytes " + placement(before, after));
                std::string bytes = utf8_of(ascii_run(before, 0));
                bytes += invalid;
                bytes += utf8_of(ascii_run(after, 11));
                Transcript first;
                for (const NamedSet& named : sets) {
                    const check::Scope set_scope(named.name);
                    const Transcript transcript = invalid_checks(named.set, bytes);
                    if (&named == &sets.front()) {
                        first = transcript;
                    } else {
                        CHECK(transcript == first);
                    }
                }
            }
        }
    }
    return check::finish();
}
