// The strip's scroll view: holds the list of file IDs shown, feeds the document view, makes and
// refills the cells, and keeps the strip's position when the list is replaced, either keeping the
// same file under the same place or centring the active file.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ThumbnailCell.h"
#include "ThumbnailDocumentView.h"
#include "ThumbnailListReason.h"

class Dispatcher;

using ThumbnailFileList = std::vector<std::string>;

class ThumbnailScrollView;

class ThumbnailScrollViewDelegate {
public:
    virtual ~ThumbnailScrollViewDelegate() = default;
    virtual void delegateThumbnailScrollViewDeSelect(ThumbnailScrollView* view) = 0;
    // The active file's ID, or nothing when no file is selected.
    virtual std::optional<std::string> delegateThumbnailScrollViewSelected(ThumbnailScrollView* view) = 0;
    virtual void delegateThumbnailScrollViewKeyUp(ThumbnailScrollView*, int /*key*/) {}
    // Nothing when the delegate keeps the strip's spacing.
    virtual std::optional<double> delegateThumbnailScrollViewItemSpacing() { return std::nullopt; }
};

class ThumbnailScrollView : public ThumbnailDocumentViewDelegate {
public:
    using CellFactory = std::function<ThumbnailCellPtr()>;

    // host: the scroll area around the strip; makeCell: a new, empty cell.
    ThumbnailScrollView(Dispatcher& dispatcher, ThumbnailDocumentHost* host, CellFactory makeCell,
                        QSizeF itemSize);
    ~ThumbnailScrollView() override;

    // A copy of the caller's list: applying it serves the event loop, where that list may be replaced.
    void setDataSource(ThumbnailFileList list, ThumbnailItemDelegate* itemDelegate,
                       ThumbnailListReason reason);
    size_t count() const;
    ItemCell* itemAtIndex(int64_t index) const;
    void setItemSize(const QSizeF& size);
    // Off the main thread only: it waits for the main thread.
    void updateFileID(const std::string& oldID, const std::string& newID, bool redraw);
    void clearItemCells();
    // Any thread: stops the passes on the background executor and empties the strip.
    void recycleView();
    bool displayCenterActiveThumbnailItem(int64_t index, std::pair<int64_t, int64_t> range);
    static int64_t findFileId(const ThumbnailFileList& list, const std::string& fileID);

    bool isManualScrolled() const { return m_isManualScrolled; }
    void setIsManualScrolled(bool scrolled) { m_isManualScrolled = scrolled; }
    bool isDataSourceSetting() const { return m_isDataSourceSetting; }
    void setIsDataSourceSetting(bool setting) { m_isDataSourceSetting = setting; }
    ThumbnailScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ThumbnailScrollViewDelegate* delegate) { m_delegate = delegate; }
    // Null before the first list.
    ThumbnailDocumentView* documentView() const { return m_documentView.get(); }
    ThumbnailFileList thumbnailFileIDs() const;

    QSizeF delegateThumbnailDocumentViewItemSize() override;
    double delegateThumbnailDocumentViewItemSpacing() override;
    ItemCellPtr delegateThumbnailDocumentViewItemView(ThumbnailDocumentView* view, int64_t index) override;
    int64_t delegateThumbnailDocumentViewItemNum() override;
    void delegateThumbnailDocumentViewUpdateItem(ThumbnailDocumentView* view, ItemCell* item) override;
    void delegateThumbnailDocumentViewReloadDataFinish(ThumbnailDocumentView* view) override;
    void delegateThumbnailDocumentViewItemPosition(ThumbnailDocumentView* view, ItemCell* item) override;

private:
    void reloadPath();

    Dispatcher& m_dispatcher;
    ThumbnailDocumentHost* m_host;
    CellFactory m_makeCell;
    // Read by the pass threads too.
    mutable std::mutex m_geometryLock;
    QSizeF m_thumbnailItemSize;
    double m_itemSpacing = 0;
    mutable std::recursive_mutex m_monitor;
    ThumbnailFileList m_thumbnailFileIDs;
    ThumbnailFileList m_lastThumbnailFileIDs;
    std::optional<ThumbnailFileList> m_nextThumbnailFileIDs;
    // Why the waiting list came; a filter, sort or folder change it replaced still counts.
    ThumbnailListReason m_nextReason = ThumbnailListReason::Update;
    ThumbnailItemDelegate* m_itemDelegate = nullptr;
    // Main thread: the cells whose fill runs now, before the document view places them.
    std::vector<ThumbnailCellPtr> m_fillingCells;
    std::unique_ptr<ThumbnailDocumentView> m_documentView;
    std::atomic<bool> m_isManualScrolled{false};
    std::atomic<bool> m_isDataSourceSetting{false};
    ThumbnailScrollViewDelegate* m_delegate = nullptr;
};
