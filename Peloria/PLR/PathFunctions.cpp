/*
 * Joins, splits and normalises paths as plain text, and asks the file system only where the answer
 * depends on what lies there. After a failed write, FindWriteRefusal goes from the caller's error
 * code to the path itself, then its folder, the name's length and last the free space, and returns
 * the first reason found. The profile functions derive a companion path from an image's extension
 * and condense that file's metadata into a comparable string. Nothing here keeps state between
 * calls.
 */
#include "PathFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <vector>

#include "Platform/Platform.h"
#include "WinHandle.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    // An empty folder also gets the separator, so "" and "a" give "/a", an absolute path.
    return folder + "/" + name;
}

std::string JoinPath(const char* folder, const char* name) {
    return JoinPath(std::string(folder != nullptr ? folder : ""), std::string(name != nullptr ? name : ""));
}

std::string GetParentPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetParentPath(const char* path) {
    return GetParentPath(std::string(path != nullptr ? path : ""));
}

std::string GetFileName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetFileName(const char* path) {
    return GetFileName(std::string(path != nullptr ? path : ""));
}

void SplitExtension(const std::string& name, std::string& stem, std::string& extension) {
    // Folders are not considered, so pass a bare file name: "a.b/c" would split into "a" and
    // "b/c".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        stem = name;
        extension.clear();
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
}

bool IsFileExist(const std::string& path) {
    // A file that exists but may not be read counts as absent here.
    std::ifstream stream(path);
    return stream.is_open();
}

namespace {

// Below this a write of an image or a profile is taken to have failed for want of space: the
// library tells no more than that the write failed.
constexpr uint64_t kLowFreeBytes = 16u << 20;

std::optional<uint64_t> StatvfsFreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return std::nullopt;
    // The block count is widened before the multiplication so that the product is formed in 64
    // bits.
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// No value means that the code alone explains nothing and the caller has to look further; 0, the
// default writeErrno, ends there too.
std::optional<WriteRefusal> RefusalOfErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return WriteRefusal::NoPermission;
    case EROFS:
        return WriteRefusal::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return WriteRefusal::NoSpace;
    case EISDIR:
        return WriteRefusal::NotAFile;
    case ELOOP:
        return WriteRefusal::Link;
    case ENAMETOOLONG:
        return WriteRefusal::NameTooLong;
    default:
        return std::nullopt;
    }
}

// Whether a file can be made in the folder: an unnamed file that vanishes on close, so nothing is
// left behind; where the file system cannot make one, the access check stands in.
std::optional<WriteRefusal> FolderRefusal(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        return std::nullopt;
    }
    // Kept at once, since later calls may overwrite errno.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return WriteRefusal::FolderGone;
    // These three codes can mean that unnamed files are not supported, so they lead to the access
    // check. EISDIR has to be caught here, because RefusalOfErrno would turn it into NotAFile.
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
        return RefusalOfErrno(error);
    // Making an entry in a folder takes both write and search permission. AT_EACCESS tests the
    // effective user, as a real write would, instead of the real one.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return RefusalOfErrno(errno);
    return std::nullopt;
}

} // namespace

WriteRefusal FindWriteRefusal(const std::string& path, int writeErrno) {
    return FindWriteRefusal(path, writeErrno, StatvfsFreeBytes);
}

WriteRefusal FindWriteRefusal(const std::string& path, int writeErrno, FreeBytesProbe freeBytes) {
    if (const std::optional<WriteRefusal> told = RefusalOfErrno(writeErrno))
        return *told;
    const std::string parent = GetParentPath(path);
    // GetParentPath gives an empty text both for "/a" and for "a"; the leading slash tells them
    // apart, giving "/" for the first and "." for the second.
    const std::string folder = parent.empty() ? (path.rfind('/', 0) == 0 ? "/" : ".") : parent;
    struct stat status {};
    // lstat looks at a link itself, where stat would report its target and the Link answer could
    // not arise. A path with nothing at it is no refusal, as the file may be new; the folder is
    // then examined.
    if (lstat(path.c_str(), &status) == 0) {
        if (S_ISLNK(status.st_mode))
            return WriteRefusal::Link;
        if (!S_ISREG(status.st_mode))
            return WriteRefusal::NotAFile;
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
            if (const std::optional<WriteRefusal> refused = RefusalOfErrno(errno))
                return *refused;
        }
    } else if (errno == ENAMETOOLONG) {
        return WriteRefusal::NameTooLong;
    }
    if (const std::optional<WriteRefusal> refused = FolderRefusal(folder))
        return *refused;
    // pathconf gives -1 when there is no limit or it cannot be told, and the test is then skipped.
    // The length is compared in bytes, not characters.
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && GetFileName(path).size() > static_cast<size_t>(nameMax))
        return WriteRefusal::NameTooLong;
    if (freeBytes != nullptr) {
        // Free space comes last because it is only a presumption, while the earlier checks observe
        // a definite obstacle. An unknown amount is not taken as a shortage.
        if (const std::optional<uint64_t> free = freeBytes(folder); free && *free < kLowFreeBytes)
            return WriteRefusal::NoSpace;
    }
    return WriteRefusal::Unknown;
}

