#include "ThumbnailScrollView.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QtGlobal>

#include "DebugLog.h"
#include "Dispatcher.h"
#include "ThumbnailItem.h"

namespace {

// Lists the cell among those being filled while the scope lasts.
class FillingScope {
public:
    FillingScope(std::vector<ThumbnailCellPtr>& cells, const ThumbnailCellPtr& cell)
        : m_cells(cells), m_cell(cell) {
        m_cells.push_back(cell);
    }
    ~FillingScope() { m_cells.erase(std::find(m_cells.begin(), m_cells.end(), m_cell)); }
    FillingScope(const FillingScope&) = delete;
    FillingScope& operator=(const FillingScope&) = delete;

private:
    std::vector<ThumbnailCellPtr>& m_cells;
    ThumbnailCellPtr m_cell;
};

} // namespace

ThumbnailScrollView::ThumbnailScrollView(Dispatcher& dispatcher, ThumbnailDocumentHost* host,
                                         CellFactory makeCell, QSizeF itemSize)
    : m_dispatcher(dispatcher), m_host(host), m_makeCell(std::move(makeCell)), m_thumbnailItemSize(itemSize) {
}

ThumbnailScrollView::~ThumbnailScrollView() = default;

void ThumbnailScrollView::setItemSize(const QSizeF& size) {
    std::lock_guard<std::mutex> lock(m_geometryLock);
    m_thumbnailItemSize = size;
}

QSizeF ThumbnailScrollView::delegateThumbnailDocumentViewItemSize() {
    std::lock_guard<std::mutex> lock(m_geometryLock);
    return m_thumbnailItemSize;
}

double ThumbnailScrollView::delegateThumbnailDocumentViewItemSpacing() {
    std::lock_guard<std::mutex> lock(m_geometryLock);
    return m_itemSpacing;
}

int64_t ThumbnailScrollView::findFileId(const ThumbnailFileList& list, const std::string& fileID) {
    auto found = std::find(list.begin(), list.end(), fileID);
    return found == list.end() ? -1 : static_cast<int64_t>(found - list.begin());
}

ThumbnailFileList ThumbnailScrollView::thumbnailFileIDs() const {
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    return m_thumbnailFileIDs;
}

size_t ThumbnailScrollView::count() const {
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    return m_thumbnailFileIDs.size();
}

ItemCell* ThumbnailScrollView::itemAtIndex(int64_t index) const {
    return m_documentView ? m_documentView->itemAtIndex(index) : nullptr;
}

void ThumbnailScrollView::clearItemCells() {
    if (m_documentView)
        m_documentView->clearItemCells();
}

bool ThumbnailScrollView::displayCenterActiveThumbnailItem(int64_t index, std::pair<int64_t, int64_t> range) {
    if (index == -1)
        return false;
    m_documentView->setBMoveIndex(true);
    m_documentView->moveToIndex(index - range.first - range.second / 2);
    m_documentView->setBMoveIndex(false);
    return true;
}

void ThumbnailScrollView::reloadPath() {
    // A list handed in while this one was applied is newer: the reload's end applies it.
    m_documentView->reloadData();
    m_isDataSourceSetting = false;
}

