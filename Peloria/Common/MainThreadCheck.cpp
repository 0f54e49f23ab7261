/*
 * Reports calls made off the main thread to stderr with a stack trace, then to an optional
 * callback.
 */
#include "MainThreadCheck.h"

#include <atomic>
#include <cstdio>
#include <execinfo.h>
#include <unistd.h>

#include "Platform/Platform.h"

// Present when the sanitizer runtime is linked: it prints a symbolised stack.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

std::atomic<OffMainThreadReport> gReport{nullptr};

} // namespace

void WriteCallerStack() {
    // A weak symbol that was not linked has a null address.
    if (__sanitizer_print_stack_trace != nullptr) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

void RequireMainThread(const char* where) {
    if (Platform::IsMainThread())
        return;
    std::fprintf(stderr, "%s called off the main thread\n", where);
    WriteCallerStack();
    // Loaded once into a local, so a concurrent SetOffMainThreadReport(nullptr) cannot clear it
    // between the test and the call.
    if (OffMainThreadReport report = gReport.load())
        report(where);
}

void SetOffMainThreadReport(OffMainThreadReport report) {
    gReport.store(report);
}
