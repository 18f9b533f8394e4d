// The kernels chosen for this processor, behind the entry points of transcode.hpp.
#include "python/str/transcode.hpp"

#include <algorithm>

#include "python/str/transcode_kernels.hpp"

namespace vesk::python::str::transcode {

#ifndef VESK_X86_KERNELS
// Builds for other architectures than x86-64 have only the scalar kernels.
const kernels::KernelSet* kernels::sse2_kernels() { return nullptr; }
// A null set makes chosen() fall back to the next narrower kernels.
const kernels::KernelSet* kernels::avx2_kernels() { return nullptr; }
#endif

namespace {

// The widest kernels this processor runs, chosen once.
const kernels::KernelSet& chosen() {
    // A function-local static, initialized once even when threads race here; it holds a copy of
    // the chosen set.
    static const kernels::KernelSet set = [] {
        // AVX2 is tried first, then SSE2, then the scalar kernels, which always exist.
        if (const kernels::KernelSet* avx2 = kernels::avx2_kernels()) return *avx2;
        if (const kernels::KernelSet* sse2 = kernels::sse2_kernels()) return *sse2;
        return kernels::scalar_kernels();
    }();
    return set;
}

}  // namespace

// Each width's entry point forwards to the kernel of that width in the chosen set.
template <>
Encoded encode(const std::uint8_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode1(units, count, out, room);
}
template <>
Encoded encode(const std::uint16_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode2(units, count, out, room);
}
template <>
Encoded encode(const std::uint32_t* units, std::size_t count, char* out, std::size_t room) {
    return chosen().encode4(units, count, out, room);
}

template <>
Decoded decode(std::string_view text, std::uint8_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode1(text, out, room, widest_allowed);
}
template <>
Decoded decode(std::string_view text, std::uint16_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode2(text, out, room, widest_allowed);
}
template <>
Decoded decode(std::string_view text, std::uint32_t* out, std::size_t room,
               std::uint32_t widest_allowed) {
    return chosen().decode4(text, out, room, widest_allowed);
}

template <class Unit>
bool has_surrogate(const Unit* units, std::size_t count) {
    // A plain scan, one character at a time, with no SIMD kernel.
    return std::any_of(units, units + count, [](Unit c) { return kernels::is_surrogate(c); });
}

// Explicit instantiations for the 2- and 4-byte widths only, matching the extern declarations of
// the header; the 1-byte width has none, since it cannot hold a surrogate.
template bool has_surrogate(const std::uint16_t*, std::size_t);
template bool has_surrogate(const std::uint32_t*, std::size_t);

}  // namespace vesk::python::str::transcode
