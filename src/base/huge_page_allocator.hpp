// An allocator for large tables read and written at random places (the feed check's ids): blocks
// of 2 MiB and more are aligned to 2 MiB and offered to the kernel as huge pages, so that a table
// of a million entries costs a few page faults and TLB entries instead of thousands. Smaller
// blocks come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vesk::base {

template <class T>
struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t huge_page = std::size_t{2} << 20;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T) - huge_page) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < huge_page) {
            if (void* block = std::malloc(bytes)) return static_cast<T*>(block);
            throw std::bad_alloc();
        }
        const std::size_t rounded = (bytes + huge_page - 1) / huge_page * huge_page;
        void* block = std::aligned_alloc(huge_page, rounded);
        if (block == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // Only advice: a kernel without transparent huge pages gives ordinary ones.
        (void)madvise(block, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace vesk::base
