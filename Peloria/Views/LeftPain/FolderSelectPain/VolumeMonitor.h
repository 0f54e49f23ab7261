// The mounted volumes and their mount and unmount events, behind an interface that tests replace.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VolumeMonitor {
public:
    using MountHandler = std::function<void(const std::string& rootPath)>;
    virtual ~VolumeMonitor() = default;
    // The root folder of each mounted volume.
    virtual std::vector<std::string> mountRootPaths() = 0;
    // Handlers run on the main thread with the root folder of the volume.
    virtual void setHandlers(MountHandler mounted, MountHandler unmounted) = 0;
};

// GIO's volume monitor; its signals arrive through the GLib main context that the Qt event loop
// runs on the main thread.
class GioVolumeMonitor : public VolumeMonitor {
public:
    GioVolumeMonitor();
    ~GioVolumeMonitor() override;
    GioVolumeMonitor(const GioVolumeMonitor&) = delete;
    GioVolumeMonitor& operator=(const GioVolumeMonitor&) = delete;

    std::vector<std::string> mountRootPaths() override;
    void setHandlers(MountHandler mounted, MountHandler unmounted) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
