/*
 * Fills the folder tree, selects paths in it and keeps it in step with the disk. makeRootOnly()
 * has to come before a selection, since a request without a root is dropped. Selecting reads the
 * folders towards the path in the background and applies the result on the main thread.
 * m_selectRequest marks the newest request and m_pendingSelectPath keeps its path until resolved,
 * so that a tree change can ask for it again. Expanded folders decide what the monitor watches;
 * its reports, like mounts, update the lists and select again. Jobs returning to the main thread
 * check m_alive first.
 */
#include "FolderView.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "DebugLog.h"
#include "Common/Localizer.h"
#include "PathFunctions.h"
#include "Platform/Platform.h"

// Hands the items' messages to the view for as long as it lives; background reads may end later.
class FolderView::ItemRelay : public FileSystemItemDelegate {
public:
    explicit ItemRelay(FolderView* view) : m_view(view) {}
    // Waits for a start message still inside the view, because that one holds m_lock for its whole
    // call.
    void detach() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_view = nullptr;
    }
    // The finish and replace messages come on the main thread, where the view also ends.
    void delegateFileSystemItemMakeChildrenStart(FileSystemItem* item) override {
        // Held until the view returns: this message may come from a reading thread, and the view
        // must not end in the middle of it.
        std::lock_guard<std::mutex> guard(m_lock);
        if (FolderView* view = m_view)
            view->delegateFileSystemItemMakeChildrenStart(item);
    }
    void delegateFileSystemItemMakeChildrenFinish(FileSystemItem* item) override {
        if (FolderView* view = m_view)
            view->delegateFileSystemItemMakeChildrenFinish(item);
    }
    // Once the view is gone there are no rows to announce, but the item still gets its list.
    void delegateFileSystemItemReplaceChildren(FileSystemItem* item, FileSystemChildList list) override {
        if (FolderView* view = m_view)
            view->treeController().replaceChildren(item, std::move(list));
        else
            item->setChildren(std::move(list));
    }

private:
    std::mutex m_lock;
    // Atomic since the finish and replace messages read it without m_lock.
    std::atomic<FolderView*> m_view;
};

StandardFolders StandardFolders::current() {
    StandardFolders folders;
    folders.home = StandardizePath("~/");
    folders.desktop = StandardizePath(Platform::DesktopFolder());
    folders.documents = StandardizePath(Platform::DocumentsFolder());
    folders.pictures = StandardizePath(Platform::PicturesFolder());
    return folders;
}

// The layer, the dispatcher and runAfter are used without a check and have to be set; volumes and
// the callbacks isStepBusy, isCroppingProcess and openFolder may be missing. Queued jobs keep a
// plain pointer to the dispatcher, so it has to outlive them.
FolderView::FolderView(FolderViewEnvironment environment)
    : m_env(std::move(environment)), m_relay(std::make_shared<ItemRelay>(this)) {
    auto services = std::make_shared<FileSystemServices>();
    services->layer = m_env.layer;
    services->dispatcher = m_env.dispatcher;
    m_services = services;
    m_defaultPicturePath = StandardizePath(m_env.folders.pictures);
}

// The volume handlers capture this and the monitor holds it as delegate, so both are cut off
// before the members go. detach() does the same for the items, which background reads may keep
// alive longer than the view.
FolderView::~FolderView() {
    m_folderMonitor.stopMonitoring();
    m_folderMonitor.setDelegate(nullptr);
    if (m_env.volumes)
        m_env.volumes->setHandlers(nullptr, nullptr);
    m_relay->detach();
}

// The job is skipped when the view has ended by then: m_alive goes with the view and the weak
// pointer no longer locks. The test is enough because the job and the destructor both run on the
// main thread.
void FolderView::postToMain(std::function<void()> job) {
    std::weak_ptr<int> alive = m_alive;
    m_env.dispatcher->PostToMain([alive, job = std::move(job)] {
        if (alive.lock())
            job();
    });
}

// Has the same guard as postToMain(), for a delayed job.
void FolderView::runAfter(int msec, std::function<void()> job) {
    std::weak_ptr<int> alive = m_alive;
    m_env.runAfter(msec, [alive, job = std::move(job)] {
        if (alive.lock())
            job();
    });
}

