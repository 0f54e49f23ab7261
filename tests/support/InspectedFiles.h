// The conversion library started on the build tree's simulated camera and capability file, and
// file records inspected by it as the main controller makes them. For test folders that link the
// application core.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileController.h"
#include "Platform/Platform.h"
#include "RCNV.h"
#include "TempDir.h"

namespace testsupport {

// Starts the library on a resources folder of its own (links to the build tree's camera module
// and capability file, default settings); Stop ends it.
class LibraryOnBuiltResources {
public:
    void Start() {
        const std::filesystem::path built = Platform::ResourcesFolder();
        for (const char* name : {"CAMLFAPI.bundle", "ConversionCaps.XML"}) {
            ASSERT_TRUE(std::filesystem::exists(built / name)) << built / name;
            std::filesystem::create_symlink(built / name, resources / name);
        }
        std::ofstream(resources / "rcnv_settings.ini") << "[RCNV]\n";
        setenv("PELORIA_RESOURCES", resources.Path().c_str(), 1);
        RCNV_LibrarySettings settings;
        std::memset(&settings, 0, sizeof settings);
        std::strncpy(settings.strLogFolderPath, logs.Path().c_str(), sizeof settings.strLogFolderPath - 1);
        std::strncpy(settings.strSoftwareName, "Peloria", sizeof settings.strSoftwareName - 1);
        const RCNVResultCode result = RCNV_Init(&settings);
        ASSERT_TRUE(result == 0 || result == 0x1001) << std::hex << result;
        SortOrder = NAME_UP;
        FilterCondition = 0x408003;
    }
    void Stop() {
        RCNV_Exit();
        unsetenv("PELORIA_RESOURCES");
    }

    TempDir resources;
    TempDir logs;
};

// A new record (one reference, the caller's) of the file, inspected by the library.
inline PLRFileInfo* InspectFile(const std::string& folder, const std::string& name) {
    PLRFileInfo* info = new PLRFileInfo;
    info->m_fileID = MakeFileID(folder, name);
    info->m_folder = folder;
    info->m_fileName = name;
    info->updateAttributes();
    long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
    char orgName[1024] = {};
    _RCNV_OBJECT_INFO objectInfo{};
    const RCNVResultCode result = RCNV_Inspect(info->getFilePath().c_str(), &support, &attached, orgName,
                                               &angle, &fileError, &objectInfo, &reserved2, &reserved3);
    EXPECT_EQ(result, 0) << name;
    info->m_objectInfo = PLRObjectInfo(objectInfo);
    info->m_supportCode = support;
    info->m_attachedProfile = attached;
    info->updateAttributes();
    return info;
}

} // namespace testsupport
