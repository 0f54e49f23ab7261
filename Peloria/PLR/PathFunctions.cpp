#include "PathFunctions.h"

#include <fstream>
#include <optional>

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