// Sets the view back to nothing expanded and nothing being read, and connects mounts and monitor.
// The root is not built here.
void FolderView::initializePrpperty() {
    m_expanded.clear();
    {
        std::lock_guard<std::mutex> guard(m_buildingLock);
        m_building.clear();
    }
    // reloadFolder() does nothing until a selection has settled and set this again.
    m_isExpandedSelectFolder = false;
    if (m_env.volumes) {
        m_env.volumes->setHandlers([this](const std::string& path) { didMount(path); },
                                   [this](const std::string& path) { didUnmount(path); });
    }
    m_folderMonitor.setDelegate(this);
    rearrangeObjects();
}

// The item has no parent, so a walk up from below ends here. It reports through the relay because
// it may outlive the view.
FileSystemItemPtr FolderView::makeTopItem(const std::string& path) {
    FileSystemItemPtr item = FileSystemItem::initWithPath(path, nullptr, m_services);
    item->setDelegate(m_relay);
    return item;
}

// The list goes under m_root before the controller knows m_root, so replaceChildren() finds no
// shown row and stores it quietly; setRootItems() then shows the tree in one reset. A second call
// leaves the existing root as it is.
void FolderView::makeRootOnly() {
    m_isMakedRoot = true;
    if (m_root)
        return;
    m_root = makeTopItem("/");
    makeRoot();
    m_treeController.setRootItems({m_root});
}

// Makes new item objects on each call. As replaceChildren() compares objects, a call on a shown
// tree removes the old top rows with what was open and selected below them, which is why
// reloadFolder() selects its path again. The rows are home 0, desktop 1, documents 2, pictures 3,
// file system 4, then the volumes from 5.
void FolderView::makeRoot() {
    FileSystemItemList top;
    for (const std::string& folder :
         {m_env.folders.home, m_env.folders.desktop, m_env.folders.documents, m_env.folders.pictures})
        top.push_back(makeTopItem(StandardizePath(folder)));
    // The root file system first: it holds what the start-up volume holds elsewhere, so a folder
    // outside the standard ones and the mounted volumes can be reached and shown selected.
    FileSystemItemPtr system = makeTopItem("/");
    system->setDispName(FileSystemItem::kFileSystemDisplayName);
    top.push_back(system);
    // The volumes, each under an item for the folder above its mount point that lives on only
    // through it; filtered as a folder's children are.
    FileSystemItemList volumes;
    if (m_env.volumes) {
        FileSystemLayer& layer = *m_env.layer;
        for (const std::string& mount : m_env.volumes->mountRootPaths()) {
            const std::string path = StandardizePath(mount);
            // The root volume is skipped because the file system row already stands for it.
            if (path == "/" || !layer.isDirectory(path) || !layer.isLocal(path) || layer.isHidden(path) ||
                layer.isPackage(path))
                continue;
            // For a mount at /media/usb the item above is /media and the volume's own name is usb.
            FileSystemItemPtr above = makeTopItem(GetParentPath(path).empty() ? "/" : GetParentPath(path));
            FileSystemItemPtr volume = FileSystemItem::initWithPath(GetFileName(path), above, m_services);
            volume->setDelegate(m_relay);
            volumes.push_back(volume);
        }
        // Sorted on their own; the rows before them keep their fixed order.
        SortByDisplayName(volumes);
    }
    top.insert(top.end(), volumes.begin(), volumes.end());
    m_treeController.replaceChildren(m_root.get(),
                                     std::make_shared<const FileSystemItemList>(std::move(top)));
}

std::optional<std::string> FolderView::selectPath() const {
    if (FileSystemItem* item = m_treeController.selectedItem())
        return item->fullPath();
    return std::nullopt;
}

