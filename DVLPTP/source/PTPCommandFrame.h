// One PTP transaction as the session hands it to the device layer: the fixed members, then the data
// area inline, as many bytes as the capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace dvlptp {

// Frame directions (the exported DVL_PTP_DATA_DIR codes differ).
constexpr uint32_t kFrameDirToCamera = 0;
constexpr uint32_t kFrameDirFromCamera = 1;
constexpr uint32_t kFrameDirNone = 2;

constexpr uint32_t kMaxFrameParams = 5;

struct PTPCommandFrame {
    uint32_t dwOperationCode;           // the low 16 bits are sent
    uint32_t dwResponseCode;            // the camera's code, or a negative transport code
    uint32_t dwNumCommandParams;        // 0 to 5
    uint32_t dwNumResponseParams;       // in: wanted; out: stored
    uint32_t dwParams[kMaxFrameParams]; // command parameters in, response parameters out
    uint32_t dwDirection;
    uint32_t dwDataLength; // in: bytes to send or capacity; out: bytes received

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

static_assert(offsetof(PTPCommandFrame, dwOperationCode) == 0);
static_assert(offsetof(PTPCommandFrame, dwResponseCode) == 4);
static_assert(offsetof(PTPCommandFrame, dwNumCommandParams) == 8);
static_assert(offsetof(PTPCommandFrame, dwNumResponseParams) == 12);
static_assert(offsetof(PTPCommandFrame, dwParams) == 16);
static_assert(offsetof(PTPCommandFrame, dwDirection) == 36);
static_assert(offsetof(PTPCommandFrame, dwDataLength) == 40);
static_assert(sizeof(PTPCommandFrame) == 44);

// Large data areas are mapped, not taken from the heap: their pages are committed only as the
// received data reaches them, so a large capacity (the client's buffer) costs only what arrives.
constexpr size_t kMappedFrameThreshold = size_t(1) << 20;

struct FrameDeleter {
    size_t mapped = 0; // bytes mapped; 0 for the heap
    void operator()(PTPCommandFrame* f) const {
        if (mapped != 0) {
            munmap(f, mapped);
        } else {
            std::free(f);
        }
    }
};
using FramePtr = std::unique_ptr<PTPCommandFrame, FrameDeleter>;

// A zero-filled frame with room for capacity data bytes; null when the allocation fails.
inline FramePtr AllocateFrame(uint32_t capacity) {
    const size_t bytes = sizeof(PTPCommandFrame) + size_t(capacity);
    if (bytes >= kMappedFrameThreshold) {
        void* area =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) {
            return FramePtr(nullptr, FrameDeleter{});
        }
        return FramePtr(static_cast<PTPCommandFrame*>(area), FrameDeleter{bytes});
    }
    return FramePtr(static_cast<PTPCommandFrame*>(std::calloc(1, bytes)), FrameDeleter{});
}

// Commits the pages of a part of a frame's data area about to be received into, in one step
// rather than a fault per page; nothing happens where the system cannot do it.
inline void PrepareFrameArea(uint8_t* area, size_t length) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(area) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(area) + length;
    if (length >= page)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)area;
    (void)length;
#endif
}

} // namespace dvlptp
