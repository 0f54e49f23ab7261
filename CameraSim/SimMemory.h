// Memory for the large buffers of a development. Touching a fresh buffer of tens of megabytes page
// by page costs more than developing into it, so these buffers are asked for in huge pages where
// the system offers them.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

namespace camsim {

// A picture buffer in such memory; it behaves as any other cv::Mat.
cv::Mat LargeMat(cv::Size size, int type);

// Raw memory of that kind, and its release.
void* LargeAllocate(std::size_t bytes);
void LargeFree(void* memory, std::size_t bytes) noexcept;

// A standard allocator over that memory whose default construction leaves bytes uninitialised,
// for output files that are written whole right after they are sized.
template <typename T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(LargeAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { LargeFree(p, n * sizeof(T)); }
    template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

// The bytes of a delivered file.
using LargeBytes = std::vector<unsigned char, LargeAllocator<unsigned char>>;

} // namespace camsim