// Walks down from item and records the chain of items, each with the list read for it here, or
// null where one was already in place; applyExpansion() uses both on the main thread. When no
// child leads to the path, the chain ends at the nearest listed folder above it.
FolderView::PathExpansion FolderView::expandPath(const std::string& path, const FileSystemItemPtr& item) {
    PathExpansion expansion;
    FileSystemItemPtr at = item;
    while (at) {
        // Asked before children(), so that a list read by this call can be told from one that was
        // there already.
        const bool hadList = at->getChildren() != nullptr;
        FileSystemChildList list = at->children(false);
        expansion.chain.push_back(at);
        expansion.readLists.push_back(hadList ? nullptr : list);
        FileSystemItemPtr best;
        for (const FileSystemItemPtr& child : *list) {
            // Several rows can lead to the same path, and the longest wins. For
            // /home/u/Pictures/2020 the rows / (length 1), /home/u (7) and /home/u/Pictures (16)
            // match, and the last is taken. Of equal lengths the first stays.
            if (IsSameOrAncestorPath(child->fullPath(), path) &&
                (!best || child->fullPath().size() > best->fullPath().size()))
                best = child;
        }
        if (!best)
            break;
        // best is the path itself or a folder above it, so equal length means the path is reached.
        // Its own children are not needed and not read.
        if (best->fullPath().size() >= path.size()) {
            expansion.chain.push_back(best);
            expansion.readLists.push_back(nullptr);
            break;
        }
        at = best;
    }
    return expansion;
}

// Turns the chain into row numbers, starting with 0 for m_root, and puts the lists that were read
// in place on the way. With four distinct standard folders the picture folder becomes {0, 3}. When
// a step can't be found, the result names the deepest folder reached.
std::vector<int> FolderView::applyExpansion(const PathExpansion& expansion) {
    std::vector<int> indexPath{0};
    for (size_t i = 0; i + 1 < expansion.chain.size(); ++i) {
        FileSystemItem* item = expansion.chain[i].get();
        // A list put in place since the read stays: replacing it would swap the items already
        // shown for other objects.
        if (expansion.readLists[i] && !item->getChildren())
            m_treeController.replaceChildren(item, expansion.readLists[i]);
        FileSystemChildList list = item->getChildren();
        if (!list)
            break;
        // The list in place may be another read of the same folder: find the child by its path.
        const std::string& wanted = expansion.chain[i + 1]->fullPath();
        auto found = std::find_if(list->begin(), list->end(), [&](const FileSystemItemPtr& child) {
            return child->fullPath() == wanted;
        });
        if (found == list->end())
            break;
        indexPath.push_back(static_cast<int>(found - list->begin()));
        if (*found != expansion.chain[i + 1])
            break; // a different object: what lies below it was not read for this list
    }
    return indexPath;
}

// Reads on the calling thread, so the caller waits for the disk but can select the result at once.
std::vector<int> FolderView::expandPathNow(const std::string& path) {
    return applyExpansion(expandPath(path, m_root));
}

// The new number makes expansions still under way outdated. Retries go through selectPathAttempt()
// and keep the number, since they belong to the same request.
void FolderView::setSelectPath(const std::string& path, bool isReload) {
    ++m_selectRequest;
    selectPathAttempt(path, isReload, 1);
}

void FolderView::selectPathAttempt(const std::string& path, bool isReload, int attempt) {
    if (!m_isMakedRoot || !m_root)
        return;
    PLR_TRACE_LOG("---> setSelectPath[%s]", path.c_str());
    // Set on each attempt, as continueSelectPath() clears it.
    m_pendingSelectPath = path;
    m_pendingSelectReload = isReload;
    // The job shares the root, so the items it walks stay alive meanwhile.
    FileSystemItemPtr root = m_root;
    std::weak_ptr<int> alive = m_alive;
    Dispatcher* dispatcher = m_env.dispatcher;
    const uint64_t request = m_selectRequest;
    dispatcher->PostToBackground([this, alive, dispatcher, root, path, isReload, attempt, request] {
        PathExpansion expansion = expandPath(path, root);
        dispatcher->PostToMain([this, alive, path, isReload, attempt, expansion, request] {
            if (!alive.lock())
                return;
            // Expansions run in parallel: an older one finishing last must not take the selection back,
            // nor reload the tree (the reload selects again what is selected at that moment).
            if (request != m_selectRequest)
                finishSelectPath(false);
            else
                continueSelectPath(path, isReload, attempt, expansion);
        });
    });
}

