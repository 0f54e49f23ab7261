/*
 * Turns reload and refresh requests into background passes that work out the index range near the
 * visible part, fetch cells from the delegate and recycle the rest. A request goes through
 * runPass, placeCells and endPass; requests arriving while a pass of the same kind runs are only
 * counted, and endPass answers them with one follow-up. m_lockObj lets one pass run at a time,
 * while m_monitor guards the request counts and the list of running generations. Resizing and
 * scrolling act directly on the host and hold back scroll-driven refreshes meanwhile.
 */
#include "ThumbnailDocumentView.h"

#include <algorithm>
#include <cmath>

#include "DebugLog.h"
#include "Dispatcher.h"

void RecycleQueue::addQueue(const ItemCellPtr& cell) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_recycleArray.push_back(cell);
}

void RecycleQueue::insertQueue(const ItemCellPtr& cell, size_t index) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An index past the end is clamped, so 5 in a queue of two cells appends.
    m_recycleArray.insert(
        m_recycleArray.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_recycleArray.size())), cell);
}

ItemCellPtr RecycleQueue::getQueue() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_recycleArray.empty())
        return nullptr;
    // Cells leave in the order they were added, unless insertQueue put one in front.
    ItemCellPtr cell = m_recycleArray.front();
    m_recycleArray.pop_front();
    return cell;
}

size_t RecycleQueue::count() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_recycleArray.size();
}

ThumbnailDocumentView::ThumbnailDocumentView(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}

ThumbnailDocumentView::~ThumbnailDocumentView() = default;

void ThumbnailDocumentView::syncOnMain(const std::function<void()>& job) {
    m_dispatcher.SyncOnMain(job);
}

std::function<void()> ThumbnailDocumentView::whileAlive(std::function<void()> job) const {
    // The job holds only a weak reference to m_alive, which expires with the view, so a queued job
    // does not prolong the view's life. The check is made once, as the job starts.
    return [alive = std::weak_ptr<const bool>(m_alive), job = std::move(job)] {
        if (!alive.expired())
            job();
    };
}

void ThumbnailDocumentView::reloadData() {
    // The flag is tested again in runPass, which covers requests already queued when shutDown is
    // called.
    if (!m_bShutDown)
        m_dispatcher.PostToBackground(whileAlive([this] { runPass(Pass::Reload); }));
}

void ThumbnailDocumentView::refresh() {
    if (!m_bShutDown)
        m_dispatcher.PostToBackground(whileAlive([this] { runPass(Pass::Refresh); }));
}

void ThumbnailDocumentView::shutDown() {
    m_bShutDown = true;
}

int32_t ThumbnailDocumentView::iReloadData() const {
    return m_iReloadData.load();
}
int32_t ThumbnailDocumentView::iRefreshData() const {
    return m_iRefreshData.load();
}

void ThumbnailDocumentView::setBTerminateReloadAndRefreshData(bool terminate) {
    // runPass tests the flag under the same lock, so once this returns with true no new pass gets
    // beyond that test. Requests made while it is set are dropped, not kept for later.
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    m_bTerminate = terminate;
}

uint64_t ThumbnailDocumentView::advanceGeneration() {
    // A starting pass reads the generation and registers itself under this lock, so it is listed
    // either with the old number or with the new one.
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    return ++m_generation;
}

// True while a pass of an earlier generation is still registered: with generation 3 current, a
// running pass from 2 counts and one from 3 does not.
bool ThumbnailDocumentView::olderPassesRunning() const {
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    const uint64_t current = m_generation.load();
    return std::any_of(m_runningGenerations.begin(), m_runningGenerations.end(),
                       [current](uint64_t generation) { return generation < current; });
}

bool ThumbnailDocumentView::stopRequested(uint64_t generation) const {
    return m_bTerminate.load() || generation != m_generation.load();
}

QRectF ThumbnailDocumentView::getVisibleRect() const {
    QRectF rect;
    // The host may be asked only on the main thread, so a pass thread waits here for the answer
    // and must not hold m_monitor, which recycle takes on the main thread. Without a host the
    // rectangle is empty.
    const_cast<ThumbnailDocumentView*>(this)->syncOnMain([&] {
        if (m_host != nullptr)
            rect = m_host->clipBounds();
    });
    return rect;
}

int32_t ThumbnailDocumentView::numOfGeneratedObjects() const {
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
    if (pitch <= 0)
        return 0;
    // The fraction is dropped: a width of 1000 with a pitch of 130 gives 7. The callers' margin of
    // 4 covers cells that are cut off at the edges.
    return static_cast<int32_t>(getVisibleRect().width() / pitch);
}