void ThumbnailScrollView::setDataSource(ThumbnailFileList list, ThumbnailItemDelegate* itemDelegate,
                                        ThumbnailListReason reason) {
    PLR_TRACE();
    if (!m_documentView) {
        m_documentView = std::make_unique<ThumbnailDocumentView>(m_dispatcher);
        m_documentView->setBottomMargin(0.0);
        m_documentView->setHost(m_host);
        m_documentView->setDelegate(this);
    }
    m_itemDelegate = itemDelegate;
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        if (m_nextThumbnailFileIDs || m_documentView->iReloadData() > 0 ||
            m_documentView->iRefreshData() > 0 || m_isDataSourceSetting) {
            m_nextThumbnailFileIDs = std::move(list);
            // A newer list of the same files must not undo the start a new view asked for.
            if (StartsAtFirstFile(reason))
                m_nextReason = reason;
            return;
        }
        m_isDataSourceSetting = true;
        m_lastThumbnailFileIDs = std::move(m_thumbnailFileIDs);
        m_thumbnailFileIDs = list;
    }
    // Only this main-thread call changes the previous list, and a call nested in this one waits
    // behind the setting flag: read in place rather than copied for every list.
    const ThumbnailFileList& previous = m_lastThumbnailFileIDs;
    if (list.empty()) {
        // The next folder's files may come before this reload has emptied the row.
        if (StartsAtFirstFile(reason) && m_host != nullptr)
            m_host->setClipBoundsOrigin(QPointF(0.0, m_host->clipBounds().y()));
        for (const ItemCellPtr& item : m_documentView->visibleItems()) {
            if (auto* cell = dynamic_cast<ThumbnailCell*>(item.get()))
                cell->thumbnailImageView()->cleraImage();
        }
        m_documentView->reloadData();
        m_isDataSourceSetting = false;
        return;
    }
    if (m_delegate != nullptr) {
        if (std::optional<double> spacing = m_delegate->delegateThumbnailScrollViewItemSpacing()) {
            std::lock_guard<std::mutex> lock(m_geometryLock);
            m_itemSpacing = *spacing;
        }
    }
    m_documentView->resizeDocumentView(static_cast<int32_t>(list.size()));
    std::pair<int64_t, int64_t> range = m_documentView->getVisibleItemIndex();
    const std::optional<std::string> selected =
        m_delegate != nullptr ? m_delegate->delegateThumbnailScrollViewSelected(this) : std::nullopt;

    int64_t anchor = -1;
    if (!selected && !m_isManualScrolled) {
        // Nothing to anchor on and no place the user scrolled to. A new filter, order or folder
        // starts at the first file, not where the longer list stood; any other list keeps the place
        // in view, within the new row so that the cells there are placed.
        if (m_host != nullptr) {
            const QRectF bounds = m_host->clipBounds();
            const double last = std::max(0.0, m_documentView->frame().width() - bounds.width());
            const double x = StartsAtFirstFile(reason) ? 0.0 : std::clamp(bounds.x(), 0.0, last);
            m_host->setClipBoundsOrigin(QPointF(x, bounds.y()));
        }
        reloadPath();
        return;
    }
    if (selected && !m_isManualScrolled) {
        anchor = findFileId(previous, *selected);
        if (!displayCenterActiveThumbnailItem(anchor, range)) {
            reloadPath();
            return;
        }
        range = m_documentView->getVisibleItemIndex();
        if (anchor < range.first || anchor > range.first + range.second) {
            m_documentView->setBMoveIndex(true);
            m_documentView->scrollToIndex(m_isManualScrolled ? range.first + range.second / 2 : anchor);
            m_documentView->setBMoveIndex(false);
        } else if (!m_isManualScrolled) {
            // Moving by whole positions keeps the offset within a cell: where only a cell or two
            // fit, that can leave the active one mostly hidden at an edge. Scrolling to a cell
            // already wholly shown changes nothing.
            m_documentView->setBMoveIndex(true);
            m_documentView->scrollToIndex(anchor);
            m_documentView->setBMoveIndex(false);
        }
    } else if (selected) {
        anchor = 0;
    } else {
        anchor = range.first + range.second / 2;
    }

    // Bounds are checked rather than trusted: a bad anchor falls back to a full reload.
    if (anchor < 0 || anchor >= static_cast<int64_t>(previous.size())) {
        if (anchor < 0)
            qWarning("Fail!! %s", "anchor index out of range");
        reloadPath();
        return;
    }
    const int64_t moved = findFileId(list, previous[static_cast<size_t>(anchor)]);
    if (moved == -1) {
        reloadPath();
        return;
    }
    // Files may have come or gone around an anchor that stays put, so every cell is re-tagged for
    // its own file before the refresh; otherwise a cell would keep the file of its old position.
    m_documentView->updateCellPosition();
    if (moved == anchor) {
        m_documentView->refresh();
    } else {
        m_documentView->setBMoveIndex(true);
        m_documentView->moveToIndex(moved - anchor);
        m_documentView->setBMoveIndex(false);
    }
    m_isDataSourceSetting = false;
}

ItemCellPtr ThumbnailScrollView::delegateThumbnailDocumentViewItemView(ThumbnailDocumentView* view,
                                                                       int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(count()))
        return nullptr;
    ThumbnailCellPtr cell = std::dynamic_pointer_cast<ThumbnailCell>(view->getRecycleView());
    if (!cell)
        cell = m_makeCell();
    if (!cell)
        return nullptr;
    {
        // The entry is read and given to the cell at once, and the cell counts as filled from then
        // on: its fill reads the core, whose waits serve posted work, and a rename served there must
        // reach this cell as it reaches the placed ones.
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        if (index >= static_cast<int64_t>(m_thumbnailFileIDs.size()))
            return nullptr;
        const std::string& fileID = m_thumbnailFileIDs[static_cast<size_t>(index)];
        // A cell that changes file shows no stale thumbnail meanwhile.
        if (cell->thumbnailImageView()->fileID() != fileID)
            cell->thumbnailImageView()->cleraImage();
        cell->setFileID(fileID);
    }
    {
        const FillingScope filling(m_fillingCells, cell);
        cell->setDelegate(m_itemDelegate);
        cell->replaceContentItemFileID();
        cell->setContentItemView();
    }
    cell->thumbnailImageView()->readData();
    return cell;
}

int64_t ThumbnailScrollView::delegateThumbnailDocumentViewItemNum() {
    return static_cast<int64_t>(count());
}

