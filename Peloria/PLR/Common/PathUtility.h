// The platform's folders and the version text, as owned strings without a trailing "/".
#pragma once

#include <string>

class PathUtility {
public:
    // The user's desktop folder.
    static std::string getDesktopPath();
    // The product's per-user support folder (not created here).
    static std::string getAppSupportPath();
    // "<product> Ver<version>.<build>".
    static std::string getAppVerString();
    // The version text of the given parts.
    static std::string formatAppVerString(const std::string& name, const std::string& version,
                                          const std::string& build);
};

std::string GetDesktopPath();
std::string GetAppSupportPath();
std::string GetAppVerString();
// The folder of the running executable (never the current directory).
std::string GetAppFolderPath();
