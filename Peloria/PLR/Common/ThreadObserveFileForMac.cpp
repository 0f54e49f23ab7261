/*
 * Replaces the registry's content in one synchronous run over a folder's direct entries, keeping
 * those to which updateAttributes gives a known image type.
 */
#include "ThreadObserveFileForMac.h"

#include <filesystem>
#include <system_error>

#include "FileController.h"
#include "Platform/Platform.h"

namespace {

// "~/Pictures" becomes the home folder plus "/Pictures"; "~name/x" names another user's home and
// stays as it is.
std::string ExpandTilde(const std::string& path) {
    if (path == "~" || path.starts_with("~/"))
        return Platform::HomeFolder() + path.substr(1);
    return path;
}

} // namespace

void ThreadObserveFileForMac::imageFileFind(FileController& registry, const char* folderPath) {
    // Cleared before the path is checked, so a null or unusable path leaves an empty registry.
    registry.ClearFileRegistry();
    if (folderPath == nullptr)
        return;
    const std::string folder = ExpandTilde(folderPath);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        // An entry whose kind cannot be read counts as a file here.
        if (it->is_directory(kindError))
            continue;
        const std::string name = it->path().filename().string();
        const std::string fileID = MakeFileID(folder, name);
        if (fileID.empty())
            continue;
        PLRFileInfo* info = new PLRFileInfo;
        info->m_fileID = fileID;
        info->m_folder = folder;
        info->m_fileName = name;
        info->updateAttributes();
        if (info->m_fileType != PLR_FILE_OTHER)
            registry.AddFileInfo(info);
        info->Release();
    }
}
