// One node of the folder tree: a folder or mounted volume, its shown name and icon, and its
// subfolders, read lazily off the main thread and then kept up to date selectively.
//
// A child list is an immutable snapshot. Background work only lists the disk and builds new items;
// a list that the tree shows is replaced on the main thread only, through the delegate, which can
// tell its model before and after.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatcher.h"
#include "FileSystemLayer.h"

class FileSystemItem;
using FileSystemItemPtr = std::shared_ptr<FileSystemItem>;
using FileSystemItemList = std::vector<FileSystemItemPtr>;
// Null: not read.
using FileSystemChildList = std::shared_ptr<const FileSystemItemList>;

class FileSystemItemDelegate {
public:
    virtual ~FileSystemItemDelegate() = default;
    // On the thread that asked for the list, before the background read is queued.
    virtual void delegateFileSystemItemMakeChildrenStart(FileSystemItem* item) = 0;
    // On the main thread, once the list read in the background is in place.
    virtual void delegateFileSystemItemMakeChildrenFinish(FileSystemItem* item) = 0;
    // Puts a new child list in place; the tree's model announces the rows around it. Always
    // called on the main thread for items the tree may show.
    virtual void delegateFileSystemItemReplaceChildren(FileSystemItem* item, FileSystemChildList list) = 0;
};

// The services every item of one tree shares.
struct FileSystemServices {
    std::shared_ptr<FileSystemLayer> layer;
    Dispatcher* dispatcher = nullptr; // outlives the items' background reads
};
using FileSystemServicesPtr = std::shared_ptr<const FileSystemServices>;

class FileSystemItem : public std::enable_shared_from_this<FileSystemItem> {
public:
    static constexpr int64_t kNotFound = -1;
    static constexpr const char* kRootDisplayName = "Computer";
    // The root file system's entry among the volumes.
    static constexpr const char* kFileSystemDisplayName = "File System";

    // For an item without parent the path is kept whole; with a parent only its last component.
    static FileSystemItemPtr initWithPath(const std::string& path, const FileSystemItemPtr& parent,
                                          FileSystemServicesPtr services);
    FileSystemItem(const FileSystemItem&) = delete;
    FileSystemItem& operator=(const FileSystemItem&) = delete;

    const std::string& relativePath() const { return m_relativePath; }
    const std::string& fullPath() const { return m_fullPath; }
    FileSystemItemPtr parent() const;
    FileSystemItem* me() { return this; }

    // The lazy read: the list when read; otherwise queues one background read and answers null
    // ("/" is read at once).
    FileSystemChildList children();
    // The locked read on the calling thread: the current list unless reload is asked or there is
    // none, else a fresh listing that is not put in place.
    FileSystemChildList children(bool reload);
    // Reads the list now and puts it in place.
    FileSystemChildList syncChildren();
    // The subfolders on disk as new items, filtered and sorted, without touching this item.
    FileSystemItemList readChildren() const;
    FileSystemChildList getChildren() const;
    void setChildren(FileSystemChildList list);
    void resetChildren();
    bool isLeaf();
    bool isLeafFlag() const { return m_isLeaf.load(); }
    bool isMakeChildren() const { return m_isMakeChildren.load(); }
    // The full paths of the subfolders on disk, filtered as a read filters them, in listing order.
    std::vector<std::string> getSubFolders() const;
    // The selective refresh: keeps children that still exist (same objects), adds new ones, sorts.
    // An item never read stays unread.
    void updateChildren();
    // The two halves of updateChildren: the disk scan may run anywhere, the merge on the thread
    // that owns the shown list.
    struct ChildUpdate {
        bool valid = false;
        std::vector<std::string> subFolders;
        FileSystemItemList created; // items for folders that were not children at scan time
    };
    ChildUpdate scanChildrenUpdate();
    void applyChildrenUpdate(ChildUpdate update);
    int64_t childIndexAtFullpath(const std::string& path);
    bool containtFolder(const std::string& path);
    FileSystemItemPtr childAtIndex(int64_t index);
    int64_t numberOfChildren();
    // A new item for the same path and parent with the same delegate; no child list.
    FileSystemItemPtr copy() const;

    std::string dispName() const;
    void setDispName(const std::string& name);
    // Made on first use, on the thread that draws.
    QImage icon();
    void setIcon(const QImage& icon);
    std::shared_ptr<FileSystemItemDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<FileSystemItemDelegate>& delegate);
    const FileSystemServicesPtr& services() const { return m_services; }

private:
    FileSystemItem(const std::string& path, const FileSystemItemPtr& parent, FileSystemServicesPtr services,
                   bool keepsParent);
    FileSystemItemPtr makeChild(const std::string& name) const;
    // A child passes when it is a local folder that is neither hidden nor a package.
    bool isListable(const std::string& path) const;
    void installChildren(FileSystemChildList list);
    // A fresh listing with the children already in place kept as they are, found by path, so
    // that their own lists and their rows survive a second read.
    FileSystemChildList keepingSurvivors(const FileSystemChildList& list) const;

    // A child read from disk is owned by its parent's list and refers back weakly; an item made
    // under a parent that does not list it (a volume under the folder of its mount point) keeps
    // that parent alive.
    std::weak_ptr<FileSystemItem> m_parent;
    FileSystemItemPtr m_keptParent;
    std::string m_relativePath;
    std::string m_fullPath;
    FileSystemServicesPtr m_services;
    std::atomic<bool> m_isLeaf{false};
    std::atomic<bool> m_isMakeChildren{false};
    std::mutex m_lock; // serialises reads of the child list
    mutable std::mutex m_fieldLock;
    FileSystemChildList m_children;
    std::string m_dispName;
    QImage m_icon;
    bool m_iconLoaded = false;
    std::weak_ptr<FileSystemItemDelegate> m_delegate;
};

// Case-insensitive ascending order of the shown names.
void SortByDisplayName(FileSystemItemList& list);
