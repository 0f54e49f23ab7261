// Stand-ins for the folder tree's tests: the local file system with folders that can be made to
// look non-local or unreadable (the tests run as root, who can read everything), a volume monitor,
// the outline on screen and a recorder of the tree's reports; and a temporary home with the
// standard folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ManualDispatcher.h"
#include "TempDir.h"
#include "Views/LeftPain/FolderSelectPain/FolderView.h"

namespace foldertest {

// Builds on the real layer, so whatever is not overridden or listed in the sets acts on the disk.
// The sets and the map compare whole path strings: an entry must be spelled exactly as the tree
// asks for it, without an added final slash.
class FakeFileSystemLayer : public LinuxFileSystemLayer {
public:
    std::optional<std::vector<std::string>> listNames(const std::string& folder) override {
        // Unreadable wins over a fixed listing, and a fixed listing wins over the disk. No value
        // means the folder could not be read, which is not the same as an empty list.
        if (m_unreadable.contains(folder))
            return std::nullopt;
        if (auto found = m_listings.find(folder); found != m_listings.end())
            return found->second;
        return LinuxFileSystemLayer::listNames(folder);
    }
    bool isReadable(const std::string& path) override {
        return !m_unreadable.contains(path) && LinuxFileSystemLayer::isReadable(path);
    }
    // The real layer is not asked, so the result does not depend on where the temporary folder is
    // mounted.
    bool isLocal(const std::string& path) override { return !m_nonLocal.contains(path); }
    std::string displayName(const std::string& path) override {
        // The file name of "/" is empty, so the root is shown by its path; "/a/b" gives "b".
        const std::string name = std::filesystem::path(path).filename().string();
        return name.empty() ? path : name;
    }
    QImage icon(const std::string&) override {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        return image;
    }

    std::set<std::string> m_nonLocal;
    std::set<std::string> m_unreadable;
    std::map<std::string, std::vector<std::string>> m_listings; // fixed listing orders
};

// Changing m_mounts tells nobody. To play a mount or an unmount, a test changes the list and then
// calls the stored handler, which is empty until setHandlers has run.
class FakeVolumeMonitor : public VolumeMonitor {
public:
    std::vector<std::string> mountRootPaths() override { return m_mounts; }
    void setHandlers(MountHandler mounted, MountHandler unmounted) override {
        m_mounted = std::move(mounted);
        m_unmounted = std::move(unmounted);
    }
    std::vector<std::string> m_mounts;
    MountHandler m_mounted;
    MountHandler m_unmounted;
};

// Remembers expansion by item and not by index, so an item stays expanded when its row moves. The
// pointers are only compared; they neither own the items nor leave the set when an item is
// destroyed.
class FakeOutline : public FolderOutline {
public:
    void reloadData() override { ++m_reloads; }
    void expandItem(const QModelIndex& index) override {
        m_expanded.insert(FolderTreeController::itemAt(index));
    }
    void collapseItem(const QModelIndex& index) override {
        m_expanded.erase(FolderTreeController::itemAt(index));
    }
    bool isItemExpanded(const QModelIndex& index) const override {
        return m_expanded.contains(FolderTreeController::itemAt(index));
    }
    void scrollSelectionToVisible() override {}
    int m_reloads = 0;
    std::set<FileSystemItem*> m_expanded;
};

class RecordingDelegate : public FolderViewDelegate {
public:
    void delegatefolderViewDidSelectFolder(FolderView*, const std::string& path) override {
        // The hook runs before the selection is recorded, so a "change" reported during it stands
        // ahead of the "select" in m_events.
        if (whileSelecting)
            whileSelecting();
        m_events.push_back("select " + path);
    }
    void delegatefolderViewDidChangeFolder(FolderView*, const std::string& path) override {
        m_events.push_back("change " + path);
    }
    std::vector<std::string> m_events;
    // Runs before a selection is recorded: the main window's folder change waits for the core,
    // where a refresh of the tree may be served.
    std::function<void()> whileSelecting;
};

// A home folder with Desktop, Documents and Pictures, and the tree over it.
struct TreeFixture {
    // The folders must exist before environment() hands out their paths; home itself is created
    // along with them.
    TreeFixture() {
        for (const char* folder : {"Desktop", "Documents", "Pictures"})
            std::filesystem::create_directories(home / folder);
    }
    std::string path(const std::string& relative) const { return (home / relative).string(); }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(home / relative); }

    // The callbacks capture this fixture and the dispatcher is passed as a plain pointer, so a
    // view made from the environment must be destroyed before the fixture.
    FolderViewEnvironment environment() {
        FolderViewEnvironment env;
        env.layer = layer;
        env.dispatcher = &dispatcher;
        env.volumes = volumes;
        env.folders = {home.string(), path("Desktop"), path("Documents"), path("Pictures")};
        // The delay is ignored: the job joins the main queue and runs when the test runs the
        // dispatcher, so no test has to wait for a timer.
        env.runAfter = [this](int, std::function<void()> job) { dispatcher.PostToMain(std::move(job)); };
        env.openFolder = [this](const std::string& folder) { opened.push_back(folder); };
        env.isCroppingProcess = [this] { return cropping; };
        return env;
    }
    std::unique_ptr<FolderView> makeView() {
        auto view = std::make_unique<FolderView>(environment());
        view->initializePrpperty();
        view->setDelegate(&recorder);
        view->setOutlineView(&outline);
        return view;
    }

    // Declared before home, whose initialiser uses it; members are initialised in the order of
    // declaration.
    testsupport::TempDir temp;
    std::filesystem::path home = temp.Path() / "home";
    std::shared_ptr<FakeFileSystemLayer> layer = std::make_shared<FakeFileSystemLayer>();
    std::shared_ptr<FakeVolumeMonitor> volumes = std::make_shared<FakeVolumeMonitor>();
    testsupport::ManualDispatcher dispatcher;
    FakeOutline outline;
    RecordingDelegate recorder;
    std::vector<std::string> opened;
    bool cropping = false;
};

// A null list gives no names, just like an empty one. A test that must tell the two apart has to
// check the pointer itself.
inline std::vector<std::string> Names(const FileSystemChildList& list) {
    std::vector<std::string> names;
    for (const FileSystemItemPtr& item : list ? *list : FileSystemItemList())
        names.push_back(item->dispName());
    return names;
}

} // namespace foldertest
