// The folder tree of the left pane: its top level (home, Desktop, Documents, Pictures, then the
// mounted volumes under "/"), selection of a requested folder, refresh, monitoring of the folders
// the user expanded, mount and unmount, and the rules for select, expand, collapse and the context
// menu. The rows live in a FolderTreeController; the widget that shows them is reached through
// FolderOutline.
#pragma once

#include <QModelIndex>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FileSystemItem.h"
#include "FolderMonitor.h"
#include "FolderTreeController.h"
#include "VolumeMonitor.h"

class FolderView;

class FolderViewDelegate {
public:
    virtual ~FolderViewDelegate() = default;
    // A folder was chosen to be shown: by the user (before the selection moves), by a collapse
    // above the selection, or as the fallback of a failed request.
    virtual void delegatefolderViewDidSelectFolder(FolderView* view, const std::string& path) = 0;
    // A requested folder was reached, or cannot be listed in the tree but is still there.
    virtual void delegatefolderViewDidChangeFolder(FolderView* view, const std::string& path) = 0;
};

// The outline on screen, as far as the tree drives it.
class FolderOutline {
public:
    virtual ~FolderOutline() = default;
    virtual void reloadData() = 0;
    // Opens or closes a row without asking the tree's rules again.
    virtual void expandItem(const QModelIndex& index) = 0;
    virtual void collapseItem(const QModelIndex& index) = 0;
    virtual bool isItemExpanded(const QModelIndex& index) const = 0;
    // Opens the rows above the selection and scrolls it into view.
    virtual void scrollSelectionToVisible() = 0;
};

// The standard folders of the top level, in this order.
struct StandardFolders {
    std::string home;
    std::string desktop;
    std::string documents;
    std::string pictures;
    // The folders of this user's session (XDG user directories).
    static StandardFolders current();
};

struct FolderViewEnvironment {
    std::shared_ptr<FileSystemLayer> layer;
    Dispatcher* dispatcher = nullptr;
    std::shared_ptr<VolumeMonitor> volumes;
    StandardFolders folders;
    // Runs the continuation once after the delay, on the main thread.
    std::function<void(int msec, std::function<void()>)> runAfter;
    // Opens a file-manager window at the folder.
    std::function<void(const std::string& folder)> openFolder;
    // The application is in crop mode.
    std::function<bool()> isCroppingProcess;
    // The window is in a step: a folder chosen now is refused.
    std::function<bool()> isStepBusy;
};

class FolderView : public FolderMonitorDelegate {
public:
    // Attempts at one requested folder that exists but is not reached in the tree.
    static constexpr int kMaxSelectAttempts = 3;
    static constexpr int kSettleMsec = 500;

    explicit FolderView(FolderViewEnvironment environment);
    ~FolderView() override;
    FolderView(const FolderView&) = delete;
    FolderView& operator=(const FolderView&) = delete;

    void initializePrpperty();
    void makeRootOnly();
    void makeRoot();
    void setSelectPath(const std::string& path) { setSelectPath(path, false); }
    void setSelectPath(const std::string& path, bool isReload);
    // The selection being resolved is dropped when its expansion comes back.
    void cancelSelectPath() {
        ++m_selectRequest;
        m_pendingSelectPath.clear();
    }
    std::optional<std::string> selectPath() const;
    void reloadFolder();
    void setFolderMonitoring(bool monitoring);
    std::vector<std::string> getMonitoringTargetFolders() const;

    // The deepest folder the tree lists on the way to the path, as the items from the given one
    // down (whole path components compared). Lists that are missing are read from disk but not
    // put in place; may run on any thread.
    struct PathExpansion {
        std::vector<FileSystemItemPtr> chain;
        std::vector<FileSystemChildList> readLists; // per chain entry: a list read for it, or null
    };
    static PathExpansion expandPath(const std::string& path, const FileSystemItemPtr& item);
    // On the main thread: puts the lists read on the way in place and answers the index path.
    std::vector<int> applyExpansion(const PathExpansion& expansion);
    // Both halves at once, on the main thread.
    std::vector<int> expandPathNow(const std::string& path);

