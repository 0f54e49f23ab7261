// A file or folder that refuses writes while the object lives.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace testsupport {

// A file or folder that refuses writes, to root too: read-only, and immutable where the permission
// bits do not stop the caller. Everything is undone at the end.
class Unwritable {
public:
    explicit Unwritable(const std::filesystem::path& path)
        : m_path(path), m_perms(std::filesystem::status(path).permissions()) {
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        if (Writable() && SetImmutable(true))
            m_immutable = true;
    }
    ~Unwritable() {
        if (m_immutable)
            SetImmutable(false);
        std::filesystem::permissions(m_path, m_perms);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    // A file opens for writing; in a folder a file can be made.
    bool Writable() const {
        const bool folder = std::filesystem::is_directory(m_path);
        const std::filesystem::path probe = m_path / ".probe";
        const int fd = folder ? open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                              : open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        close(fd);
        if (folder)
            unlink(probe.c_str());
        return true;
    }

private:
    bool SetImmutable(bool on) const {
        const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }
    std::filesystem::path m_path;
    std::filesystem::perms m_perms;
    bool m_immutable = false;
};

} // namespace testsupport
