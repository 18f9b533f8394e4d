// The transcoding kernels with one character a block: the baseline of processors for which no SIMD
// kernels are written, built everywhere so that the tests run them on every machine.
#include "python/str/transcode_kernels.hpp"

namespace vesk::python::str::transcode::kernels {

namespace {

struct ScalarBlocks {
    static constexpr std::size_t size = 1;

    template <class Unit>
    static std::size_t put_ascii(const Unit* units, char* out) {
        *out = static_cast<char>(*units);
        return *units < 0x80 ? 1 : 0;
    }

    template <class Unit>
    static std::size_t put_ascii(const char* text, Unit* out) {
        const auto byte = static_cast<unsigned char>(*text);
        *out = byte;
        return byte < 0x80 ? 1 : 0;
    }
};
}  // namespace

const KernelSet& scalar_kernels() {
    static constexpr KernelSet set = kernel_set<ScalarBlocks>();
    return set;
}

}  // namespace vesk::python::str::transcode::kernels
