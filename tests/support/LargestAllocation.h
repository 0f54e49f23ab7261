// The largest single allocation of the process since the last Reset, as AddressSanitizer's
// allocator sees it (libraries without instrumentation included). Other builds watch nothing.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own interface; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace testsupport {

class LargestAllocation {
public:
    // False where allocations are not watched.
    static bool Reset() {
#if defined(__SANITIZE_ADDRESS__)
        // Hooks cannot be taken off again: one for the whole process.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&Allocated, &Freed) != 0;
        Largest().store(0);
        return installed;
#else
        return false;
#endif
    }

    static size_t Bytes() {
        return Largest().load();
    }

private:
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> largest{0};
        return largest;
    }

    // The runtime takes both hooks or none.
    static void Freed(const volatile void*) {}

    static void Allocated(const volatile void*, size_t size) {
        std::atomic<size_t>& largest = Largest();
        size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
};

} // namespace testsupport