// There are three outcomes: with nothing selected it tries again, the path itself is reported
// after a pause, and a folder above the path leads to another try, a report of the path as asked
// for, or the fallback.
void FolderView::continueSelectPath(const std::string& path, bool isReload, int attempt,
                                    const PathExpansion& expansion) {
    // An outdated request does not get here, so this clears its own path and not that of a later
    // one.
    m_pendingSelectPath.clear();
    std::vector<int> indexPath = applyExpansion(expansion);
    rearrangeObjects();
    m_treeController.setSelectionIndexPath(indexPath);
    if (m_outline != nullptr)
        m_outline->scrollSelectionToVisible();
    FileSystemItem* selected = m_treeController.selectedItem();
    if (selected == nullptr) {
        if (attempt < kMaxSelectAttempts)
            selectPathAttempt(path, isReload, attempt + 1);
        finishSelectPath(isReload);
        return;
    }
    if (selected->fullPath() == path) {
        reloadOutline();
        const uint64_t request = m_selectRequest;
        runAfter(kSettleMsec, [this, path, isReload, request] {
            // A newer selection made while this one settled reports itself.
            if (request != m_selectRequest) {
                finishSelectPath(false);
                return;
            }
            FileSystemItem* shown = m_treeController.selectedItem();
            // Set while the path is still the selected one. It has to come before
            // finishSelectPath(), whose reloadFolder() returns at once without it.
            if (shown != nullptr && shown->fullPath() == path)
                m_isExpandedSelectFolder = true;
            if (m_delegate != nullptr)
                m_delegate->delegatefolderViewDidChangeFolder(this, path);
            finishSelectPath(isReload);
        });
        return;
    }
    // The tree stopped above the path, for example at /a/b when /a/b/c was asked for.
    FileSystemLayer& layer = *m_env.layer;
    const bool readable = layer.isReadable(path) && layer.isReadable(selected->fullPath());
    PLR_TRACE_LOG("Path[%s] read[%s]", path.c_str(), readable ? "YES" : "NO");
    if (layer.exists(path) && readable) {
        if (attempt < kMaxSelectAttempts) {
            selectPathAttempt(path, isReload, attempt + 1);
        } else {
            // The folder is there but the tree does not list it: the tree stays on the nearest
            // listed folder above it and the folder itself stays the one shown.
            PLR_TRACE_LOG("Path[%s] not listed in the tree", path.c_str());
            if (m_delegate != nullptr)
                m_delegate->delegatefolderViewDidChangeFolder(this, path);
        }
    } else {
        // The path is gone, or it or the folder reached can't be read, so no further attempt is
        // made.
        selectFallback();
    }
    finishSelectPath(isReload);
}

void FolderView::finishSelectPath(bool isReload) {
    if (isReload)
        reloadFolder();
    PLR_TRACE_LOG("<--- setSelectPath");
}

// After the tree changed: a selection still being resolved is asked for again, not the folder the
// tree happens to show meanwhile, which would take the newer request's place.
void FolderView::selectAgain() {
    // A copy, because setSelectPath() takes its path by reference and m_pendingSelectPath is
    // written while that path is in use.
    if (!m_pendingSelectPath.empty())
        setSelectPath(std::string(m_pendingSelectPath), m_pendingSelectReload);
    else if (std::optional<std::string> current = selectPath())
        setSelectPath(*current);
}

// Reports the folder as selected, not as changed, since it differs from the one asked for. / is
// taken when the picture folder can't be read.
void FolderView::selectFallback() {
    const std::string fallback = m_env.layer->isReadable(m_defaultPicturePath) ? m_defaultPicturePath : "/";
    m_treeController.setSelectionIndexPath(expandPathNow(fallback));
    rearrangeObjects();
    if (m_outline != nullptr)
        m_outline->scrollSelectionToVisible();
    if (m_delegate != nullptr)
        m_delegate->delegatefolderViewDidSelectFolder(this, fallback);
}

