/*
 * Builds folder tree nodes whose child lists are read on demand, published as snapshots and later
 * merged with what is on disk. A first children() call queues a background listing; its result
 * returns to the main thread, where known children are kept and the list goes in through the
 * delegate or, without one, directly. m_isMakeChildren marks that read as running, and selective
 * updates step aside while it is set. m_lock is held across whole disk listings, while m_fieldLock
 * guards single field accesses and is released before the delegate or the file system layer is
 * called.
 */
#include "FileSystemItem.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "PathFunctions.h"

namespace {

bool IsRootPath(const std::string& path) {
    return path == "/";
}

} // namespace

void SortByDisplayName(FileSystemItemList& list) {
    // A stable sort keeps the listing order of names that differ only in case, so "Photos" and
    // "photos" do not swap places between refreshes.
    std::stable_sort(list.begin(), list.end(), [](const FileSystemItemPtr& a, const FileSystemItemPtr& b) {
        return QString::fromStdString(a->dispName())
                   .compare(QString::fromStdString(b->dispName()), Qt::CaseInsensitive) < 0;
    });
}

FileSystemItem::FileSystemItem(const std::string& path, const FileSystemItemPtr& parent,
                               FileSystemServicesPtr services, bool keepsParent)
    : m_parent(parent), m_keptParent(keepsParent ? parent : nullptr), m_services(std::move(services)) {
    // Under a parent "/home/a", the path "/x/b" gives the relative path "b" and the full path
    // "/home/a/b".
    m_relativePath = parent ? GetFileName(path) : path;
    m_fullPath = parent ? JoinPath(parent->fullPath(), m_relativePath) : m_relativePath;
    if (IsRootPath(m_fullPath))
        m_dispName = kRootDisplayName;
    else if (!m_fullPath.empty())
        m_dispName = m_services->layer->displayName(m_fullPath);
}

FileSystemItemPtr FileSystemItem::initWithPath(const std::string& path, const FileSystemItemPtr& parent,
                                               FileSystemServicesPtr services) {
    // The constructor is private, so std::make_shared could not reach it.
    return FileSystemItemPtr(new FileSystemItem(path, parent, std::move(services), true));
}

FileSystemItemPtr FileSystemItem::parent() const {
    return m_parent.lock();
}

FileSystemItemPtr FileSystemItem::makeChild(const std::string& name) const {
    // Passing false leaves m_keptParent null. The parent's list owns the child, and a strong
    // reference back would form a cycle that is never freed.
    FileSystemItemPtr child(new FileSystemItem(
        name, std::const_pointer_cast<FileSystemItem>(shared_from_this()), m_services, false));
    child->setDelegate(delegate());
    return child;
}

bool FileSystemItem::isListable(const std::string& path) const {
    FileSystemLayer& layer = *m_services->layer;
    return layer.isLocal(path) && !layer.isPackage(path) && !layer.isHidden(path);
}

// A folder that cannot be listed gives the same empty list as one without subfolders, so once
// installed both count as leaves.
FileSystemItemList FileSystemItem::readChildren() const {
    FileSystemItemList list;
    FileSystemLayer& layer = *m_services->layer;
    if (m_fullPath.empty() || !layer.isDirectory(m_fullPath))
        return list;
    std::optional<std::vector<std::string>> names = layer.listNames(m_fullPath);
    if (!names)
        return list;
    for (const std::string& name : *names) {
        const std::string entry = JoinPath(m_fullPath, name);
        if (!layer.isDirectory(entry) || !isListable(entry))
            continue;
        list.push_back(makeChild(name));
    }
    if (!IsRootPath(m_fullPath))
        SortByDisplayName(list);
    return list;
}

std::vector<std::string> FileSystemItem::getSubFolders() const {
    std::vector<std::string> folders;
    FileSystemLayer& layer = *m_services->layer;
    if (m_fullPath.empty() || !layer.isDirectory(m_fullPath))
        return folders;
    std::optional<std::vector<std::string>> names = layer.listNames(m_fullPath);
    if (!names)
        return folders;
    std::unordered_set<std::string> seen;
    for (const std::string& name : *names) {
        std::string entry = JoinPath(m_fullPath, name);
        // The insert comes last, so a path counts as seen only after it passed the filters, and it
        // copies the string before the move below empties it.
        if (layer.isDirectory(entry) && isListable(entry) && seen.insert(entry).second)
            folders.push_back(std::move(entry));
    }
    return folders;
}

