/*
 * Lists mounted volumes and forwards mount events from GIO as local folder paths. The signal
 * callbacks and the listing share one conversion from mount to path, and mounts without a local
 * path are left out. Impl is the signals' user data, so it must outlive both connections.
 */
#include "VolumeMonitor.h"

#include <gio/gio.h>

namespace {

std::string MountRootPath(GMount* mount) {
    std::string path;
    GFile* root = g_mount_get_root(mount);
    if (root == nullptr)
        return path;
    // Null when the mount has no local path; the result is then the empty string, which callers
    // skip. Both the string and the root are owned here and released.
    if (char* local = g_file_get_path(root)) {
        path = local;
        g_free(local);
    }
    g_object_unref(root);
    return path;
}

} // namespace

struct GioVolumeMonitor::Impl {
    GVolumeMonitor* monitor = nullptr;
    gulong addedId = 0;
    gulong removedId = 0;
    MountHandler mounted;
    MountHandler unmounted;

    static void onAdded(GVolumeMonitor*, GMount* mount, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string path = MountRootPath(mount);
        // The handler is empty until setHandlers has run, and calling an empty std::function would
        // throw.
        if (!path.empty() && self->mounted)
            self->mounted(path);
    }
    static void onRemoved(GVolumeMonitor*, GMount* mount, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string path = MountRootPath(mount);
        if (!path.empty() && self->unmounted)
            self->unmounted(path);
    }
};

GioVolumeMonitor::GioVolumeMonitor() : m_impl(std::make_unique<Impl>()) {
    m_impl->monitor = g_volume_monitor_get();
    m_impl->addedId =
        g_signal_connect(m_impl->monitor, "mount-added", G_CALLBACK(&Impl::onAdded), m_impl.get());
    m_impl->removedId =
        g_signal_connect(m_impl->monitor, "mount-removed", G_CALLBACK(&Impl::onRemoved), m_impl.get());
}

GioVolumeMonitor::~GioVolumeMonitor() {
    // GIO shares the monitor, so it can outlive this object; dropping the reference alone would
    // leave signals calling into a destroyed Impl.
    g_signal_handler_disconnect(m_impl->monitor, m_impl->addedId);
    g_signal_handler_disconnect(m_impl->monitor, m_impl->removedId);
    g_object_unref(m_impl->monitor);
}

std::vector<std::string> GioVolumeMonitor::mountRootPaths() {
    std::vector<std::string> paths;
    GList* mounts = g_volume_monitor_get_mounts(m_impl->monitor);
    for (GList* at = mounts; at != nullptr; at = at->next) {
        std::string path = MountRootPath(G_MOUNT(at->data));
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    // The caller owns the list and a reference to each mount, so both are released.
    g_list_free_full(mounts, g_object_unref);
    return paths;
}

void GioVolumeMonitor::setHandlers(MountHandler mounted, MountHandler unmounted) {
    m_impl->mounted = std::move(mounted);
    m_impl->unmounted = std::move(unmounted);
}