// Does nothing when the picture folder has no top row. The loop walks a copy of the list, so rows
// changed by the selection or the delegate do not disturb it.
void FolderView::selectDefaultPictureFolder() {
    const FileSystemChildList top = m_root ? m_root->getChildren() : nullptr;
    for (const FileSystemItemPtr& item : top ? *top : FileSystemItemList()) {
        if (item->fullPath() != m_defaultPicturePath)
            continue;
        PLR_TRACE_LOG("Not exist selected folder. change picture folder");
        m_treeController.setSelectionIndexPath(expandPathNow(m_defaultPicturePath));
        rearrangeObjects();
        if (m_delegate != nullptr)
            m_delegate->delegatefolderViewDidSelectFolder(this, item->fullPath());
    }
}

void FolderView::reloadOutline() {
    if (m_outline != nullptr)
        m_outline->reloadData();
}

// Needs a settled selection and no folder being read; otherwise the call is dropped, not put off.
void FolderView::reloadFolder() {
    if (!m_isExpandedSelectFolder || buildingCount() != 0)
        return;
    m_isExpandedSelectFolder = false;
    if (FileSystemItem* selected = m_treeController.selectedItem()) {
        // Owns the item, since makeRoot() below takes the old rows out of the tree.
        FileSystemItemPtr at = selected->shared_from_this();
        // Climbs to the nearest folder that still exists: with /a/b removed, a selection of /a/b/c
        // ends at /a.
        while (at && !m_env.layer->exists(at->fullPath()))
            at = at->parent();
        if (at) {
            at->resetChildren();
            makeRoot();
            const std::string path = at->fullPath();
            const uint64_t request = m_selectRequest;
            runAfter(kSettleMsec, [this, path, request] {
                // A selection asked for during the pause is newer and is kept.
                if (request == m_selectRequest)
                    setSelectPath(path);
            });
        }
    }
    rearrangeObjects();
}

// Posted because the monitor lives on the main thread.
void FolderView::setFolderMonitoring(bool monitoring) {
    postToMain([this, monitoring] {
        if (monitoring) {
            const bool resumed = m_monitoringPaused;
            m_monitoringPaused = false;
            m_folderMonitor.setMonitoringFolders(getMonitoringTargetFolders());
            // A copy, as folderMonitorDidChangeFolder() puts a new list into the monitor after
            // walking this one.
            const std::vector<std::string> folders =
                m_folderMonitor.checkFolders().value_or(std::vector<std::string>());
            if (folders.empty())
                return;
            // Nothing was watched meanwhile: the watched folders are compared with the disk once,
            // which starts the monitor again.
            if (resumed)
                folderMonitorDidChangeFolder(&m_folderMonitor, folders);
            else
                m_folderMonitor.startMonitoring();
        } else {
            m_monitoringPaused = true;
            m_folderMonitor.stopMonitoring();
        }
    });
}

// A watch covers a folder's own entries, so the direct subfolders of an expanded folder are added
// to notice changes inside collapsed ones. An expanded /a with b and c gives /a, /a/b and /a/c;
// with /a/b expanded too, that path comes twice. Expanding / adds nothing.
std::vector<std::string> FolderView::getMonitoringTargetFolders() const {
    std::vector<std::string> folders;
    for (const FileSystemItemPtr& item : m_expanded) {
        if (item->fullPath() == "/")
            continue;
        folders.push_back(item->fullPath());
        for (std::string& sub : item->getSubFolders())
            folders.push_back(std::move(sub));
    }
    return folders;
}

// Stopped first, as a running monitor does not take up a new list. The test below relies on
// setMonitoringFolders() having stored one.
void FolderView::restartMonitoring() {
    m_folderMonitor.stopMonitoring();
    m_folderMonitor.setMonitoringFolders(getMonitoringTargetFolders());
    if (!m_folderMonitor.checkFolders()->empty())
        m_folderMonitor.startMonitoring();
}

// Compares objects, not paths: a new item made for the same path does not count as expanded.
bool FolderView::isExpanded(const FileSystemItem* item) const {
    return std::any_of(m_expanded.begin(), m_expanded.end(),
                       [item](const FileSystemItemPtr& at) { return at.get() == item; });
}

