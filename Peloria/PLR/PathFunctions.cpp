#include "PathFunctions.h"

#include <fstream>
#include <optional>
#include <vector>

#include "Platform/Platform.h"
#include "WinHandle.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string JoinPath(const char* folder, const char* name) {
    return JoinPath(std::string(folder != nullptr ? folder : ""), std::string(name != nullptr ? name : ""));
}

std::string GetParentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetParentPath(const char* path) {
    return GetParentPath(std::string(path != nullptr ? path : ""));
}

std::string GetFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileName(const char* path) {
    return GetFileName(std::string(path != nullptr ? path : ""));
}

void SplitExtension(const std::string& name, std::string& stem, std::string& extension) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

bool IsFileExist(const std::string& path) {
    std::ifstream stream(path);
    return stream.is_open();
}

std::string AttachedProfilePath(const std::string& imagePath) {
    static const struct {
        const char* image;
        const char* profile;
    } kProfiles[] = {
        {"jpg", ".VQ3"},  {"jpeg", ".VQ3"}, {"orw", ".VQ2"},  {"tif", ".VQ4"},
        {"tiff", ".VQ4"}, {"heif", ".VQ5"}, {"heic", ".VQ5"},
    };
    const size_t dot = imagePath.rfind('.');
    if (dot == std::string::npos || imagePath.find('/', dot) != std::string::npos)
        return {};
    std::string extension = imagePath.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& kind : kProfiles)
        if (extension == kind.image)
            return imagePath.substr(0, dot) + kind.profile;
    return {};
}

std::string GetDebugFolderPath(const std::string& applicationFolder, const char* defaultFolder) {
    const std::string fallback = defaultFolder != nullptr ? defaultFolder : "";
    std::string iniPath = JoinPath(applicationFolder, "PLR_SETTING.INI");
    std::optional<std::string> read =
        GetPrivateProfileText("DEBUG", "OVDBGPATH", fallback.c_str(), iniPath.c_str());
    std::string folder = read.value_or(std::string());
    bool fromFile = !folder.empty();
    if (!folder.empty() && folder.front() == '"')
        folder.erase(0, 1);
    else if (folder.empty())
        folder = fallback;
    if (fromFile && !folder.empty() && folder.back() == '"')
        folder.pop_back();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string StandardizePath(const std::string& path) {
    std::string expanded = path;
    if (path == "~" || path.starts_with("~/"))
        expanded = Platform::HomeFolder() + path.substr(1);
    const bool absolute = expanded.starts_with('/');
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= expanded.size()) {
        size_t slash = expanded.find('/', start);
        if (slash == std::string::npos)
            slash = expanded.size();
        std::string part = expanded.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute)
            continue; // nothing lies above "/"
        parts.push_back(std::move(part));
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    return result.empty() && !path.empty() ? std::string(".") : result;
}

bool IsSameOrAncestorPath(const std::string& ancestor, const std::string& path) {
    if (ancestor.empty() || !path.starts_with(ancestor))
        return false;
    return path.size() == ancestor.size() || ancestor.back() == '/' || path[ancestor.size()] == '/';
}