int64_t ThumbnailDocumentView::getCurrentFirstIndex(const QRectF& rect) const {
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
    if (pitch <= 0)
        return 0;
    // A left edge of 400 with a pitch of 130 gives 3, the cell partly scrolled out. Negative
    // positions give 0.
    const auto index = static_cast<int64_t>(rect.left() / pitch);
    return index <= 0 ? 0 : index;
}

std::pair<int64_t, int64_t> ThumbnailDocumentView::getVisibleItemIndex() const {
    return {getCurrentFirstIndex(getVisibleRect()), numOfGeneratedObjects()};
}

void ThumbnailDocumentView::setFrameIfDiffers(const QRectF& frame) {
    if (frame == m_frame)
        return;
    m_frame = frame;
    if (m_host != nullptr)
        m_host->documentFrameChanged(frame);
}

void ThumbnailDocumentView::resizeDocumentView(int32_t count) {
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
    // The width counts the spacing after the last cell too, so width divided by count gives the
    // pitch back; resizeData relies on this.
    setFrameIfDiffers(QRectF(0, 0, count * pitch, size.height()));
}

QRectF ThumbnailDocumentView::itemRectAtIndex(int64_t index) const {
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
    return {static_cast<double>(index) * pitch, m_bottomMargin, size.width(), size.height()};
}

void ThumbnailDocumentView::setItemRectAtIndex(ItemCell& cell, int64_t index) {
    cell.setFrame(itemRectAtIndex(index));
}

void ThumbnailDocumentView::addSubview(const ItemCellPtr& cell) {
    m_subviews.push_back(cell);
    if (m_host != nullptr)
        m_host->cellAdded(*cell);
}

void ThumbnailDocumentView::removeSubview(ItemCell* cell) {
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(),
                              [cell](const ItemCellPtr& subview) { return subview.get() == cell; });
    if (found == m_subviews.end())
        return;
    // Keeps the cell alive until the host has been told, since the erased entry may have been its
    // last owner.
    const ItemCellPtr keep = *found;
    m_subviews.erase(found);
    if (m_host != nullptr)
        m_host->cellRemoved(*keep);
}

ItemCellPtr ThumbnailDocumentView::cellWithTag(int64_t tag) const {
    for (const ItemCellPtr& cell : m_subviews) {
        if (cell->ItemTag() == tag)
            return cell;
    }
    return nullptr;
}

ItemCell* ThumbnailDocumentView::viewWithItemTag(int64_t tag) const {
    return cellWithTag(tag).get();
}

ItemCell* ThumbnailDocumentView::itemAtIndex(int64_t index) const {
    // Searches by position, not by tag: the match is the cell whose frame covers the left edge
    // that the index has at the current item size.
    const double x = itemRectAtIndex(index).x();
    for (const ItemCellPtr& cell : m_subviews) {
        const QRectF frame = cell->frame();
        if (frame.x() <= x && x < frame.x() + frame.width())
            return cell.get();
    }
    return nullptr;
}

std::vector<ItemCellPtr> ThumbnailDocumentView::visibleItems() const {
    return m_subviews;
}

void ThumbnailDocumentView::recycleWhere(bool all) {
    const int64_t first = m_firstIndex.load();
    // Cells past the list's end show entries that are gone.
    const int64_t last = std::min<int64_t>(m_lastIndex.load(), m_totalItemNum.load() - 1);
    // Iterates over a copy because removeSubview erases from m_subviews. With 10 entries and a
    // last index of 14 the limit is 9; with an empty list it is -1, so every cell with a tag of 0
    // or more goes.
    const std::vector<ItemCellPtr> subviews = m_subviews;
    for (const ItemCellPtr& cell : subviews) {
        if (all || cell->ItemTag() < first || cell->ItemTag() > last) {
            m_itemCellObjects.addQueue(cell);
            removeSubview(cell.get());
        }
    }
}

void ThumbnailDocumentView::recycle() {
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    recycleWhere(false);
}

void ThumbnailDocumentView::recycleAllViews() {
    std::lock_guard<std::recursive_mutex> lock(m_monitor);
    recycleWhere(true);
}

void ThumbnailDocumentView::clearItemCells() {
    recycleWhere(true);
}

void ThumbnailDocumentView::recycleToindex(int64_t tag) {
    if (ItemCellPtr cell = cellWithTag(tag)) {
        m_itemCellObjects.addQueue(cell);
        removeSubview(cell.get());
    }
}

ItemCellPtr ThumbnailDocumentView::getRecycleView() {
    return m_itemCellObjects.getQueue();
}

