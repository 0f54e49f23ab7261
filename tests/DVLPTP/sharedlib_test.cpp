// The deliverable itself: loaded with dlopen, its exports, its name and what it links.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "DVLPTP.h"

namespace sharedlib_test {

namespace {

// The build directory comes from the environment; without the variable the path starts at the
// current directory.
std::string LibraryPath() {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    return std::string(build != nullptr ? build : ".") + "/lib/libDVLPTP.so";
}

// Lines longer than 511 characters arrive in pieces and are joined again. If the command cannot be
// started the result is empty, which the callers' checks then report.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, p) != nullptr) {
            out += line;
        }
        pclose(p);
    }
    return out;
}

template <class F> F Symbol(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

TEST(DvlSharedLibrary, LoadsInitialisesAndExits) {
    // RTLD_NOW resolves the library's functions while loading, so a missing dependency fails here
    // and not at a later call.
    void* library = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // decltype takes only the function's type from the header; the address comes from dlsym, so
    // the test does not link against the library.
    auto lastError = Symbol<decltype(&DVL_GetLastError)>(library, "DVL_GetLastError");
    auto init = Symbol<decltype(&DVL_Init)>(library, "DVL_Init");
    auto exitLibrary = Symbol<decltype(&DVL_Exit)>(library, "DVL_Exit");
    auto enumDevice = Symbol<decltype(&DVL_EnumDevice)>(library, "DVL_EnumDevice");
    ASSERT_TRUE(lastError && init && exitLibrary && enumDevice);
    EXPECT_EQ(lastError(nullptr), 255u);
    // Two rounds show that the library can be initialised again after its exit.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(init(), 0u);
        DVL_USB_ENUM filter{};
        const void* handles[8];
        // Only the failure value is refused; a count of zero passes, so no camera needs to be
        // connected.
        EXPECT_NE(enumDevice(&filter, nullptr, handles, 8), 0xFFFFFFFFu);
        EXPECT_EQ(lastError(nullptr), 0u);
        exitLibrary();
    }
    dlclose(library);
}

TEST(DvlSharedLibrary, ExportsOnlyTheInterfaceAndLinksNoDeliverable) {
    const std::string symbols = Output("nm -D --defined-only " + LibraryPath());
    std::set<std::string> names;
    size_t at = 0;
    while (at < symbols.size()) {
        const size_t end = symbols.find('\n', at);
        const std::string line = symbols.substr(at, end - at);
        // For a last line without a newline, end is npos: substr stops at the end of the text and
        // this ends the loop.
        at = end == std::string::npos ? symbols.size() : end + 1;
        const size_t space = line.rfind(' ');
        if (!line.empty()) {
            // nm puts the name after the last space. With no space, npos + 1 wraps to 0 and the
            // whole line is taken.
            names.insert(line.substr(space + 1));
        }
    }
    // An exact count, so an export added or lost by accident fails here even if its name has the
    // right prefix.
    EXPECT_EQ(names.size(), 35u);
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("DVL_", 0), 0u) << name;
    }
    const std::string dynamic = Output("readelf -d " + LibraryPath());
    EXPECT_NE(dynamic.find("Library soname: [libDVLPTP.so.3]"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("RCNV"), std::string::npos);
    EXPECT_EQ(dynamic.find("Platform"), std::string::npos);
}

} // namespace sharedlib_test
