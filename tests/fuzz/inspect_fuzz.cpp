// The conversion library's inspection of an image file and its formatted Exif, over the input as
// the image file; an input that is an XML document is instead the attached profile of a generated
// RAW file. The library runs on the build tree's simulated camera module, no camera opened.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "Platform/Platform.h"
#include "RCNV.h"
#include "RawGen.h"

namespace {

bool g_started = false;

void Inspect(const std::string& path) {
    long support = 0, attached = 0, angle = 0, fileError = 0, reserved2 = 0, reserved3 = 0;
    char sourceName[512] = {};
    _RCNV_OBJECT_INFO info{};
    RCNV_Inspect(path.c_str(), &support, &attached, sourceName, &angle, &fileError, &info, &reserved2,
                 &reserved3);
    fuzzsupport::Check(std::memchr(sourceName, 0, sizeof sourceName) != nullptr);
    _RCNV_EXIF_INFO exif{};
    RCNV_GetImageFileInfo(path.c_str(), &exif);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    namespace fs = std::filesystem;
    const std::string& folder = fuzzsupport::Folder();
    if (folder.empty()) {
        return 0;
    }
    const fs::path resources = fs::path(folder) / "resources";
    const fs::path built = Platform::ResourcesFolder();
    std::error_code error;
    fs::create_directories(resources, error);
    fs::create_directories(fs::path(folder) / "logs", error);
    for (const char* name : {"CAMLFAPI.bundle", "ConversionCaps.XML"}) {
        fs::create_symlink(built / name, resources / name, error);
    }
    std::ofstream(resources / "rcnv_settings.ini") << "[RCNV]\n";
    setenv("PELORIA_RESOURCES", resources.c_str(), 1);
    RCNV_LibrarySettings settings;
    std::memset(&settings, 0, sizeof settings);
    const std::string logs = folder + "/logs";
    std::strncpy(settings.strLogFolderPath, logs.c_str(), sizeof settings.strLogFolderPath - 1);
    std::strncpy(settings.strSoftwareName, "Peloria", sizeof settings.strSoftwareName - 1);
    g_started = RCNV_Init(&settings) == RCNV_OK;
    // The RAW file that profile inputs are attached to.
    const rawgen::Bytes orw = rawgen::GenerateOrw(rawgen::OrwRecipe{}).bytes;
    g_started = g_started && fuzzsupport::WriteFile("P.ORW", orw.data(), orw.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_started) {
        std::abort();
    }
    const bool profile = size >= 5 && std::memcmp(data, "<?xml", 5) == 0;
    const std::string name = profile ? "P.VQ2" : fuzzsupport::NameFor("F", data, size);
    if (!fuzzsupport::WriteFile(name, data, size)) {
        return 0;
    }
    Inspect(fuzzsupport::Folder() + "/" + (profile ? "P.ORW" : name));
    return 0;
}