// The caller gets its own reference to the snapshot, which stays valid and unchanged even if
// another list is installed meanwhile.
FileSystemChildList FileSystemItem::getChildren() const {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    return m_children;
}

void FileSystemItem::setChildren(FileSystemChildList list) {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    // Null means not read, which is not the same as empty: only a list that was read and has no
    // entries makes a leaf.
    m_isLeaf = list != nullptr && list->empty();
    m_children = std::move(list);
}

// With a delegate, setChildren is not called here; storing the list is then the delegate's task,
// so it can announce the change around it.
void FileSystemItem::installChildren(FileSystemChildList list) {
    if (std::shared_ptr<FileSystemItemDelegate> target = delegate())
        target->delegateFileSystemItemReplaceChildren(this, std::move(list));
    else
        setChildren(std::move(list));
}

// Matches by full path: with a and b in place and a fresh listing of b and c, the result is the
// old b object and the new c, in the order of the fresh listing.
FileSystemChildList FileSystemItem::keepingSurvivors(const FileSystemChildList& list) const {
    FileSystemChildList current = getChildren();
    if (!current || !list)
        return list;
    std::unordered_map<std::string, FileSystemItemPtr> known;
    for (const FileSystemItemPtr& child : *current)
        known.emplace(child->fullPath(), child);
    FileSystemItemList merged;
    for (const FileSystemItemPtr& child : *list) {
        auto found = known.find(child->fullPath());
        merged.push_back(found != known.end() ? found->second : child);
    }
    return std::make_shared<const FileSystemItemList>(std::move(merged));
}

void FileSystemItem::resetChildren() {
    installChildren(nullptr);
}

FileSystemChildList FileSystemItem::syncChildren() {
    // This mutex is not recursive and stays locked while the delegate installs the list, so the
    // delegate must not call syncChildren() or children(bool) on the same item from there.
    std::lock_guard<std::mutex> guard(m_lock);
    installChildren(std::make_shared<const FileSystemItemList>(readChildren()));
    return getChildren();
}

FileSystemChildList FileSystemItem::children(bool reload) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!reload) {
        if (FileSystemChildList current = getChildren())
            return current;
    }
    return std::make_shared<const FileSystemItemList>(readChildren());
}

// While a read is running this answers null even if an older list is in place; getChildren() still
// returns that one.
FileSystemChildList FileSystemItem::children() {
    FileSystemChildList current = getChildren();
    if (current && !m_isMakeChildren)
        return current;
    if (IsRootPath(m_fullPath))
        return syncChildren();
    bool expected = false;
    // If two threads get here together, one flips the flag and queues the read; the other fails
    // the exchange and leaves with null.
    if (!m_isMakeChildren.compare_exchange_strong(expected, true))
        return nullptr;
    if (std::shared_ptr<FileSystemItemDelegate> target = delegate())
        target->delegateFileSystemItemMakeChildrenStart(this);
    Dispatcher* dispatcher = m_services->dispatcher;
    // The captured pointer keeps the item alive until both queued steps have run, even if the tree
    // drops it.
    FileSystemItemPtr self = shared_from_this();
    dispatcher->PostToBackground([self, dispatcher] {
        FileSystemChildList list = self->children(true);
        dispatcher->PostToMain([self, list] {
            self->installChildren(self->keepingSurvivors(list));
            // Cleared after the list is in place and before the finish call, so a delegate that
            // calls children() from there gets the list and not null.
            self->m_isMakeChildren = false;
            if (std::shared_ptr<FileSystemItemDelegate> target = self->delegate())
                target->delegateFileSystemItemMakeChildrenFinish(self.get());
        });
    });
    return nullptr;
}

// An unread folder other than "/" usually answers false at first, since its read has only been
// queued; the flag turns true once an empty list is installed.
bool FileSystemItem::isLeaf() {
    if (!getChildren())
        children();
    return m_isLeaf;
}

