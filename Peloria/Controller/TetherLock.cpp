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

// Keeps the opened entry when it is of the kind wanted, and gives it the mode when it is ours;
// otherwise closes it and answers -1.
int Adopt(int descriptor, mode_t kind, unsigned mode) {
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || (status.st_mode & S_IFMT) != kind) {
        close(descriptor);
        return -1;
    }
    if (IsOurs(status))
        fchmod(descriptor, mode);
    return descriptor;
}

// Opens the folder named relative to the parent (made when missing) as MakeLockFolder does.
int OpenFolderAt(int parent, const char* name, unsigned mode) {
    mkdirat(parent, name, mode);
    return Adopt(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), S_IFDIR, mode);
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
    const int descriptor =
        Adopt(openat(lockFolder, "OVTether.lock",
                     O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666),
              S_IFREG, 0666);
    close(lockFolder);
    if (descriptor < 0)
        return -1;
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
