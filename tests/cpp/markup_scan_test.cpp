// The item scan of the feed check against a byte-by-byte reference, for each kernel the processor
// runs: brackets and special bytes at every place of every length around the block sizes, and
// texts long enough that the lane counters must be summed before they overflow.
#include "xml/markup_scan.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "check.hpp"

namespace {

using vesk::xml::MarkupScan;
namespace detail = vesk::xml::markup_scan_detail;

MarkupScan reference(std::string_view text) {
    MarkupScan scan;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        scan.angle_brackets += byte == '<' || byte == '>';
        scan.special = scan.special || byte == '&' || byte == 0xEF || byte < 0x20;
    }
    return scan;
}

struct Kernel {
    const char* name;
    MarkupScan (*scan)(std::string_view);
};

void check_text(const Kernel& kernel, std::string_view text) {
    const MarkupScan expected = reference(text);
    const MarkupScan actual = kernel.scan(text);
    CHECK_EQ(actual.angle_brackets, expected.angle_brackets);
    CHECK_EQ(actual.special, expected.special);
}

void test_every_place_of_every_length(const Kernel& kernel) {
    const check::Scope scope(kernel.name);
    // Bytes that count, that are special, and their neighbours that are neither.
    for (const char byte : {'<', '>', '&', '\xEF', '\x1F', '\x00', '\t', '=', '?', ' ', '%', '\x7F',
                            '\xBF', '\xF0', '\x20', '\x3D'}) {
        for (std::size_t length = 0; length <= 100; ++length) {
            for (std::size_t place = 0; place < length; ++place) {
                std::string text(length, 'a');
                text[place] = byte;
                check_text(kernel, text);
                // Beside it, brackets that the scan counts too.
                text[length - 1 - place] = '>';
                check_text(kernel, text);
            }
        }
    }
}

void test_long_texts(const Kernel& kernel) {
    const check::Scope scope(kernel.name);
    // More brackets than a byte counter holds, in texts cut anywhere in their last block.
    for (const std::size_t length : {255 * 32 - 1, 255 * 32, 255 * 32 + 17, 300 * 32 + 31}) {
        std::string text(length, '<');
        check_text(kernel, text);
        text.back() = '&';
        check_text(kernel, text);
        for (std::size_t at = 0; at < text.size(); at += 3) text[at] = 'x';
        check_text(kernel, text);
    }
}

}  // namespace

int main() {
    const Kernel baseline{"baseline", detail::scan_markup_baseline};
    test_every_place_of_every_length(baseline);
    test_long_texts(baseline);
    if (detail::avx2_available()) {
        const Kernel avx2{"avx2", detail::scan_markup_avx2};
        test_every_place_of_every_length(avx2);
        test_long_texts(avx2);
    } else {
        std::printf("this processor has no AVX2: its kernel is not run\n");
    }
    return check::finish();
}
