/*
 * Composes folder paths and the version text from what the platform layer and the build's macros
 * supply. The folder functions share one helper that trims trailing slashes, so a "/" and a name
 * can be appended to their results. The free functions forward to the class, except the
 * executable's folder, which is resolved here through the /proc link.
 */
#include "PathUtility.h"

#include <filesystem>
#include <system_error>

#include "Platform/Platform.h"

namespace {

// Vendor folder between the user's data folder and the product folder.
constexpr const char* kVendorFolder = "org.peloria";
constexpr const char* kProductFolder = "PELORIA";

// A lone "/" survives because the loop stops at one character: "/home/u//" becomes "/home/u", "/"
// stays "/", and an empty path stays empty.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string PathUtility::getDesktopPath() {
    return WithoutTrailingSlash(Platform::DesktopFolder());
}

std::string PathUtility::getAppSupportPath() {
    return WithoutTrailingSlash(Platform::DataHome()) + "/" + kVendorFolder + "/" + kProductFolder;
}

std::string PathUtility::getAppVerString() {
    return formatAppVerString(PELORIA_PRODUCT_NAME, PELORIA_SHORT_VERSION, PELORIA_BUILD_NUMBER);
}

std::string PathUtility::formatAppVerString(const std::string& name, const std::string& version,
                                            const std::string& build) {
    return name + " Ver" + version + "." + build;
}

std::string GetDesktopPath() {
    return PathUtility::getDesktopPath();
}

std::string GetAppSupportPath() {
    return PathUtility::getAppSupportPath();
}

std::string GetAppVerString() {
    return PathUtility::getAppVerString();
}

std::string GetAppFolderPath() {
    std::error_code ec;
    // The error_code overload reports a failed read without throwing; the caller then gets an
    // empty string.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return WithoutTrailingSlash(exe.parent_path().string());
}
