#include "python/str/str_utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "python/str/transcode.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vesk::python::str {

namespace {

// Characters are handled 16 at a time while they are ASCII, which is nearly all of a fare list.
constexpr std::size_t block = 16;

// --- str to UTF-8 ----------------------------------------------------------------------------

// Encodes `length` characters into `storage`; false (storage unspecified) at a surrogate.
template <class Unit>
bool encode(const Unit* units, std::size_t length, std::string& storage) {
    bool encoded = true;
    // Sized for the worst case rather than counted first: the pages of the unused tail are never
    // written, so they cost address space but no memory, and the text is read once.
    storage.resize_and_overwrite(
        length * transcode::max_utf8_length<Unit>, [&](char* out, std::size_t room) {
            const transcode::Encoded result = transcode::encode(units, length, out, room);
            encoded = !result.surrogate;
            return result.bytes;
        });
    return encoded;
}

// --- UTF-8 to str ----------------------------------------------------------------------------

// What sizes the str for a UTF-8 text: its greatest byte fixes the widest character (a lead byte
// from C4 on starts a character above U+00FF, one from F0 on a character above U+FFFF), and each
// continuation byte (80 to BF) is a byte that starts no character.
struct Utf8Shape {
    unsigned char greatest_byte = 0;
    std::size_t continuation_bytes = 0;
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

Utf8Shape shape_of(std::string_view text) {
    Utf8Shape shape;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i below_lead = _mm_set1_epi8(static_cast<char>(0xC0));
    __m128i greatest = _mm_setzero_si128();
    while (text.size() - i >= block) {
        // Per-byte counters, summed before any of them can pass 255.
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 255 && text.size() - i >= block; ++round, i += block) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            greatest = _mm_max_epu8(greatest, bytes);
            // As signed bytes, 80..BF are exactly those below C0 (-64): each match counts -1.
            counts = _mm_sub_epi8(counts, _mm_cmplt_epi8(bytes, below_lead));
        }
        const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        shape.continuation_bytes += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                                    static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
    alignas(16) unsigned char lanes[block];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), greatest);
    for (const unsigned char lane : lanes) {
        if (lane > shape.greatest_byte) shape.greatest_byte = lane;
    }
#endif
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte > shape.greatest_byte) shape.greatest_byte = byte;
        if (is_continuation(byte)) ++shape.continuation_bytes;
    }
    return shape;
}

// Whether every byte of `text` is ASCII: one pass that only ORs the bytes together, cheaper than
// shape_of for the results that are all ASCII, as most items are.
bool is_ascii(std::string_view text) {
    std::size_t i = 0;
#ifdef __SSE2__
    constexpr std::size_t step = 4 * block;
    for (; text.size() - i >= step; i += step) {
        const auto load = [&](std::size_t at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + at));
        };
        const __m128i any = _mm_or_si128(_mm_or_si128(load(0), load(block)),
                                         _mm_or_si128(load(2 * block), load(3 * block)));
        if (_mm_movemask_epi8(any) != 0) return false;
    }
#endif
    unsigned char any = 0;
    for (; i < text.size(); ++i) any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

Py_UCS4 widest_character(const Utf8Shape& shape) {
    if (shape.greatest_byte < 0x80) return 0x7F;
    if (shape.greatest_byte < 0xC4) return 0xFF;
    if (shape.greatest_byte < 0xF0) return 0xFFFF;
    return 0x10FFFF;
}

// Decodes `text` into exactly `length` characters at `out`; false when the text is not valid
// UTF-8 or holds a character wider than Unit.
template <class Unit>
bool decode(std::string_view text, Unit* out, std::size_t length) {
    constexpr std::uint32_t widest = sizeof(Unit) == 1   ? 0xFF
                                     : sizeof(Unit) == 2 ? 0xFFFF
                                                         : 0x10FFFF;
    const transcode::Decoded result = transcode::decode(text, out, length, widest);
    return result.stop == transcode::Decoded::Stop::End && result.units == length;
}

}  // namespace

bool utf8_of_str(PyObject* str, std::string& storage, std::string_view& text) {
    if (PyUnicode_READY(str) < 0) return false;
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(str));
    const void* data = PyUnicode_DATA(str);
    bool encoded = true;
    switch (PyUnicode_KIND(str)) {
        case PyUnicode_1BYTE_KIND:
            if (PyUnicode_IS_ASCII(str)) {
                text = std::string_view(static_cast<const char*>(data), length);
                return true;
            }
            encoded = encode(static_cast<const Py_UCS1*>(data), length, storage);
            break;
        case PyUnicode_2BYTE_KIND:
            encoded = encode(static_cast<const Py_UCS2*>(data), length, storage);
            break;
        default: encoded = encode(static_cast<const Py_UCS4*>(data), length, storage); break;
    }
    if (!encoded) {
        // A lone surrogate: Python's own encoder raises the error callers expect.
        storage.clear();
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(str, &size);
        if (utf8 == nullptr) return false;
        text = std::string_view(utf8, static_cast<std::size_t>(size));
        return true;
    }
    text = storage;
    return true;
}

PyObject* str_from_utf8(std::string_view text) {
    if (is_ascii(text)) {
        PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 0x7F);
        if (str != nullptr) std::memcpy(PyUnicode_DATA(str), text.data(), text.size());
        return str;
    }
    const Utf8Shape shape = shape_of(text);
    const std::size_t length = text.size() - shape.continuation_bytes;
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(length), widest_character(shape));
    if (str == nullptr) return nullptr;
    bool decoded = true;
    void* data = PyUnicode_DATA(str);
    if (PyUnicode_IS_ASCII(str)) {
        std::memcpy(data, text.data(), text.size());
    } else if (PyUnicode_KIND(str) == PyUnicode_1BYTE_KIND) {
        decoded = decode(text, static_cast<std::uint8_t*>(data), length);
    } else if (PyUnicode_KIND(str) == PyUnicode_2BYTE_KIND) {
        decoded = decode(text, static_cast<std::uint16_t*>(data), length);
    } else {
        decoded = decode(text, static_cast<std::uint32_t*>(data), length);
    }
    if (decoded) return str;
    // Not valid UTF-8: Python's own decoder raises the error.
    Py_DECREF(str);
    return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
}

}  // namespace vesk::python::str
