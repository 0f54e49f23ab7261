// The document view of the thumbnail strip: one row of equal cells of which only those in and near
// the visible part exist; cells that leave that range wait in a reuse queue. Reload and refresh
// passes run off the main thread and place cells synchronously on it. Coordinates are the strip's
// own: cell i at x = i x pitch, y = bottomMargin, y growing upwards; the widget converts.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Dispatcher;
class ThumbnailDocumentView;

// Base of every cell of the strip; its tag is the index of the list entry it shows.
class ItemCell {
public:
    virtual ~ItemCell() = default;
    int64_t ItemTag() const { return m_itemTag; }
    void setItemTag(int64_t tag) { m_itemTag = tag; }
    QRectF frame() const { return m_frame; }
    virtual void setFrame(const QRectF& frame) { m_frame = frame; }

private:
    int64_t m_itemTag = 0;
    QRectF m_frame;
};
using ItemCellPtr = std::shared_ptr<ItemCell>;

class RecycleQueue {
public:
    void addQueue(const ItemCellPtr& cell);
    void insertQueue(const ItemCellPtr& cell, size_t index);
    // The front cell, or null when the queue is empty.
    ItemCellPtr getQueue();
    size_t count() const;

private:
    mutable std::recursive_mutex m_lock;
    std::deque<ItemCellPtr> m_recycleArray;
};

class ThumbnailDocumentViewDelegate {
public:
    virtual ~ThumbnailDocumentViewDelegate() = default;
    // Asked from the pass threads too.
    virtual QSizeF delegateThumbnailDocumentViewItemSize() = 0;
    virtual double delegateThumbnailDocumentViewItemSpacing() = 0;
    // Main thread: the cell for list entry index (taken from getRecycleView first), or null.
    virtual ItemCellPtr delegateThumbnailDocumentViewItemView(ThumbnailDocumentView* view, int64_t index) = 0;
    virtual int64_t delegateThumbnailDocumentViewItemNum() = 0;
    virtual void delegateThumbnailDocumentViewUpdateItem(ThumbnailDocumentView* view, ItemCell* item) = 0;
    // Never sent on the main thread by the view itself.
    virtual void delegateThumbnailDocumentViewReloadDataFinish(ThumbnailDocumentView* view) = 0;
    virtual void delegateThumbnailDocumentViewItemPosition(ThumbnailDocumentView* view, ItemCell* item) = 0;
};

// What the view needs of the scroll area around it (its "superview"); main thread only.
class ThumbnailDocumentHost {
public:
    virtual ~ThumbnailDocumentHost() = default;
    // The visible rectangle in document coordinates.
    virtual QRectF clipBounds() const = 0;
    virtual void setClipBoundsOrigin(const QPointF& origin) = 0;
    virtual void documentFrameChanged(const QRectF& frame) = 0;
    virtual void cellAdded(ItemCell& cell) = 0;
    virtual void cellRemoved(ItemCell& cell) = 0;
};

class ThumbnailDocumentView {
public:
    explicit ThumbnailDocumentView(Dispatcher& dispatcher);
    ~ThumbnailDocumentView();
    ThumbnailDocumentView(const ThumbnailDocumentView&) = delete;
    ThumbnailDocumentView& operator=(const ThumbnailDocumentView&) = delete;

    void setDelegate(ThumbnailDocumentViewDelegate* delegate) { m_delegate = delegate; }
    ThumbnailDocumentViewDelegate* delegate() const { return m_delegate; }
    void setHost(ThumbnailDocumentHost* host) { m_host = host; }

    // Any thread: one request for a pass on the background executor.
    void reloadData();
    void refresh();
    void resizeData(int64_t referenceIndex);
    void resizeDocumentView(int32_t count);
    void scrollToIndex(int64_t index);
    void moveToIndex(int64_t positions);
    void didScroll();