void ThumbnailDocumentView::updateItem(int64_t tag) {
    // Held through the call: the delegate reads the core, whose waits serve posted work that may
    // take the cell out of the strip and let it go.
    if (const ItemCellPtr cell = cellWithTag(tag))
        m_delegate->delegateThumbnailDocumentViewUpdateItem(this, cell.get());
}

void ThumbnailDocumentView::updateCellPosition() {
    const std::vector<ItemCellPtr> subviews = m_subviews;
    std::vector<int64_t> seen;
    for (const ItemCellPtr& cell : subviews) {
        m_delegate->delegateThumbnailDocumentViewItemPosition(this, cell.get());
        // Read after the delegate call, so a tag changed there is the one checked. Duplicates are
        // logged, not repaired.
        const int64_t tag = cell->ItemTag();
        if (std::find(seen.begin(), seen.end(), tag) != seen.end())
            PLR_TRACE_LOG("Duplicate TagID [%ld]", static_cast<long>(tag));
        seen.push_back(tag);
    }
}

void ThumbnailDocumentView::didScroll() {
    // resizeData and scrollToIndex move the clip origin themselves; a scroll reported while they
    // do so must not start a refresh.
    if (!m_bResizeData && !m_bMoveIndex)
        refresh();
}

void ThumbnailDocumentView::moveToIndex(int64_t positions) {
    if (m_host != nullptr) {
        const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
        const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
        const QRectF bounds = m_host->clipBounds();
        // The argument is a distance in cells from the current position, not a target index: from
        // x 260, 2 cells at a pitch of 130 lead to 520.
        m_host->setClipBoundsOrigin(QPointF(bounds.x() + static_cast<double>(positions) * pitch, bounds.y()));
    }
    refresh();
}

void ThumbnailDocumentView::scrollToIndex(int64_t index) {
    if (m_host == nullptr)
        return;
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double pitch = size.width() + m_delegate->delegateThumbnailDocumentViewItemSpacing();
    const double x = static_cast<double>(index) * pitch;
    const QRectF item(x, 0, size.width(), size.height());
    const QRectF bounds = m_host->clipBounds();
    if (bounds.contains(item))
        return;
    // The target cell is created before scrolling, because m_bMoveIndex suppresses the refresh
    // that would otherwise bring it in. If the delegate has no cell, the strip does not scroll.
    if (viewWithItemTag(index) == nullptr) {
        ItemCellPtr cell = m_delegate->delegateThumbnailDocumentViewItemView(this, index);
        if (!cell)
            return;
        cell->setItemTag(index);
        setItemRectAtIndex(*cell, index);
        addSubview(cell);
    }
    m_bMoveIndex = true;
    // An item to the right is brought flush with the right edge, one to the left with the left
    // edge. An item at x 1300, 120 wide, in a view 1000 wide at 500 gives 1300 + 120 - 1000 = 420.
    const double newX = bounds.x() < x ? x + size.width() - bounds.width() : x;
    m_host->setClipBoundsOrigin(QPointF(newX, bounds.y()));
    m_bMoveIndex = false;
}

