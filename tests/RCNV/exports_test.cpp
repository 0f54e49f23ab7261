/*
 * Runs nm over the built shared library and checks its dynamic symbols in both directions: each
 * exported name must pass Allowed, and each name in a fixed list must be present. The build folder
 * comes from an environment variable, so the test stops at once without it. A new export needs a
 * matching rule in Allowed, or the first loop reports it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace exports_test {

namespace fs = std::filesystem;

namespace {

// The names that `nm -D --defined-only` lists for the library.
std::set<std::string> DefinedDynamicSymbols(const fs::path& library) {
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + library.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char buffer[1024];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream line(buffer);
        std::string field, name;
        // Keeps the last word of the line: "0000 T RCNV_Exit" leaves RCNV_Exit, whatever columns
        // stand before it.
        while (line >> field)
            name = field;
        // Drops a symbol version, so name@@V1 counts as name.
        if (size_t at = name.find('@'); at != std::string::npos)
            name.resize(at);
        if (!name.empty())
            names.insert(name);
    }
    // A failed nm run is reported here, not mistaken for a library without symbols.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

bool StartsWith(const std::string& text, const char* prefix) {
    // With a start position of 0, rfind can match only at the beginning.
    return text.rfind(prefix, 0) == 0;
}

bool Allowed(const std::string& name) {
    return StartsWith(name, "RCNV_") || StartsWith(name, "DEBUG_") || name == "kDebugLogMacFolderName" ||
           name == "IsHeifFormat" || StartsWith(name, "GetHeif") || name == "SetHeifAngle" ||
           StartsWith(name, "elib") || StartsWith(name, "SR_elib") || name == "_elibAnalysOrwHeader";
}

} // namespace

TEST(Exports, TheLibraryExportsOnlyItsInterface) {
    const char* build = std::getenv("PELORIA_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run through CTest, which names the build folder";
    fs::path library = fs::path(build) / "lib" / "libRCNV.so";
    ASSERT_TRUE(fs::exists(library)) << library;

    std::set<std::string> names = DefinedDynamicSymbols(library);
    for (const std::string& name : names)
        EXPECT_TRUE(Allowed(name)) << "exported by mistake: " << name;
    for (const char* required :
         {"DEBUG_StartLog", "DEBUG_EndLog", "DEBUG_CheckLog", "DEBUG_LOG", "DEBUG_LOG_API_TIMESTAMP",
          "DEBUG_LOG_WRITE_DATA", "DEBUG_SaveBinary", "kDebugLogMacFolderName", "IsHeifFormat",
          "GetHeifExifOffsetSize", "GetHeifXmpOffsetSize", "GetHeifImageInfo", "SetHeifAngle",
          "GetHeifIntensionsJepegOffsetSize"})
        EXPECT_EQ(names.count(required), 1u) << "not exported: " << required;
}

} // namespace exports_test
