// Small helpers shared by the library's test files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rcnvtest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "peloria-rcnv-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Points the resources folder at `folder`; the previous value comes back on destruction.
struct ResourcesOverride {
    std::string previous;
    bool hadPrevious = false;
    explicit ResourcesOverride(const fs::path& folder) {
        if (const char* value = std::getenv("PELORIA_RESOURCES")) {
            previous = value;
            hadPrevious = true;
        }
        setenv("PELORIA_RESOURCES", folder.c_str(), 1);
    }
    ~ResourcesOverride() {
        if (hadPrevious)
            setenv("PELORIA_RESOURCES", previous.c_str(), 1);
        else
            unsetenv("PELORIA_RESOURCES");
    }
};

} // namespace rcnvtest
