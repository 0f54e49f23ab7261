// GIO first: its headers use a name that Qt's headers define as a keyword.
#include <gio/gio.h>
#include <unistd.h>

#include "FileSystemLayer.h"

#include <QFileIconProvider>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "PathFunctions.h"

namespace fs = std::filesystem;

namespace {

// Lets unique_ptr release GLib objects by dropping one reference. unique_ptr does not call its
// deleter on null, so a failed query needs no special case.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

} // namespace

std::optional<std::vector<std::string>> LinuxFileSystemLayer::listNames(const std::string& folder) {
    std::error_code error;
    // The error_code overload reports a missing or forbidden folder through error instead of
    // throwing, and the caller then gets nothing rather than an empty list.
    fs::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(it->path().filename().string());
    }
    // In name order, as a folder listing comes on the desktop; the root keeps this order.
    std::sort(names.begin(), names.end());
    return names;
}

bool LinuxFileSystemLayer::isDirectory(const std::string& path) {
    // With an error code, a failed lookup such as a forbidden parent folder answers false instead
    // of throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool LinuxFileSystemLayer::exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool LinuxFileSystemLayer::isReadable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

bool LinuxFileSystemLayer::isLocal(const std::string& path) {
    GRef<GFile> file(g_file_new_for_path(path.c_str()));
    GRef<GFileInfo> info(g_file_query_filesystem_info(
        file.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE "," G_FILE_ATTRIBUTE_FILESYSTEM_TYPE, nullptr, nullptr));
    // Without an answer about remoteness the folder counts as not local, so a failed query hides
    // it from the tree.
    if (!info || !g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE))
        return false;
    // The kernel's own file systems (processes, devices, control groups) hold no pictures: under
    // File System they are left out like remote ones.
    static constexpr std::string_view kKernelFileSystems[] = {
        "proc",     "sysfs",    "devtmpfs", "devpts", "cgroup",  "cgroup2", "securityfs", "debugfs",
        "tracefs",  "pstore",   "bpf",      "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc",
        "efivarfs", "selinuxfs"};
    // The array holds string views, so find compares text and not pointers. A type that is absent
    // or not in the list, such as "ext4" or "tmpfs", is left to the remote flag below.
    if (const char* type = g_file_info_get_attribute_string(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_TYPE))
        if (std::find(std::begin(kKernelFileSystems), std::end(kKernelFileSystems), type) !=
            std::end(kKernelFileSystems))
            return false;
    return !g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_FILESYSTEM_REMOTE);
}

bool LinuxFileSystemLayer::isHidden(const std::string& path) {
    // Only the name decides, without touching the disk: ".cache" is hidden, and so is a path that
    // does not exist.
    return GetFileName(path).starts_with('.');
}

bool LinuxFileSystemLayer::isPackage(const std::string&) {
    return false;
}

std::string LinuxFileSystemLayer::displayName(const std::string& path) {
    GRef<GFile> file(g_file_new_for_path(path.c_str()));
    GRef<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (info) {
        // An empty display name is treated like a failed query and falls through to the last path
        // component, or to the whole path when there is none.
        if (const char* name = g_file_info_get_display_name(info.get()); name != nullptr && *name != '\0')
            return name;
    }
    const std::string name = GetFileName(path);
    return name.empty() ? path : name;
}

QImage LinuxFileSystemLayer::icon(const std::string& path) {
    // Built on the first call and then shared. Icons pass through QPixmap, which needs a running
    // GUI application and the main thread; the result is a QImage, which does not.
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(QString::fromStdString(path))).pixmap(16, 16).toImage();
}