    bool isChangeSubfolder(FileSystemItem* item);
    FileSystemItemPtr findItem(const std::string& path, const FileSystemItemPtr& item);
    void folderMonitorDidChangeFolder(FolderMonitor* monitor,
                                      const std::vector<std::string>& folders) override;
    void didMount(const std::string& volumePath);
    void didUnmount(const std::string& volumePath);

    // The outline's rules; the answer says whether the row may change.
    bool shouldSelectItem(FileSystemItem* item);
    bool shouldExpandItem(FileSystemItem* item);
    // False, and nothing changes, when the collapse would choose another folder while that is refused.
    bool shouldCollapseItem(FileSystemItem* item);
    bool shouldTypeSelect() const { return false; }
    void delegateCustomOutlineViewDoubleClick();
    // False: the menu closes at once.
    bool menuWillOpen() const;
    static std::string openFolderMenuTitle();
    void doOpenFolder(FileSystemItem* clickedItem);

    void delegateFileSystemItemMakeChildrenStart(FileSystemItem* item);
    void delegateFileSystemItemMakeChildrenFinish(FileSystemItem* item);

    const std::string& defaultPicturePath() const { return m_defaultPicturePath; }
    FileSystemItemPtr root() const { return m_root; }
    FolderTreeController& treeController() { return m_treeController; }
    FolderMonitor& folderMonitor() { return m_folderMonitor; }
    FolderViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(FolderViewDelegate* delegate) { m_delegate = delegate; }
    FolderOutline* outlineView() const { return m_outline; }
    void setOutlineView(FolderOutline* outline) { m_outline = outline; }
    bool isMakedRoot() const { return m_isMakedRoot; }
    bool isExpandedSelectFolder() const { return m_isExpandedSelectFolder; }
    const std::vector<FileSystemItemPtr>& expandedFileSystemItems() const { return m_expanded; }
    size_t buildingCount() const;

private:
    class ItemRelay;
    void selectPathAttempt(const std::string& path, bool isReload, int attempt);
    void continueSelectPath(const std::string& path, bool isReload, int attempt,
                            const PathExpansion& expansion);
    void finishSelectPath(bool isReload);
    void selectAgain();
    void selectFallback();
    // Tells the delegate the item's folder was chosen.
    void reportSelection(const FileSystemItem& item);
    bool refusesFolder() const;
    void selectDefaultPictureFolder();
    void restartMonitoring();
    bool isExpanded(const FileSystemItem* item) const;
    void rearrangeObjects() { m_treeController.rearrangeObjects(); }
    void reloadOutline();
    FileSystemItemPtr makeTopItem(const std::string& path);
    // Continues later on the main thread unless the view is gone by then.
    void postToMain(std::function<void()> job);
    void runAfter(int msec, std::function<void()> job);

    FolderViewEnvironment m_env;
    FileSystemServicesPtr m_services;
    std::shared_ptr<ItemRelay> m_relay;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Counts selection requests: a path worked out after a newer request began is not applied.
    uint64_t m_selectRequest = 0;
    // The folder the latest request is resolving, until its expansion comes back.
    std::string m_pendingSelectPath;
    bool m_pendingSelectReload = false;
    std::string m_defaultPicturePath;
    FileSystemItemPtr m_root;
    FolderTreeController m_treeController;
    FolderMonitor m_folderMonitor;
    // Stopped for a job: what changed meanwhile is looked for when it starts again.
    bool m_monitoringPaused = false;
    std::vector<FileSystemItemPtr> m_expanded; // compared by identity
    mutable std::mutex m_buildingLock;
    std::vector<FileSystemItemPtr> m_building;
    bool m_isExpandedSelectFolder = false;
    std::mutex m_lockMonitor;
    bool m_isMakedRoot = false;
    FolderViewDelegate* m_delegate = nullptr;
    FolderOutline* m_outline = nullptr;
};
