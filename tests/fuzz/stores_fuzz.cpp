// The application's property-list stores over the input: the configuration, the window layout,
// the folder history and the remembered images, each loaded from the input as its file. The stores
// keep their files in a data home of the process's own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ActiveImageRecollection.h"
#include "FuzzSupport.h"
#include "PathHistory.h"
#include "PreferenceController.h"
#include "PropertyList.h"

namespace {

// Writes the input as the store's file; false when that fails.
bool Place(const std::string& path, const uint8_t* data, size_t size) {
    const std::filesystem::path file(path);
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const std::string name = file.lexically_relative(fuzzsupport::Folder()).string();
    return fuzzsupport::WriteFile(name, data, size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("XDG_DATA_HOME", (fuzzsupport::Folder() + "/data").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (fuzzsupport::Folder().empty()) {
        return 0;
    }
    if (Place(PreferenceController::ConfigFilePath(), data, size) &&
        Place(PreferenceController::LayoutFilePath(), data, size)) {
        PreferenceController preferences;
        preferences.loadConfig();
        preferences.loadLayout();
    }
    if (Place(PathHistory::FilePath(), data, size)) {
        PathHistory history(-1);
        history.Load();
        history.GetList();
    }
    if (Place(ActiveImageRecollection::FilePath(), data, size)) {
        ActiveImageRecollection recollection(10);
        recollection.Load();
        recollection.GetList();
    }
    ReadPlistDictionary(PathHistory::FilePath());
    // Damaged inputs are kept beside the stores under ever new names: none outlives its run.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(PathHistory::FilePath()).parent_path(), ignored);
    return 0;
}