std::string AttachedProfilePath(const std::string& imagePath) {
    static const struct {
        const char* image;
        const char* profile;
    } kProfiles[] = {
        {"jpg", ".VQ3"},  {"jpeg", ".VQ3"}, {"orw", ".VQ2"},  {"tif", ".VQ4"},
        {"tiff", ".VQ4"}, {"heif", ".VQ5"}, {"heic", ".VQ5"},
    };
    const size_t dot = imagePath.rfind('.');
    // A "/" after the last dot means that the dot belongs to a folder, as in "/a.b/c", and the
    // file has no extension.
    if (dot == std::string::npos || imagePath.find('/', dot) != std::string::npos)
        return {};
    std::string extension = imagePath.substr(dot + 1);
    // Only ASCII letters are folded, independent of the locale, and only in the extension:
    // "/p/A.JPG" gives "/p/A.VQ3".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& kind : kProfiles)
        if (extension == kind.image)
            return imagePath.substr(0, dot) + kind.profile;
    return {};
}

std::string AttachedProfileStamp(const std::string& imagePath) {
    const std::string profile = AttachedProfilePath(imagePath);
    struct stat status {};
    if (profile.empty() || lstat(profile.c_str(), &status) != 0)
        return {};
    // The inode exposes a replacement by renaming, and the change time an edit whose modification
    // time was set back. The separators keep neighbouring numbers from running together. The empty
    // text stands for no profile, an unsupported image kind or a failed lstat.
    return std::to_string(status.st_mode) + ":" + std::to_string(status.st_size) + ":" +
           std::to_string(status.st_ino) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
           std::to_string(status.st_ctim.tv_nsec);
}

std::string GetDebugFolderPath(const std::string& applicationFolder, const char* defaultFolder) {
    const std::string fallback = defaultFolder != nullptr ? defaultFolder : "";
    std::string iniPath = JoinPath(applicationFolder, "PLR_SETTING.INI");
    std::optional<std::string> read =
        GetPrivateProfileText("DEBUG", "OVDBGPATH", fallback.c_str(), iniPath.c_str());
    std::string folder = read.value_or(std::string());
    bool fromFile = !folder.empty();
    // A quoted "/tmp/log" loses its first quote here and its last one below, then gains the slash,
    // giving /tmp/log/.
    if (!folder.empty() && folder.front() == '"')
        folder.erase(0, 1);
    else if (folder.empty())
        folder = fallback;
    if (fromFile && !folder.empty() && folder.back() == '"')
        folder.pop_back();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Works on the text alone, so links are not resolved: "/a/link/.." becomes "/a" wherever the link
// leads.
std::string StandardizePath(const std::string& path) {
    std::string expanded = path;
    // Only the caller's own home is expanded; a form such as "~name" stays an ordinary component.
    if (path == "~" || path.starts_with("~/"))
        expanded = Platform::HomeFolder() + path.substr(1);
    const bool absolute = expanded.starts_with('/');
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= expanded.size()) {
        size_t slash = expanded.find('/', start);
        if (slash == std::string::npos)
            slash = expanded.size();
        std::string part = expanded.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".")
            continue;
        // A ".." already kept cannot be cancelled by another. In "a/../../b" the first ".."
        // removes "a", the second has nothing to remove and is kept, and the result is "../b".
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute)
            continue; // nothing lies above "/"
        parts.push_back(std::move(part));
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    // A path that cancels itself out, such as "a/..", becomes "." so that it still names a folder;
    // only empty input gives empty output.
    return result.empty() && !path.empty() ? std::string(".") : result;
}

bool IsSameOrAncestorPath(const std::string& ancestor, const std::string& path) {
    if (ancestor.empty() || !path.starts_with(ancestor))
        return false;
    // The middle test serves an ancestor ending in "/", such as the root, where the next character
    // already belongs to a name. Both paths should be in standard form, since "/a/b/" does not
    // match "/a/b".
    return path.size() == ancestor.size() || ancestor.back() == '/' || path[ancestor.size()] == '/';
}
