#include "TetherLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// The temporary folder is writable by everyone: a name there may be a link planted by another
// user, so nothing is followed and only what we own has its mode widened.
bool IsOurs(const struct stat& status) {
    return status.st_uid == geteuid();
}

// Opens the folder named relative to the parent (made when missing) as MakeLockFolder does.
int OpenFolderAt(int parent, const char* name, unsigned mode) {
    mkdirat(parent, name, mode);
    const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat status {};
    if (fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
        close(folder);
        return -1;
    }
    if (IsOurs(status))
        fchmod(folder, mode);
    return folder;
}

} // namespace

std::string AppendPathComponent(const std::string& path, const std::string& name) {
    if (!path.empty() && path.back() == '/')
        return path + name;
    return path + "/" + name;
}

int MakeLockFolder(const std::string& path, unsigned mode) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return OpenFolderAt(AT_FDCWD, path.c_str(), mode);
}

int AcquireTetherLock(const std::string& root) {
    const int topFolder = MakeLockFolder(AppendPathComponent(root, "ORVANTIS"), 0777);
    if (topFolder < 0)
        return -1;
    // Relative to the folder just checked, so a link swapped in meanwhile is not followed.
    const int lockFolder = OpenFolderAt(topFolder, "lock", 0777);
    close(topFolder);
    if (lockFolder < 0)
        return -1;
    // Not blocking: a planted pipe would otherwise hold the start-up until someone reads it.
    const int descriptor = openat(lockFolder, "OVTether.lock",
                                  O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    close(lockFolder);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return -1;
    }
    if (IsOurs(status))
        fchmod(descriptor, 0666);
    if (lockf(descriptor, F_TLOCK, 0) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

void ReleaseTetherLock(int descriptor) {
    if (descriptor >= 0)
        lockf(descriptor, F_ULOCK, 0);
}