    void recycle();
    void recycleAllViews();
    void clearItemCells();
    void recycleToindex(int64_t tag);
    ItemCellPtr getRecycleView();
    ItemCell* viewWithItemTag(int64_t tag) const;
    ItemCell* itemAtIndex(int64_t index) const;
    // Owning: a caller whose loop reaches the core, whose waits serve posted work, keeps its cells.
    std::vector<ItemCellPtr> visibleItems() const;
    // (first visible index, visible count).
    std::pair<int64_t, int64_t> getVisibleItemIndex() const;
    void updateItem(int64_t tag);
    void updateCellPosition();
    // Where the cell of the index sits in the row, in document coordinates.
    QRectF itemRectAtIndex(int64_t index) const;
    void setItemRectAtIndex(ItemCell& cell, int64_t index);
    void setBottomMargin(double margin) { m_bottomMargin = margin; }
    double bottomMargin() const { return m_bottomMargin; }

    int32_t numOfGeneratedObjects() const;
    int64_t getCurrentFirstIndex(const QRectF& rect) const;
    QRectF getVisibleRect() const;
    QRectF frame() const { return m_frame; }

    int32_t numOfObject() const { return m_numOfObject.load(); }
    int32_t firstIndex() const { return m_firstIndex.load(); }
    int32_t lastIndex() const { return m_lastIndex.load(); }
    int64_t totalItemNum() const { return m_totalItemNum.load(); }
    int32_t iReloadData() const;
    int32_t iRefreshData() const;
    bool bResizeData() const { return m_bResizeData; }
    bool bMoveIndex() const { return m_bMoveIndex; }
    void setBMoveIndex(bool moving) { m_bMoveIndex = moving; }
    bool bTerminateReloadAndRefreshData() const { return m_bTerminate.load(); }
    void setBTerminateReloadAndRefreshData(bool terminate);
    std::mutex& lockObj() { return m_lockObj; }

    // Stopping the strip: passes of an older generation stop at their next check; true once none
    // of them still runs.
    uint64_t advanceGeneration();
    bool olderPassesRunning() const;
    // Main thread, once the strip stops for good: no pass starts after this. The owner waits for
    // the passes still running before it destroys the view.
    void shutDown();

private:
    enum class Pass { Reload, Refresh };
    enum class Outcome { Normal, Empty, NoSize, NoCell, Terminated };

    void runPass(Pass pass);
    // The loop of a pass; Terminated or NoCell end it early.
    Outcome placeCells(Pass pass, uint64_t generation);
    bool stopRequested(uint64_t generation) const;
    void endPass(Pass pass, Outcome outcome, uint64_t generation, std::unique_lock<std::mutex>& passLock);
    std::atomic<int32_t>& counter(Pass pass) { return pass == Pass::Reload ? m_iReloadData : m_iRefreshData; }
    void setFrameIfDiffers(const QRectF& frame);
    void addSubview(const ItemCellPtr& cell);
    void removeSubview(ItemCell* cell);
    void recycleWhere(bool all);
    ItemCellPtr cellWithTag(int64_t tag) const;
    void syncOnMain(const std::function<void()>& job);
    // A job the view posts may outlive it in the dispatcher's queues: it then does nothing.
    std::function<void()> whileAlive(std::function<void()> job) const;

    Dispatcher& m_dispatcher;
    ThumbnailDocumentViewDelegate* m_delegate = nullptr;
    ThumbnailDocumentHost* m_host = nullptr;
    RecycleQueue m_itemCellObjects;
    std::vector<ItemCellPtr> m_subviews; // main thread; bottom first
    QRectF m_frame;
    double m_bottomMargin = 15.0;

    std::atomic<int32_t> m_numOfObject{0};
    std::atomic<int32_t> m_firstIndex{-1};
    std::atomic<int32_t> m_lastIndex{-1};
    std::atomic<int64_t> m_totalItemNum{0};
    std::atomic<bool> m_bResizeData{false};
    std::atomic<bool> m_bMoveIndex{false};
    std::atomic<bool> m_bTerminate{false};
    std::atomic<bool> m_bShutDown{false};
    std::atomic<int32_t> m_iReloadData{0};
    std::atomic<int32_t> m_iRefreshData{0};
    std::atomic<uint64_t> m_generation{0};
    // Running passes by the generation they started in.
    std::vector<uint64_t> m_runningGenerations;
    mutable std::recursive_mutex m_monitor;
    std::mutex m_lockObj;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
