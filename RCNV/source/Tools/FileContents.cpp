#include "FileContents.h"

#include <filesystem>
#include <fstream>

FileContentsResult ReadFileContents(const std::string& path, std::size_t maxSize, std::string& contents) {
    contents.clear();
    // A folder opens like a file here but reads as empty; it is no file to read.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return FileContentsResult::OpenFailed;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return FileContentsResult::OpenFailed;
    // Read in pieces rather than trusting a size taken beforehand: the file may change meanwhile.
    char buffer[64 * 1024];
    while (file) {
        file.read(buffer, sizeof buffer);
        std::streamsize got = file.gcount();
        if (got <= 0)
            break;
        if (contents.size() + static_cast<std::size_t>(got) > maxSize) {
            contents.clear();
            return FileContentsResult::TooLarge;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    if (file.bad()) {
        contents.clear();
        return FileContentsResult::ReadFailed;
    }
    return FileContentsResult::Ok;
}