void ThumbnailDocumentView::resizeData(int64_t referenceIndex) {
    // Every return below must clear this flag, or didScroll would stop refreshing.
    m_bResizeData = true;
    const int64_t total = m_delegate->delegateThumbnailDocumentViewItemNum();
    m_totalItemNum = total;
    if (total == 0) {
        // With both ends at -1, recycle takes out every cell with a tag of 0 or more.
        m_firstIndex = -1;
        m_lastIndex = -1;
        recycle();
        m_bResizeData = false;
        return;
    }
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    const double spacing = m_delegate->delegateThumbnailDocumentViewItemSpacing();
    if (size.width() == 0 || size.height() == 0) {
        m_bResizeData = false;
        return;
    }
    const double pitch = size.width() + spacing;
    const double oldWidth = m_frame.width();
    // The change in pitch per cell, the old pitch being taken from the old row width. A reference
    // index of -1 means no cell is to be held in place.
    const double delta = referenceIndex == -1 ? 0.0 : pitch - oldWidth / static_cast<double>(total);
    double fraction = 0.0;
    // The scroll position is kept as a share of the row's width: 500 of 2000 becomes 650 of 2600.
    if (m_host != nullptr && oldWidth != 0)
        fraction = m_host->clipBounds().x() / oldWidth;
    const double newWidth = static_cast<double>(total) * pitch;
    setFrameIfDiffers(QRectF(0, 0, newWidth, size.height()));
    if (m_host != nullptr)
        m_host->setClipBoundsOrigin(QPointF(fraction * newWidth, m_host->clipBounds().y()));

    const int32_t n = numOfGeneratedObjects();
    m_numOfObject = n + 4;
    m_firstIndex = static_cast<int32_t>(getCurrentFirstIndex(getVisibleRect()));
    m_lastIndex = m_firstIndex + n + 4;
    // Cells already in the strip move to their new places at once, without waiting for a pass;
    // their y stays.
    for (const ItemCellPtr& cell : std::vector<ItemCellPtr>(m_subviews)) {
        cell->setFrame(QRectF(static_cast<double>(cell->ItemTag()) * pitch, cell->frame().y(), size.width(),
                              size.height()));
    }
    if (referenceIndex == -1 || m_host == nullptr) {
        recycle();
        m_bResizeData = false;
        return;
    }
    const QRectF bounds = m_host->clipBounds();
    const double b = bounds.x();
    // Shifts the origin to hold the reference cell near its old place on screen. With 20 entries,
    // a pitch going from 100 to 130 and the origin from 500 to 650, index 10 gives k = 6 and t =
    // 1300 - 180 = 1120. In a view 1000 wide the origin becomes 830, so the cell sits 470 from the
    // left edge, against 500 before.
    const auto k = static_cast<int64_t>((static_cast<double>(referenceIndex) * pitch - b) / pitch + 1.0);
    const double t = static_cast<double>(referenceIndex) * pitch - delta * static_cast<double>(k);
    if (t > b && b + bounds.width() > t + size.width())
        m_host->setClipBoundsOrigin(QPointF(b + delta * static_cast<double>(k), bounds.y()));
    m_bResizeData = false;
}

void ThumbnailDocumentView::runPass(Pass pass) {
    std::atomic<int32_t>& count = counter(pass);
    uint64_t generation = 0;
    {
        // Held only for this block: later steps wait for the main thread, where recycle takes the
        // same lock.
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        if (m_bTerminate || m_bShutDown) {
            count = 0;
            return;
        }
        // A pass of this kind is already queued on m_lockObj or running. The raised count makes
        // its loop stop early and endPass start a follow-up.
        if (count != 0) {
            ++count;
            return;
        }
        count = 1;
        generation = m_generation.load();
        m_runningGenerations.push_back(generation);
    }
    // Reload and refresh have separate counters, so one of each can get this far; this lock makes
    // them take turns.
    std::unique_lock<std::mutex> passLock(m_lockObj);
    Outcome outcome = Outcome::Normal;
    const int64_t total = m_delegate->delegateThumbnailDocumentViewItemNum();
    m_totalItemNum = total;
    const QSizeF size = m_delegate->delegateThumbnailDocumentViewItemSize();
    if (total == 0) {
        m_firstIndex = -1;
        m_lastIndex = -1;
        if (pass == Pass::Reload) {
            syncOnMain([this] { recycle(); });
            syncOnMain([this] { setFrameIfDiffers(QRectF()); });
        }
        outcome = Outcome::Empty;
    } else if (size.width() == 0 || size.height() == 0) {
        outcome = Outcome::NoSize;
    } else {
        // The row's frame follows the item size of the moment it is set, not of the pass's start: a
        // resize in between would shrink the row back and clamp the strip's scroll position.
        const auto fitRow = [this, total] { resizeDocumentView(static_cast<int32_t>(total)); };
        const int32_t n = numOfGeneratedObjects();
        m_numOfObject = n + 4;
        // A refresh fits the row first, so that any change this makes to the scroll position is in
        // before the range is read. A reload does it after placing, in one main-thread step with
        // the recycling.
        if (pass == Pass::Refresh)
            syncOnMain(fitRow);
        m_firstIndex = static_cast<int32_t>(getCurrentFirstIndex(getVisibleRect()));
        // The end is inclusive: first 3 and n = 7 give 3 to 14, twelve cells.
        m_lastIndex = m_firstIndex + n + 4;
        outcome = placeCells(pass, generation);
        if (outcome == Outcome::Normal) {
            if (pass == Pass::Reload) {
                syncOnMain([&] {
                    fitRow();
                    // Cells the new range no longer keeps wait in the queue for reuse.
                    recycle();
                });
            } else
                syncOnMain([this] { recycle(); });
        }
    }
    endPass(pass, outcome, generation, passLock);
}

