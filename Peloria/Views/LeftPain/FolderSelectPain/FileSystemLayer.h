// What the folder tree asks of the file system, behind one interface that tests replace.
#pragma once

#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileSystemLayer {
public:
    virtual ~FileSystemLayer() = default;
    // The names in the folder, one level, in listing order; nothing when it cannot be listed.
    virtual std::optional<std::vector<std::string>> listNames(const std::string& folder) = 0;
    // An existing folder, symbolic links followed.
    virtual bool isDirectory(const std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    // The process may read the folder's entries.
    virtual bool isReadable(const std::string& path) = 0;
    // False for a folder on a network file system or on one of the kernel's own (processes,
    // devices), and when the lookup fails.
    virtual bool isLocal(const std::string& path) = 0;
    virtual bool isHidden(const std::string& path) = 0;
    // A folder that the desktop shows as one document; none on Linux.
    virtual bool isPackage(const std::string& path) = 0;
    // The name the desktop shows for the path; the last component when it has none.
    virtual std::string displayName(const std::string& path) = 0;
    // The desktop's folder icon at 16 x 16; made on the main thread only.
    virtual QImage icon(const std::string& path) = 0;
};

// The local file system: std::filesystem listings and GIO's file and file-system attributes.
class LinuxFileSystemLayer : public FileSystemLayer {
public:
    std::optional<std::vector<std::string>> listNames(const std::string& folder) override;
    bool isDirectory(const std::string& path) override;
    bool exists(const std::string& path) override;
    bool isReadable(const std::string& path) override;
    bool isLocal(const std::string& path) override;
    bool isHidden(const std::string& path) override;
    bool isPackage(const std::string& path) override;
    std::string displayName(const std::string& path) override;
    QImage icon(const std::string& path) override;
};
