// One pass over the text of a whole item, the fast test of the feed check and of escaping.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesk::xml {

// What one pass over the text of a whole item tells: how many "<" and ">" it holds together, and
// whether it holds any byte that may begin a stray reference or a forbidden character ("&", a
// control byte, or the lead byte of U+FFFE and U+FFFF). An item whose count is just that of its
// own tags and that holds no such byte has no text that breaks the document or needs escaping
// ("]]>" holds a ">"), which settles nearly every item without looking at its texts one by one.
struct MarkupScan {
    std::size_t angle_brackets = 0;
    bool special = false;
};
MarkupScan scan_markup(std::string_view text);

namespace markup_scan_detail {

// The kernels scan_markup chooses from once per process: 16 bytes at a time (SSE2, every x86-64;
// byte by byte elsewhere), and 32 at a time where the processor has AVX2.
MarkupScan scan_markup_baseline(std::string_view text);
bool avx2_available();
MarkupScan scan_markup_avx2(std::string_view text);  // only where avx2_available()

// The masks of a text's last block (see markup_scan.cpp).
extern const char mask_table[64];

}  // namespace markup_scan_detail

}  // namespace vesk::xml
