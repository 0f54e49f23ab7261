#include "SafeFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes, flushes to the disk and closes; the descriptor is closed in every case.
bool WriteFlushClose(int fd, const void* data, std::size_t size) {
    bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    return ok;
}

// The permission bits a new file gets from the process's file-creation mask.
mode_t NewFileMode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
            }
            break;
        }
    }
    return 0666 & ~mask;
}

// Opens for writing without truncating or writing anything: the test the user's permissions,
// ACLs and a read-only mount all answer.
bool MayOpenForWriting(const char* path) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

FileWriteResult CreateFileExclusive(const std::string& path, const void* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? FileWriteResult::Exists : FileWriteResult::OpenFailed;
    if (!WriteFlushClose(fd, data, size)) {
        unlink(path.c_str());
        return FileWriteResult::WriteFailed;
    }
    SyncFolder(fs::path(path).parent_path());
    return FileWriteResult::Ok;
}

FileWriteResult ReplaceFileAtomically(const std::string& path, const void* data, std::size_t size,
                                      const std::function<bool()>& beforeRename) {
    fs::path target(path);
    struct stat original {};
    bool exists = false;
    if (lstat(path.c_str(), &original) == 0) {
        if (S_ISLNK(original.st_mode)) {
            std::error_code error;
            target = fs::canonical(target, error);
            if (error)
                return FileWriteResult::NotAFile;
            if (stat(target.c_str(), &original) != 0)
                return FileWriteResult::NotAFile;
        }
        if (!S_ISREG(original.st_mode))
            return FileWriteResult::NotAFile;
        exists = true;
    } else if (errno != ENOENT) {
        return FileWriteResult::OpenFailed;
    }

    // The user's protection holds: a file that may not be written in place is not replaced either.
    if (exists && !MayOpenForWriting(target.c_str()))
        return FileWriteResult::OpenFailed;

    const fs::path folder = target.parent_path();
    // A short hidden name, so that even a file name at the length limit leaves room for it.
    std::string pattern = (folder / ".rcnvtmp.XXXXXX").string();
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return FileWriteResult::OpenFailed;
    const mode_t mode = exists ? (original.st_mode & 07777) : NewFileMode();
    bool ok = fchmod(fd, mode) == 0;
    ok = WriteFlushClose(fd, data, size) && ok;
    ok = ok && (!beforeRename || beforeRename());
    if (!ok || rename(pattern.c_str(), target.c_str()) != 0) {
        unlink(pattern.c_str());
        return FileWriteResult::WriteFailed;
    }
    SyncFolder(folder);
    return FileWriteResult::Ok;
}

FileWriteResult CheckReplaceable(const std::string& path, mode_t& mode) {
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return FileWriteResult::OpenFailed;
        mode = NewFileMode();
        return FileWriteResult::Ok;
    }
    if (!S_ISREG(existing.st_mode))
        return FileWriteResult::NotAFile;
    if (!MayOpenForWriting(path.c_str()))
        return FileWriteResult::OpenFailed;
    mode = existing.st_mode & 07777;
    return FileWriteResult::Ok;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails when the destination exists.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    if (unlink(from.c_str()) != 0) {
        const int error = errno;
        unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}
