// The seeds of a fuzz target, replayed in the ordinary test build: every file under the folders
// named on the command line (or each file named) goes to the target once, in path order, as libFuzzer
// replays a corpus, and the time it took is printed.
// A folder without any file is a failure: the replay would test nothing.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// This compiler's sanitizer runtime takes a loaded library's thread-local block that the allocator
// happens to place 16 bytes into a page for a block of an old C library, reads its bounds from the
// bytes before it, and the leak check at exit then crashes on them. Such blocks are heap blocks
// that the leak check reaches from the thread's own storage anyway.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        if (std::filesystem::is_regular_file(argv[i], error)) {
            files.push_back(argv[i]);
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i], error)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        if (files.empty()) {
            std::fprintf(stderr, "no seed under %s\n", argv[i]);
            status = 1;
        }
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()};
            std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), bytes.size());
            const auto start = std::chrono::steady_clock::now();
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            const auto took = std::chrono::steady_clock::now() - start;
            // As libFuzzer reports a replayed input.
            std::fprintf(
                stderr, "Executed %s in %lld ms\n", file.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        }
    }
    return status;
}