ThumbnailDocumentView::Outcome ThumbnailDocumentView::placeCells(Pass pass, uint64_t generation) {
    const int64_t total = m_totalItemNum.load();
    std::atomic<int32_t>& count = counter(pass);
    // Both ends are atomics and the last one is read anew each round, so a resizeData on the main
    // thread can move the end during the loop.
    for (int64_t i = m_firstIndex.load(); i <= m_lastIndex.load(); ++i) {
        if (stopRequested(generation))
            return Outcome::Terminated;
        // A count above 1 means a newer request has come in; its follow-up will place the
        // remaining cells.
        if (i >= total || count.load() > 1)
            break;
        bool placed = true;
        syncOnMain([&] {
            // Stopped while this step waited for the main thread: no more cells.
            if (stopRequested(generation))
                return;
            ItemCellPtr existing = cellWithTag(i);
            if (pass == Pass::Refresh && existing) {
                const QRectF before = existing->frame();
                // The plain cell only computes the frame, so an existing cell that already sits
                // right is not touched.
                ItemCell probe;
                setItemRectAtIndex(probe, i);
                if (probe.frame() != before)
                    existing->setFrame(probe.frame());
                return;
            }
            // At the front of the queue it is the next one getRecycleView hands out, so the entry
            // can be refilled in its own cell. It stays in m_subviews meanwhile, hence the check
            // before addSubview.
            if (existing)
                m_itemCellObjects.insertQueue(existing, 0);
            ItemCellPtr cell = m_delegate->delegateThumbnailDocumentViewItemView(this, i);
            if (!cell) {
                placed = false;
                return;
            }
            cell->setItemTag(i);
            setItemRectAtIndex(*cell, i);
            if (std::none_of(m_subviews.begin(), m_subviews.end(),
                             [&](const ItemCellPtr& subview) { return subview == cell; }))
                addSubview(cell);
        });
        // The return inside the job leaves only the job, so the flag carries the failure out here.
        if (!placed)
            return Outcome::NoCell;
    }
    return Outcome::Normal;
}

void ThumbnailDocumentView::endPass(Pass pass, Outcome outcome, uint64_t generation,
                                    std::unique_lock<std::mutex>& passLock) {
    enum class Follow { None, Reload, Refresh, ReloadInBackground };
    std::atomic<int32_t>& count = counter(pass);
    bool finish = false;
    bool finishInBackground = false;
    Follow follow = Follow::None;
    {
        std::lock_guard<std::recursive_mutex> lock(m_monitor);
        auto found = std::find(m_runningGenerations.begin(), m_runningGenerations.end(), generation);
        if (found != m_runningGenerations.end())
            m_runningGenerations.erase(found);
        // The requests that arrived during the pass: three of them leave the count at 4 and 3
        // remaining, which still lead to at most one follow-up.
        const int32_t remaining = count.load() - 1;
        // Asked again because a stop during the last cell's step lets the loop end as Normal. A
        // stopped pass starts no follow-up and sends no finish.
        if (outcome == Outcome::Terminated || stopRequested(generation)) {
            count = 0;
        } else if (outcome == Outcome::NoCell) {
            // The list became shorter than the pass assumed: start over with a full reload.
            count = 0;
            follow = pass == Pass::Reload ? Follow::ReloadInBackground : Follow::Reload;
            finish = finishInBackground = pass == Pass::Reload;
        } else if (remaining <= 0) {
            count = 0;
            // A lone pass reports its finish, except a refresh that found no item size.
            finish = !(pass == Pass::Refresh && outcome == Outcome::NoSize);
        } else {
            // The count returns to 0 before a follow-up is posted, or runPass would only count
            // that follow-up and not run it.
            count = 0;
            if (pass == Pass::Reload) {
                follow = outcome == Outcome::NoSize ? Follow::None : Follow::Reload;
                finish = true;
            } else if (outcome == Outcome::Empty) {
                follow = Follow::Refresh;
                finish = true;
            } else {
                // A refresh overtaken by newer requests sends no finish here; that is left to the
                // passes that follow.
                follow = outcome == Outcome::NoSize ? Follow::Reload : Follow::Refresh;
            }
        }
        switch (follow) {
        case Follow::Reload:
            m_dispatcher.PostToMain(whileAlive([this] { reloadData(); }));
            break;
        case Follow::Refresh:
            m_dispatcher.PostToMain(whileAlive([this] { refresh(); }));
            break;
        case Follow::ReloadInBackground:
            reloadData();
            break;
        case Follow::None:
            break;
        }
    }
    // Released before the delegate is called, so its handler does not run under the pass lock,
    // which is not recursive.
    passLock.unlock();
    if (!finish)
        return;
    if (finishInBackground)
        m_dispatcher.PostToBackground(
            whileAlive([this] { m_delegate->delegateThumbnailDocumentViewReloadDataFinish(this); }));
    else
        m_delegate->delegateThumbnailDocumentViewReloadDataFinish(this);
}