// Compares the directories on disk with the item's children both ways. If the item has a and b and
// the disk a, b, c and x.txt, the file is dropped, a and b are known and c is left over: changed.
// With just a on disk nothing is left over, but known is 1 against 2 children: changed too. A
// folder that can't be listed counts as empty.
bool FolderView::isChangeSubfolder(FileSystemItem* item) {
    FileSystemLayer& layer = *m_env.layer;
    std::optional<std::vector<std::string>> names = layer.listNames(item->fullPath());
    std::vector<std::string> remaining = names.value_or(std::vector<std::string>());
    int64_t known = 0;
    // From the back, so that erasing does not shift the entries still to come.
    for (size_t i = remaining.size(); i-- > 0;) {
        const std::string entry = JoinPath(item->fullPath(), remaining[i]);
        if (!layer.isDirectory(entry)) {
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (item->containtFolder(entry)) {
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
            ++known;
        }
    }
    if (!remaining.empty())
        return true;
    return item->numberOfChildren() != known;
}

// Goes depth first into children whose list is already in place, so unread branches are not
// searched. item itself is not compared; the caller does that.
FileSystemItemPtr FolderView::findItem(const std::string& path, const FileSystemItemPtr& item) {
    FileSystemChildList list = item->children();
    if (!list)
        return nullptr;
    for (const FileSystemItemPtr& child : *list) {
        if (child->fullPath() == path)
            return child;
        if (child->getChildren()) {
            if (FileSystemItemPtr found = findItem(path, child))
                return found;
        }
    }
    return nullptr;
}

// Keeps the monitor stopped while the lists are brought up to date, then starts it on a newly
// built list. Rows, selection and outline are refreshed once for each reported folder found in the
// tree.
void FolderView::folderMonitorDidChangeFolder(FolderMonitor* monitor,
                                              const std::vector<std::string>& folders) {
    PLR_TRACE_LOG("---> didChangeFolder");
    monitor->stopMonitoring();
    {
        std::lock_guard<std::mutex> guard(m_lockMonitor);
        // A selected folder that has vanished gives way to the picture folder before the lists are
        // updated.
        if (FileSystemItem* selected = m_treeController.selectedItem();
            selected != nullptr && !m_env.layer->exists(selected->fullPath()))
            selectDefaultPictureFolder();
        PLR_TRACE_LOG("search update folders");
        for (std::string path : folders) {
            // Dropped so that /a/b/ equals the item path /a/b; the size test keeps / itself.
            if (path.size() > 1 && path.back() == '/')
                path.pop_back();
            bool updated = false;
            const FileSystemChildList top = m_root ? m_root->getChildren() : nullptr;
            // Goes on after a hit, because one folder can appear more than once, such as the
            // picture folder as a top row and again below home. top keeps the old list alive while
            // updates replace it.
            for (size_t i = top ? top->size() : 0; i-- > 0;) {
                const FileSystemItemPtr& item = (*top)[i];
                FileSystemItemPtr node = item->fullPath() == path ? item : findItem(path, item);
                if (!node)
                    continue;
                PLR_TRACE_LOG("find update filesystem node. check sub folders");
                if (isChangeSubfolder(node.get())) {
                    PLR_TRACE_LOG("update sub folders");
                    node->updateChildren();
                    // Items from makeTopItem() have no parent to update.
                    if (!isExpanded(node.get()) && node->parent())
                        node->parent()->updateChildren();
                }
                // Set even when the subfolders are the same: a change of files alone still selects
                // again, and so reaches the delegate as a folder change.
                updated = true;
            }
            if (updated) {
                PLR_TRACE_LOG("update folder. reload view");
                rearrangeObjects();
                selectAgain();
                reloadOutline();
            }
        }
    }
    // Subfolders may have come or gone, so the watch list is built afresh.
    monitor->setCheckFolders(getMonitoringTargetFolders());
    monitor->startMonitoring();
    PLR_TRACE_LOG("<--- didChangeFolder");
}

// The other top items stay the same objects and keep their rows. The new volume goes to the end,
// without the sorting of makeRoot(). Before the root exists a mount is ignored, since makeRoot()
// asks for the mounted volumes itself.
void FolderView::didMount(const std::string& volumePath) {
    if (!m_root)
        return;
    const std::string path = StandardizePath(volumePath);
    if (path == "/")
        return; // listed as File System from the start
    FileSystemChildList current = m_root->getChildren();
    FileSystemItemList list = current ? *current : FileSystemItemList();
    // A volume mounted again replaces its old row instead of standing beside it.
    std::erase_if(list, [&](const FileSystemItemPtr& item) { return item->fullPath() == path; });
    FileSystemItemPtr above = makeTopItem(GetParentPath(path).empty() ? "/" : GetParentPath(path));
    FileSystemItemPtr volume = FileSystemItem::initWithPath(GetFileName(path), above, m_services);
    volume->setDelegate(m_relay);
    list.push_back(volume);
    m_treeController.replaceChildren(m_root.get(),
                                     std::make_shared<const FileSystemItemList>(std::move(list)));
    rearrangeObjects();
    selectAgain();
}

void FolderView::didUnmount(const std::string& volumePath) {
    if (!m_root)
        return;
    const std::string path = StandardizePath(volumePath);
    if (path == "/")
        return;
    // The selection leaves the volume before the row is removed. Folders inside count too:
    // /media/usb matches a selected /media/usb/2020.
    if (std::optional<std::string> selected = selectPath();
        selected && IsSameOrAncestorPath(path, *selected)) {
        const FileSystemChildList top = m_root->getChildren();
        for (const FileSystemItemPtr& item : top ? *top : FileSystemItemList()) {
            if (item->fullPath() != m_defaultPicturePath)
                continue;
            m_treeController.setSelectionIndexPath(expandPathNow(m_defaultPicturePath));
            if (m_delegate != nullptr)
                m_delegate->delegatefolderViewDidSelectFolder(this, item->fullPath());
        }
    }
    FileSystemChildList current = m_root->getChildren();
    FileSystemItemList list = current ? *current : FileSystemItemList();
    std::erase_if(list, [&](const FileSystemItemPtr& item) { return item->fullPath() == path; });
    m_treeController.replaceChildren(m_root.get(),
                                     std::make_shared<const FileSystemItemList>(std::move(list)));
    rearrangeObjects();
}

// Refused while a step is busy. An accepted item is reported at once, without the background read
// and pause of setSelectPath().
bool FolderView::shouldSelectItem(FileSystemItem* item) {
    if (refusesFolder())
        return false;
    if (item != nullptr && m_delegate != nullptr)
        reportSelection(*item);
    return true;
}

// Uses m_delegate without a test, so callers have to check it.
void FolderView::reportSelection(const FileSystemItem& item) {
    // A copy: the folder change waits for the core, where a refresh of the tree may let the item go.
    const std::string path = item.fullPath();
    m_delegate->delegatefolderViewDidSelectFolder(this, path);
}

// Answers whether the row may open and, for a folder not yet in m_expanded, also starts watching
// it and compares its children with the disk. A leaf is refused, and the rows are refreshed to
// show its present state.
bool FolderView::shouldExpandItem(FileSystemItem* item) {
    if (item == nullptr)
        return true;
    if (item->isLeaf()) {
        rearrangeObjects();
        return false;
    }
    if (!isExpanded(item)) {
        FileSystemItemPtr shared = item->shared_from_this();
        m_expanded.push_back(shared);
        if (shared->fullPath() != "/") {
            std::weak_ptr<int> alive = m_alive;
            Dispatcher* dispatcher = m_env.dispatcher;
            // The disk is read in the background and the result applied on the main thread, where
            // child lists change; shared keeps the item alive in between.
            dispatcher->PostToBackground([this, alive, dispatcher, shared] {
                auto update = std::make_shared<FileSystemItem::ChildUpdate>(shared->scanChildrenUpdate());
                dispatcher->PostToMain([this, alive, shared, update] {
                    if (!alive.lock())
                        return;
                    shared->applyChildrenUpdate(std::move(*update));
                    rearrangeObjects();
                });
            });
        }
        restartMonitoring();
    }
    return true;
}

// When the selection lies somewhere below the folder, it moves up to the folder, so that it does
// not stay on a hidden row.
bool FolderView::shouldCollapseItem(FileSystemItem* item) {
    if (item != nullptr) {
        std::erase_if(m_expanded, [item](const FileSystemItemPtr& at) { return at.get() == item; });
        std::optional<QModelIndex> collapsing = m_treeController.indexOfItem(item);
        QModelIndex selected = m_treeController.selectedIndex();
        bool above = false;
        // Starts at the parent of the selected row, so a folder that is itself selected does not
        // count. With /a/b/c selected, collapsing /a is met at the second step. An item the tree
        // does not show skips the loop.
        for (QModelIndex at = selected.parent(); collapsing && at.isValid(); at = at.parent()) {
            if (FolderTreeController::itemAt(at) == item) {
                above = true;
                break;
            }
        }
        // The folder shown stays open under a step.
        if (above && refusesFolder())
            return false;
        if (above) {
            m_treeController.selectIndex(*collapsing);
            rearrangeObjects();
            if (m_delegate != nullptr)
                reportSelection(*item);
        }
    }
    restartMonitoring();
    return true;
}

// Asks shouldCollapseItem() or shouldExpandItem() first, so a refusal holds here too, and so do
// their watching and reporting.
void FolderView::delegateCustomOutlineViewDoubleClick() {
    const QModelIndex selected = m_treeController.selectedIndex();
    if (!selected.isValid() || m_outline == nullptr)
        return;
    FileSystemItem* item = FolderTreeController::itemAt(selected);
    if (m_outline->isItemExpanded(selected)) {
        if (shouldCollapseItem(item))
            m_outline->collapseItem(selected);
    } else if (shouldExpandItem(item)) {
        m_outline->expandItem(selected);
    }
}

// A missing callback counts as not busy.
bool FolderView::refusesFolder() const {
    return m_env.isStepBusy && m_env.isStepBusy();
}

// A missing callback lets the menu open.
bool FolderView::menuWillOpen() const {
    return !(m_env.isCroppingProcess && m_env.isCroppingProcess());
}

std::string FolderView::openFolderMenuTitle() {
    return LocaleStringUtil::getResourceStr("MENU_OPEN_FOLDER");
}

void FolderView::doOpenFolder(FileSystemItem* clickedItem) {
    if (clickedItem != nullptr && m_env.openFolder)
        m_env.openFolder(clickedItem->fullPath());
}

// May come from a reading thread, hence the lock. Each message adds one entry, so a folder read
// twice at a time is listed twice and holds reloadFolder() back until both reads end.
void FolderView::delegateFileSystemItemMakeChildrenStart(FileSystemItem* item) {
    std::lock_guard<std::mutex> guard(m_buildingLock);
    m_building.push_back(item->shared_from_this());
}

void FolderView::delegateFileSystemItemMakeChildrenFinish(FileSystemItem* item) {
    // An expanded folder is opened again, now that its list can show rows.
    if (isExpanded(item) && m_outline != nullptr) {
        if (std::optional<QModelIndex> row = m_treeController.indexOfItem(item)) {
            m_outline->expandItem(*row);
            m_outline->scrollSelectionToVisible();
        }
    }
    bool empty = false;
    {
        std::lock_guard<std::mutex> guard(m_buildingLock);
        auto found = std::find_if(m_building.begin(), m_building.end(),
                                  [item](const FileSystemItemPtr& at) { return at.get() == item; });
        // Takes out one entry, to match one start message.
        if (found != m_building.end())
            m_building.erase(found);
        empty = m_building.empty();
    }
    // The outline is reloaded when no read is left and not after each one; m_buildingLock is
    // already released here.
    if (empty)
        postToMain([this] { reloadOutline(); });
}

size_t FolderView::buildingCount() const {
    std::lock_guard<std::mutex> guard(m_buildingLock);
    return m_building.size();
}