FileSystemItem::ChildUpdate FileSystemItem::scanChildrenUpdate() {
    ChildUpdate update;
    FileSystemChildList current = getChildren();
    // The update stays invalid here, and applyChildrenUpdate then does nothing: an unread item has
    // no list to refresh, and a running read will bring a new one.
    if (m_isMakeChildren || !current)
        return update;
    update.valid = true;
    update.subFolders = getSubFolders();
    std::unordered_set<std::string> known;
    for (const FileSystemItemPtr& child : *current)
        known.insert(child->fullPath());
    for (const std::string& path : update.subFolders) {
        if (!known.contains(path))
            update.created.push_back(makeChild(GetFileName(path)));
    }
    return update;
}

void FileSystemItem::applyChildrenUpdate(ChildUpdate update) {
    FileSystemChildList current = getChildren();
    // Checked again because the list may have been reset, or a full read started, between the scan
    // and this call.
    if (!update.valid || m_isMakeChildren || !current)
        return;
    // Holds the paths not yet placed. Each erase succeeds once, so no folder enters twice: with a
    // and b in place and b and c on disk, a is dropped, b is kept and c comes from the created
    // items.
    std::unordered_set<std::string> onDisk(update.subFolders.begin(), update.subFolders.end());
    FileSystemItemList list;
    for (const FileSystemItemPtr& child : *current) {
        if (onDisk.erase(child->fullPath()) > 0)
            list.push_back(child);
    }
    // Folders new since the scan are taken from the items it built; a folder that another
    // refresh added meanwhile is a survivor above.
    for (FileSystemItemPtr& created : update.created) {
        if (onDisk.erase(created->fullPath()) > 0)
            list.push_back(std::move(created));
    }
    SortByDisplayName(list);
    installChildren(std::make_shared<const FileSystemItemList>(std::move(list)));
}

void FileSystemItem::updateChildren() {
    applyChildrenUpdate(scanChildrenUpdate());
}

// For an unread folder this starts the read and answers kNotFound, so that result, and a false
// from containtFolder, can also mean that the list is not there yet.
int64_t FileSystemItem::childIndexAtFullpath(const std::string& path) {
    FileSystemChildList list = getChildren();
    if (!list)
        list = children();
    if (!list)
        return kNotFound;
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i]->fullPath() == path)
            return static_cast<int64_t>(i);
    }
    return kNotFound;
}

bool FileSystemItem::containtFolder(const std::string& path) {
    return childIndexAtFullpath(path) != kNotFound;
}

FileSystemItemPtr FileSystemItem::childAtIndex(int64_t index) {
    FileSystemChildList list = children();
    if (!list || index < 0 || index >= static_cast<int64_t>(list->size()))
        return nullptr;
    return (*list)[static_cast<size_t>(index)];
}

// Zero stands both for an empty folder and for a list still being read.
int64_t FileSystemItem::numberOfChildren() {
    FileSystemChildList list = children();
    return list ? static_cast<int64_t>(list->size()) : 0;
}

FileSystemItemPtr FileSystemItem::copy() const {
    // Going through initWithPath makes the copy hold its parent strongly, which it needs because
    // no parent's list contains it.
    FileSystemItemPtr item = initWithPath(m_relativePath, parent(), m_services);
    item->setDelegate(delegate());
    return item;
}

std::string FileSystemItem::dispName() const {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    return m_dispName;
}

void FileSystemItem::setDispName(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_dispName = name;
}

QImage FileSystemItem::icon() {
    {
        std::lock_guard<std::mutex> guard(m_fieldLock);
        if (m_iconLoaded || m_fullPath.empty())
            return m_icon;
    }
    // Loaded without the lock, so a slow lookup does not block readers of the other fields. The
    // second check then keeps an icon that setIcon stored in the meantime.
    QImage loaded = m_services->layer->icon(m_fullPath);
    std::lock_guard<std::mutex> guard(m_fieldLock);
    if (!m_iconLoaded) {
        m_icon = loaded;
        m_iconLoaded = true;
    }
    return m_icon;
}

void FileSystemItem::setIcon(const QImage& icon) {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_icon = icon;
    m_iconLoaded = true;
}

std::shared_ptr<FileSystemItemDelegate> FileSystemItem::delegate() const {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    // The caller gets a strong pointer, so the delegate stays alive during the call made on it;
    // null when none is set or it is gone.
    return m_delegate.lock();
}

void FileSystemItem::setDelegate(const std::weak_ptr<FileSystemItemDelegate>& delegate) {
    std::lock_guard<std::mutex> guard(m_fieldLock);
    m_delegate = delegate;
}
