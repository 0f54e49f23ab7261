/*
 * Passes both requests to Platform, stopping a null path before it gets there.
 */
#include "UtilForMac.h"

#include "Platform/Platform.h"

std::string UtilForMac::GetURL() {
    return Platform::ResourcesFolder();
}

bool UtilForMac::MoveTrash(const char* path) {
    if (path == nullptr)
        return false;
    return Platform::MoveToTrash(path);
}
