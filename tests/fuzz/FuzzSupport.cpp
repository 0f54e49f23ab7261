/*
 * Provides a scratch folder, content-based file naming and an overrun check. The folder is created
 * on the first call to Folder and its path kept until exit, so later writes share it; an empty
 * path means creation failed, and WriteFile then refuses. Fenced fills its whole buffer with the
 * guard value, and Intact rereads the bytes past the requested size.
 */
#include "FuzzSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fuzzsupport {

namespace {

struct ProcessFolder {
    std::string path;
    ProcessFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "peloria-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string.
        if (mkdtemp(pattern.data()) != nullptr) {
            path = pattern;
        }
    }
    ~ProcessFolder() {
        std::error_code ignored;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ignored);
        }
    }
};

} // namespace

const std::string& Folder() {
    static const ProcessFolder folder;
    return folder.path;
}

bool WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    if (Folder().empty()) {
        return false;
    }
    std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

std::string NameFor(const std::string& stem, const uint8_t* data, size_t size) {
    auto starts = [&](size_t at, const char* text) {
        const size_t length = std::strlen(text);
        // The length test comes first, so a short input never reaches memcmp.
        return size >= at + length && std::memcmp(data + at, text, length) == 0;
    };
    if (starts(0, "ORVANTISCCD-RA")) {
        return stem + ".ORW";
    }
    if (starts(0, "II") || starts(0, "MM")) {
        return stem + ".TIF";
    }
    if (starts(4, "ftyp")) {
        return stem + ".HEIC";
    }
    return stem + ".JPG";
}

Fenced::Fenced(size_t size) : size_(size), bytes_(size + kGuard, kGuardByte) {}

bool Fenced::Intact() const {
    for (size_t i = size_; i < bytes_.size(); ++i) {
        if (bytes_[i] != kGuardByte) {
            return false;
        }
    }
    return true;
}

} // namespace fuzzsupport
