// Small helpers shared by the library's test files.
#pragma once

#include <cstdio>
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

// The text of a profile file's element, empty when it is missing or empty.
inline std::string ElementText(const std::string& profile, const std::string& name) {
    const std::string open = "<" + name + ">";
    const size_t start = profile.find(open);
    if (start == std::string::npos)
        return {};
    const size_t end = profile.find("</" + name + ">", start);
    return end == std::string::npos ? std::string()
                                    : profile.substr(start + open.size(), end - start - open.size());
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

inline std::vector<unsigned char> ReadBytes(const fs::path& file) {
    const std::string text = ReadText(file);
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline void WriteBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
    WriteText(file, std::string(bytes.begin(), bytes.end()));
}

struct Stamped {
    std::string seconds;
    std::string thread;
    std::string message;
};

// Splits "[yyyy/mm/dd hh:mm:s.sss] [thread] message"; false when the line has another form.
inline bool ParseStamped(const std::string& line, Stamped& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
    char seconds[8] = {}, thread[17] = {};
    if (sscanf(line.c_str(), "[%4d/%2d/%2d %2d:%2d:%7[0-9.]] [%16[0-9A-F]]%n", &year, &month, &day, &hour,
               &minute, seconds, thread, &consumed) != 7 ||
        consumed == 0 || static_cast<size_t>(consumed) >= line.size() ||
        line[static_cast<size_t>(consumed)] != ' ')
        return false;
    // Fixed positions hold the separators, so every date and time field had its full width.
    if (line.size() < 18 || line[5] != '/' || line[8] != '/' || line[11] != ' ' || line[14] != ':' ||
        line[17] != ':')
        return false;
    out.seconds = seconds;
    out.thread = thread;
    out.message = line.substr(static_cast<size_t>(consumed) + 1);
    std::string dot = out.seconds.substr(out.seconds.find('.') + 1);
    return out.thread.size() == 16 && dot.size() == 3 && month >= 1 && month <= 12 && year >= 1970;
}

// The messages of the time-stamped lines of a log file, in order.
inline std::vector<std::string> LogMessages(const fs::path& file) {
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(file)) {
        Stamped stamped;
        if (ParseStamped(line, stamped))
            messages.push_back(stamped.message);
    }
    return messages;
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
