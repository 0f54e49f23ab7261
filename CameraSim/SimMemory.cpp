/*
 * Serves buffers from two sources chosen by size alone: malloc below 1 MiB, an anonymous private
 * mapping from there up. No header records the choice, so a release must pass the same byte count
 * as the allocation. The mat allocator meets this by keeping the count in the UMatData it creates
 * and handing it back on deallocation.
 */
#include "SimMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace camsim {

namespace {

// Below this, ordinary heap memory serves.
constexpr std::size_t kLargeBytes = std::size_t(1) << 20;
// The step value that asks the allocator to compute the step.
constexpr std::size_t kAutoStep = 0x7FFFFFFF;

// Mats whose memory comes from LargeAllocate.
class LargeMatAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                           cv::AccessFlag, cv::UMatUsageFlags) const override {
        std::size_t total = CV_ELEM_SIZE(type);
        // Works from the innermost dimension outwards: 100 rows of 200 CV_16UC3 elements give
        // step[1] = 6, step[0] = 1200 and a total of 120000 bytes.
        for (int i = dims - 1; i >= 0; --i) {
            if (step != nullptr) {
                if (data != nullptr && step[i] != kAutoStep)
                    total = step[i];
                else
                    step[i] = total;
            }
            total *= std::size_t(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = static_cast<uchar*>(data != nullptr ? data : LargeAllocate(total));
        u->size = total;
        // Marks memory the caller owns, so that deallocate deletes only the header.
        if (data != nullptr)
            u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override {
        if (u == nullptr)
            return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED))
            LargeFree(u->origdata, u->size);
        delete u;
    }
};

LargeMatAllocator& TheMatAllocator() {
    static LargeMatAllocator allocator;
    return allocator;
}

} // namespace

void* LargeAllocate(std::size_t bytes) {
    if (bytes < kLargeBytes) {
        // malloc(0) may return null, which would pass for exhaustion here.
        void* memory = std::malloc(bytes == 0 ? 1 : bytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        return memory;
    }
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint: without huge pages the memory works all the same.
    madvise(memory, bytes, MADV_HUGEPAGE);
    return memory;
}

void LargeFree(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr)
        return;
    // Must test the same limit as LargeAllocate, or memory reaches the wrong release function.
    if (bytes < kLargeBytes)
        std::free(memory);
    else
        munmap(memory, bytes);
}

cv::Mat LargeMat(cv::Size size, int type) {
    cv::Mat mat;
    // Set before create, which allocates through it.
    mat.allocator = &TheMatAllocator();
    mat.create(size, type);
    return mat;
}

} // namespace camsim
