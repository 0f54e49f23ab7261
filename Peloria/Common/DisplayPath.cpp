/*
 * Turns a folder path into the names to show for it. One half asks GIO about a path that exists.
 * The other walks up from a path that may be missing, asking the lookup it is given at each step,
 * and puts the raw names of the missing folders behind the first answer. That walk works on the
 * text of the path and leaves the file system to the lookup.
 */
#include "DisplayPath.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

namespace {

// Each GRef owns one reference. A unique_ptr does not call its deleter on null, so a null result
// from GIO can be held as it is.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GRef = std::unique_ptr<T, GObjectUnref>;

std::optional<std::string> GioDisplayName(GFile* file) {
    GRef<GFileInfo> info(g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME,
                                           G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info)
        return std::nullopt;
    const char* name = g_file_info_get_display_name(info.get());
    return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> GioDisplayComponents(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    GRef<GFile> file(g_file_new_for_path(path.c_str()));
    if (!g_file_query_exists(file.get(), nullptr))
        return std::nullopt;
    std::vector<std::string> components;
    GRef<GFile> base(g_file_new_for_path("/"));
    GRef<GMount> mount(g_file_find_enclosing_mount(file.get(), nullptr, nullptr));
    if (mount) {
        GRef<GFile> root(g_mount_get_root(mount.get()));
        if (!g_file_equal(root.get(), base.get())) {
            char* name = g_mount_get_name(mount.get());
            components.emplace_back(name != nullptr ? name : "");
            g_free(name);
            // From here names are collected below the mount point, as the mount's name stands for
            // everything above it.
            base = std::move(root);
        }
    }
    // The folders from below the base down to the path itself.
    std::vector<GRef<GFile>> chain;
    // Takes a reference of its own, since `file` releases one too. The chain runs from the path
    // upwards and is read backwards below.
    for (GRef<GFile> at(G_FILE(g_object_ref(file.get()))); at && !g_file_equal(at.get(), base.get());) {
        GRef<GFile> parent(g_file_get_parent(at.get()));
        chain.push_back(std::move(at));
        at = std::move(parent);
    }
    // Only "/" itself gets here with nothing collected; a mount point already has its mount's
    // name.
    if (chain.empty() && components.empty())
        return std::vector<std::string>{"/"};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        std::optional<std::string> name = GioDisplayName(it->get());
        if (!name)
            return std::nullopt;
        components.push_back(std::move(*name));
    }
    return components;
}

namespace {

std::filesystem::path WithoutTrailingSeparators(const std::string& path) {
    std::filesystem::path at = std::filesystem::path(path).lexically_normal();
    // Normalising "/media/ann/" keeps the last slash, which leaves an empty file name; the parent
    // of that is "/media/ann". The root has no relative part and stays.
    while (at.has_relative_path() && at.filename().empty())
        at = at.parent_path();
    return at;
}

} // namespace

bool IsRemovableMediaRoot(const std::string& path) {
    const std::filesystem::path folder = WithoutTrailingSeparators(path);
    const std::filesystem::path parent = folder.parent_path();
    if (folder.filename().empty() || folder == parent)
        return false;
    return parent == "/media" || parent == "/run/media";
}

std::vector<std::string> DisplayPathComponents(const std::string& path,
                                               const DisplayComponentsLookup& lookup) {
    std::filesystem::path at = WithoutTrailingSeparators(path);
    std::vector<std::string> collected;
    while (!at.empty()) {
        if (std::optional<std::vector<std::string>> found = lookup(at.string())) {
            found->insert(found->end(), collected.begin(), collected.end());
            return *found;
        }
        const std::filesystem::path parent = at.parent_path();
        if (parent == at) // the root does not exist either
            break;
        collected.insert(collected.begin(), at.filename().string());
        // With "/media/ann/USB/Photos" unmounted, the walk stops here with "USB" and "Photos"
        // instead of going on to name "/media/ann".
        if (IsRemovableMediaRoot(parent.string()))
            break;
        at = parent;
    }
    return collected;
}

std::string JoinDisplayComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            joined += " > ";
        joined += components[i];
    }
    return joined;
}