void ThumbnailScrollView::delegateThumbnailDocumentViewUpdateItem(ThumbnailDocumentView* view,
                                                                  ItemCell* item) {
    auto* cell = dynamic_cast<ThumbnailCell*>(item);
    if (cell == nullptr)
        return;
    const int64_t tag = item->ItemTag();
    cell->updateItem();
    // The update's lookup serves posted work: a cell that left the strip or shows another entry
    // meanwhile gets its marks when it is placed again.
    if (view == nullptr || view->viewWithItemTag(tag) != item)
        return;
    // Selected, active and link-border marks are renewed with the content.
    if (auto* thumbnail = dynamic_cast<ThumbnailItem*>(cell))
        if (ThumbnailItemDelegate* owner = thumbnail->delegate())
            owner->delegateTumbnailItemSetItemState(thumbnail);
}

void ThumbnailScrollView::delegateThumbnailDocumentViewReloadDataFinish(ThumbnailDocumentView*) {
    PLR_TRACE();
    m_dispatcher.SyncOnMain([this] {
        ThumbnailFileList next;
        ThumbnailListReason reason = ThumbnailListReason::Update;
        {
            // Taken under the lock and applied after it: the list's cells are filled from the core,
            // whose waits serve posted work that takes other locks, and threads that rename files
            // wait for this one.
            std::lock_guard<std::recursive_mutex> lock(m_monitor);
            if (!m_nextThumbnailFileIDs)
                return;
            next = std::move(*m_nextThumbnailFileIDs);
            m_nextThumbnailFileIDs.reset();
            reason = std::exchange(m_nextReason, ThumbnailListReason::Update);
        }
        setDataSource(std::move(next), m_itemDelegate, reason);
    });
}

void ThumbnailScrollView::delegateThumbnailDocumentViewItemPosition(ThumbnailDocumentView* view,
                                                                    ItemCell* item) {
    auto* cell = dynamic_cast<ThumbnailCell*>(item);
    if (cell == nullptr)
        return;
    int64_t index = -1;
    {
        // Searched in place: a copy of a long list for each visible cell made every list update
        // cost as much as the folder is large.
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        index = findFileId(m_thumbnailFileIDs, cell->fileID());
    }
    cell->setItemTag(index);
    view->setItemRectAtIndex(*cell, index);
}

void ThumbnailScrollView::updateFileID(const std::string& oldID, const std::string& newID, bool redraw) {
    const auto rename = [&](ThumbnailFileList& list) {
        auto found = std::find(list.begin(), list.end(), oldID);
        if (found == list.end())
            return false;
        *found = newID;
        return true;
    };
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        // A list waiting for the running pass was taken before the rename: applied as it is, it
        // would bring back an ID the registry no longer knows.
        if (m_nextThumbnailFileIDs)
            rename(*m_nextThumbnailFileIDs);
        if (!rename(m_thumbnailFileIDs))
            return;
    }
    m_dispatcher.SyncOnMain([&] {
        if (!m_documentView)
            return;
        // The placed cells and those a pass fills now, gathered before any of them is updated:
        // the updates serve posted work.
        std::vector<ThumbnailCellPtr> renamed;
        std::vector<ThumbnailCellPtr> cells = m_fillingCells;
        for (const ItemCellPtr& item : m_documentView->visibleItems())
            if (auto cell = std::dynamic_pointer_cast<ThumbnailCell>(item))
                cells.push_back(std::move(cell));
        for (const ThumbnailCellPtr& cell : cells)
            if (cell->fileID() == oldID && std::find(renamed.begin(), renamed.end(), cell) == renamed.end())
                renamed.push_back(cell);
        for (const ThumbnailCellPtr& cell : renamed) {
            cell->setFileID(newID);
            cell->replaceContentItemFileID();
            cell->setContentItemView();
            // A read asked for under the old ID finds no file once the registry knows only the new
            // one, and a result it brings meanwhile is not shown under the new ID: a cell still
            // without its thumbnail asks again. Checked after the updates, whose waits may run it.
            if (redraw || cell->thumbnailImageView()->image().isNull())
                cell->thumbnailImageView()->readData();
        }
    });
}

void ThumbnailScrollView::recycleView() {
    m_dispatcher.PostToBackground([this] {
        ThumbnailDocumentView* view = m_documentView.get();
        if (view == nullptr)
            return;
        if (view->iReloadData() >= 1 || view->iRefreshData() >= 1) {
            view->setBTerminateReloadAndRefreshData(true);
            std::lock_guard<std::recursive_mutex> lock(m_monitor);
            m_nextThumbnailFileIDs.reset();
            m_nextReason = ThumbnailListReason::Update;
        }
        // Passes begun before this point stop at their next check; the strip is emptied only
        // once none of them still places cells.
        view->advanceGeneration();
        while (view->iReloadData() != 0 || view->iRefreshData() != 0 || view->olderPassesRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        view->setBTerminateReloadAndRefreshData(false);
        m_dispatcher.SyncOnMain([view] { view->recycleAllViews(); });
    });
}
