// The thumbnail pane: the strip of cells, the counters, and the selection model with its mouse and
// arrow-key rules. It shows the list the main window gives it and reports selection changes back.
#pragma once

#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Controller/MainWindowPanes.h"
#include "ThumbnailItem.h"
#include "ThumbnailScrollView.h"
#include "ThumbnailSelectedList.h"

class Dispatcher;
class QLabel;
class ThumbnailPainView;
class ThumbnailStripWidget;

class ThumbnailPainViewDelegate {
public:
    virtual ~ThumbnailPainViewDelegate() = default;
    virtual void delegateThumbnailPainDidSelect(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainDidDeSelect(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainActiveThumbnail(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainSetDirection(ThumbnailPainView*, uint16_t,
                                                   const std::optional<std::string>&) {}
    virtual void delegateThumbnailPainSetDataSourceFinish() {}
    virtual void delegateThumbnailPainSetRating(ThumbnailPainView*, const std::vector<std::string>&, int64_t,
                                                bool) {}
    virtual bool delegateThumbnailPainIsExistParent(ThumbnailPainView*, const std::string&) { return true; }
    // The context menu's batches over the selection.
    virtual void delegateThumbnailPainConvertImage(ThumbnailPainView*) {}
    virtual void delegateThumbnailPainSaveImageCopy(ThumbnailPainView*) {}
    virtual void delegateThumbnailPainDeleteImage(ThumbnailPainView*) {}
};

class ThumbnailPainView : public QWidget,
                          public IThumbnailPainView,
                          public ThumbnailScrollViewDelegate,
                          public ThumbnailItemDelegate {
public:
    static constexpr uint16_t kKeyLeft = 123;
    static constexpr uint16_t kKeyRight = 124;
    static constexpr double kBarHeight = 28.0;

    ThumbnailPainView(Dispatcher& dispatcher, QWidget* parent = nullptr);
    ~ThumbnailPainView() override;

    void setDelegate(ThumbnailPainViewDelegate* delegate) { m_delegate = delegate; }
    // Processing status and tool-dock state that stop the arrow keys.
    void setProcessingStatusQuery(std::function<int32_t()> query) { m_status = std::move(query); }
    ThumbnailScrollView& thumbnailScrollView() { return *m_scrollView; }
    ThumbnailStripWidget* stripWidget() const { return m_strip; }
    const std::vector<std::string>& getFileIDList() const { return m_fileIDList; }
    int64_t findThumbnailItemIndexWithFileIDStr(const std::string& fileID) const;
    int64_t selectedNum() const { return m_selectedNum; }
    int64_t totalNum() const { return m_totalNum; }
    // The square side for the pane's height and the strip's scroller, or nothing for no change.
    static std::optional<double> ItemSide(double paneHeight, bool overlayScroller, double scrollerHeight,
                                          double contentHeight);
    void adjustItemSizeForScrollerStyle();

    // IThumbnailPainView.
    std::vector<std::string> getSelectedFileIDList() const override;
    std::vector<std::string> getSelectedFileIDListToCopy() const override { return getSelectedFileIDList(); }
    void setSelectedFileIDList(const std::vector<std::string>& list) override;
    void setDataSource(const ThumbnailDataSource& data) override;
    std::vector<std::string> displayFileIDList() const override { return m_fileIDList; }
    void recycleView() override { m_scrollView->recycleView(); }
    bool isExistValidData() const override { return m_isExistValidData; }
    void reloadData() override;
    void setIsManualScrolled(bool manual) override { m_scrollView->setIsManualScrolled(manual); }
    void setActivePreviewIndex(int32_t index) override { m_activePreviewIndex = index; }
    void setSplitMode(int32_t mode) override { m_splitMode = mode; }
    void setSortButtonState(int32_t) override {}
    void setSelectedPath(const std::string&) override {}
    void setSelectedPathViewHidden(bool) override {}
    void keyDown(int key, bool fromOtherController) override;
    void keyUp(int key) override;

    // Selection.
    void deSelectAll();
    void changeActive();
    void refreshThumbnailItem();
    // Mouse-up on the pane with the device-independent modifier flags.
    void paneMouseUp(uint32_t modifierFlags);
    void setSelectMode(int64_t mode) { m_selectMode = mode; }
    bool isKeyPress() const { return m_isKeyPress; }
    // One arrow step, synchronously.
    void doPressKeySelectEvent(uint16_t key);

    // ThumbnailScrollViewDelegate.
    void delegateThumbnailScrollViewDeSelect(ThumbnailScrollView*) override { deSelectAll(); }
    std::optional<std::string> delegateThumbnailScrollViewSelected(ThumbnailScrollView*) override;

    // ThumbnailItemDelegate.
    void delegateThumbnailItemProfileCopy(ThumbnailItem*, const std::string&) override {}
    void delegateThumbnailItemProfilePaste(ThumbnailItem*, const std::string&) override {}
    void delegateThumbnailItemConvertImage(ThumbnailItem*) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainConvertImage(this);
    }
    void delegateThumbnailItemSaveCopyImage(ThumbnailItem*) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainSaveImageCopy(this);
    }
    void delegateThumbnailItemDeleteImage(ThumbnailItem*) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainDeleteImage(this);
    }
    void delegateThumbnailItemOpenFolder(ThumbnailItem*) override {}
    void delegateThumbnailItemCopyToCustomSettings(ThumbnailItem*, const std::string&) override {}
    void delegateThumbnailItemSelect(ThumbnailItem* item, const std::string& fileID, bool isSelect) override;
    void delegateThumbnailItemMouseDown(ThumbnailItem* item, const std::string& fileID) override;
    void delegateThumbnailItemBecomeChangeFocus(ThumbnailItem*) override { setFocus(); }
    void delegateTumbnailItemSetItemState(ThumbnailItem* item) override;
    bool delegateThumbnailItemCanDrawImage(ThumbnailItem*) override { return !m_isKeyPress; }
    std::vector<std::string> delegateThumbnailItemSelectedItems(ThumbnailItem*) override {
        return getSelectedFileIDList();
    }
    void delegateThumbnailItemSetRating(ThumbnailItem*, const std::vector<std::string>& fileIDList,
                                        int64_t rating, bool clicked) override;
    void delegateThumbnailItemChangeRating(ThumbnailItem*, const std::vector<std::string>&, bool) override {}
    bool delegateThumbnailItemIsExistParent(ThumbnailItem*, const std::string& fileID) override;
    void delegateThumbnailItemPassMouseUp(ThumbnailItem*) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void doSelectAction(bool select, const std::string& fileID);
    void setSelectedNum(int64_t count);
    void setTotalNum(int64_t count);
    void updateItemAt(int64_t index);

    Dispatcher& m_dispatcher;
    ThumbnailStripWidget* m_strip;
    QLabel* m_counters;
    std::unique_ptr<ThumbnailScrollView> m_scrollView;
    ThumbnailPainViewDelegate* m_delegate = nullptr;
    std::function<int32_t()> m_status;
    std::vector<std::string> m_fileIDList;
    ThumbnailSelectedList m_selectedThumbnailList;
    int64_t m_selectMode = 0;
    int64_t m_selectedNum = 0;
    int64_t m_totalNum = 0;
    int32_t m_activePreviewIndex = 0;
    int32_t m_splitMode = 0;
    std::atomic<bool> m_isExistValidData{false};
    std::atomic<bool> m_isKeyPress{false};
    std::atomic<bool> m_isDeSelectAll{false};
    std::atomic<bool> m_isSelectAll{false};
};
