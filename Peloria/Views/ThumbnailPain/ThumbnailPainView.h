// The thumbnail pane: the strip of cells, the counters, and the selection model with its mouse and
// arrow-key rules. It shows the list the main window gives it and reports selection changes back.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Controller/MainWindowPanes.h"
#include "ThumbnailItem.h"
#include "ThumbnailNumbercategoryView.h"
#include "ThumbnailPainTools.h"
#include "ThumbnailScrollView.h"
#include "ThumbnailSelectedList.h"

class Dispatcher;
class QLabel;
class QTimer;
class QProgressBar;
class QToolButton;
class ThumbnailPainView;
class ThumbnailSelectedPathView;
class ThumbnailStripWidget;

class ThumbnailPainViewDelegate {
public:
    virtual ~ThumbnailPainViewDelegate() = default;
    virtual void delegateThumbnailPainDidSelect(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainDidDeSelect(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainActiveThumbnail(ThumbnailPainView*, const std::string&) {}
    // The selected file chosen again (a click or a double click on its cell, Return): nothing in
    // the selection changed.
    virtual void delegateThumbnailPainChoseSelected(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainSetDirection(ThumbnailPainView*, uint16_t,
                                                   const std::optional<std::string>&) {}
    virtual void delegateThumbnailPainSetDataSourceFinish() {}
    // The path bar was hidden or shown; the split view's open button follows.
    virtual void delegateThumbnailPainSetOpenPanelButtonState(ThumbnailPainView*, bool /*hidden*/) {}
    virtual void delegateThumbnailPainSetRating(ThumbnailPainView*, const std::vector<std::string>&, int64_t,
                                                bool) {}
    virtual bool delegateThumbnailPainIsExistParent(ThumbnailPainView*, const std::string&) { return true; }
    virtual void delegateThumbnailPainOpenFolder(ThumbnailPainView*) {}
    // The tool buttons and the entries of their pop-up menus.
    virtual void didSelectFilterButton(ThumbnailPainView*, FilterSender) {}
    virtual void didSelectThumbnailSortButton(ThumbnailPainView*) {}
    virtual void didSelectThumbnailRatingButton(ThumbnailPainView*) {}
    virtual void didSelectPopupEntry(ThumbnailPainView*, const ThumbnailPopupEntry&) {}
    virtual void didPushThumbnailToolDocButton(ThumbnailPainView*) {}
    // The context menu's batches over the selection.
    virtual void delegateThumbnailPainConvertImage(ThumbnailPainView*) {}
    virtual void delegateThumbnailPainSaveImageCopy(ThumbnailPainView*) {}
    virtual void delegateThumbnailPainDeleteImage(ThumbnailPainView*) {}
    // The file's profile into a camera slot.
    virtual void delegateThumbnailPainCopyToCustomSettings(ThumbnailPainView*, const std::string&) {}
    // The context menu's profile copy and paste, and the rating steps over a list of files.
    virtual void delegateThumbnailPainProfileCopy(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainProfilePaste(ThumbnailPainView*, const std::string&) {}
    virtual void delegateThumbnailPainChangeRating(ThumbnailPainView*, const std::vector<std::string>&,
                                                   bool) {}
    // The open-with entries for the selection as it is when a cell's menu opens, and their launch.
    virtual OpenWithSource delegateThumbnailPainApplications(ThumbnailPainView*) { return {}; }
};

class ThumbnailPainView : public QWidget,
                          public IThumbnailPainView,
                          public ThumbnailScrollViewDelegate,
                          public ThumbnailItemDelegate,
                          public ThumbnailNumbercategoryViewDelegate {
public:
    static constexpr uint16_t kKeyLeft = 123;
    static constexpr uint16_t kKeyRight = 124;
    static constexpr double kBarHeight = 28.0;

    ThumbnailPainView(Dispatcher& dispatcher, QWidget* parent = nullptr);
    ~ThumbnailPainView() override;
    // Stops placing cells and waits, serving the main thread, until no pass is left. The window
    // calls it while it is still whole; the destructor calls it again.
    void stopStrip();

    void setDelegate(ThumbnailPainViewDelegate* delegate) { m_delegate = delegate; }
    // Processing status and tool-dock state that stop the arrow keys.
    void setProcessingStatusQuery(std::function<int32_t()> query) { m_status = std::move(query); }
    // The window's inputs put off while its preview is busy: an arrow's key-down (with Shift) or
    // key-up goes there, to be carried out now or in its turn; Return and Enter are dropped while
    // the window is busy.
    void setPutOffInputs(std::function<bool()> busy, std::function<void(uint16_t, bool, bool)> arrow) {
        m_inputsBusy = std::move(busy);
        m_arrowInput = std::move(arrow);
    }
    ThumbnailScrollView& thumbnailScrollView() { return *m_scrollView; }
    ThumbnailStripWidget* stripWidget() const { return m_strip; }
    const std::vector<std::string>& getFileIDList() const { return m_fileIDList; }
    // A shown file got a new ID: its entry is replaced in place and the strip renames its cell.
    // Called from job and observer threads; the strip's rename waits for the main thread.
    void updateFileInfo(const std::string& oldFileID, const std::string& newFileID, bool redraw);
    int64_t findThumbnailItemIndexWithFileIDStr(const std::string& fileID) const;
    int64_t selectedNum() const { return m_selectedNum; }
    int64_t totalNum() const { return m_totalNum; }
    // The square side for the pane's height and the strip's scroller, or nothing for no change.
    static std::optional<double> ItemSide(double paneHeight, bool overlayScroller, double scrollerHeight,
                                          double contentHeight);
    void adjustItemSizeForScrollerStyle();
    // A size change that follows another within this time belongs to the same live resize.
    static constexpr int kLiveResizeQuietMs = 200;
    // The index to keep in place while the strip is resized: the active file when it is on screen,
    // else the middle of the generated cells.
    static int64_t ReferenceIndex(bool selectionEmpty, int64_t activeVisibleIndex, int64_t firstVisible,
                                  int64_t generated);
    void viewWillStartLiveResize();
    void viewDidEndLiveResize();
    // Brings the reference cell into view when it is the active file's.
    void keepActiveReferenceInView();
    bool inLiveResize() const;
    // The user's press, key or wheel turn anywhere in the application, before it is handled.
    void endLiveResizeBeforeInput();
    int64_t referenceIndex() const { return m_referenceIndex; }
    // A scroll started by the user in any scroll area of the application.
    void willStartLiveScroll();

    // IThumbnailPainView.
    std::vector<std::string> getSelectedFileIDList() const override;
    std::vector<std::string> getSelectedFileIDListToCopy() const override { return getSelectedFileIDList(); }
    void setSelectedFileIDList(const std::vector<std::string>& list) override;
    void setDataSource(const ThumbnailDataSource& data, ThumbnailListReason reason) override;
    std::vector<std::string> displayFileIDList() const override { return m_fileIDList; }
    void recycleView() override { m_scrollView->recycleView(); }
    bool isExistValidData() const override { return m_isExistValidData; }
    void reloadData() override;
    void setIsManualScrolled(bool manual) override { m_scrollView->setIsManualScrolled(manual); }
    void setActivePreviewIndex(int32_t index) override { m_activePreviewIndex = index; }
    void setSplitMode(int32_t mode) override { m_splitMode = mode; }
    void setSortButtonState(int32_t sortOrder) override;
    void setSelectedPath(const std::string& path) override;
    // The folder the strip shows.
    const std::string& selectedPath() const { return m_selectedPath; }
    // Told each time the pane is given the folder it shows (the split view's path bar follows it).
    void setSelectedPathHandler(std::function<void(const std::string&)> handler) {
        m_selectedPathHandler = std::move(handler);
    }
    void setSelectedPathViewHidden(bool hidden) override;
    void keyDown(int key, Qt::KeyboardModifiers modifiers, bool fromOtherController) override;
    void keyUp(int key) override;
    void takeArrow(uint16_t code, bool shift, bool down) override;
    bool isArrowHeld() const override { return m_isKeyPress.load(); }
    std::vector<std::string> getReSelectThumbnailList() const override { return getSelectedFileIDList(); }
    void clearSelectedList() override;
    void selectAll() override;
    bool isSelectAll() const override { return m_isSelectAll; }
    void setIsSelectAll(bool on) override { m_isSelectAll = on; }
    bool isDeSelectAll() const override { return m_isDeSelectAll; }
    void setIsDeSelectAll(bool on) override { m_isDeSelectAll = on; }
    int64_t itemCount() const override { return static_cast<int64_t>(m_fileIDList.size()); }
    bool stripScrollPosition(double& x, double& y, double& width) const override;
    void scrollStripPoint(double x, double y) override;
    void centerToolsButton() override;
    void updateThumbnailItem(const std::string& fileID) override;
    void setFilteringButtonState(uint32_t condition) override;
    void setToolButtonsEnabled(const ThumbnailToolButtonsEnabled& enabled) override;
    void popUpMenu(ThumbnailMenuButton button, const std::vector<ThumbnailPopupEntry>& entries) override;
    void setProgressHidden(bool hidden) override;
    bool isLoadProgressVisible() const override {
        return m_progressPanel != nullptr && !m_progressPanel->isHidden();
    }
    void showProgressIndicator(bool hide) override { setProgressHidden(hide); }
    void showProgress() override { setProgressHidden(false); }
    void closeDocMenu() override;
    void pushToolDocButton() override;

    // What the tool dock reads when it opens and the processing status it sets while open.
    struct ToolDocServices {
        std::function<uint32_t()> filterCondition;
        std::function<int32_t()> sortCondition;
        std::function<bool()> isConnected;
        std::function<void(int32_t)> setProcessingStatus;
    };
    void setToolDocServices(ToolDocServices services) { m_toolDoc = std::move(services); }
    bool isToolDocOpen() const;
    // Load progress; the value only rises while a folder loads.
    void setProgressNum(int32_t percent) override;
    void resetProgressNum() override;
    void setIsFolderLoading(bool loading) override { m_progress.setIsFolderLoading(loading); }
    int32_t progressNum() const { return m_progress.value(); }
    bool isProgressShown() const;
    // The counters' rating breakdown for the filter condition.
    std::string ratingTooltip(uint32_t condition) const;
    // The bar's and the tool dock's buttons (tests and screenshots).
    QToolButton* barButton(int index) const { return m_barButtons[static_cast<size_t>(index)]; }
    QToolButton* dockButton(int index) const { return m_dockButtons[static_cast<size_t>(index)]; }
    QToolButton* docMenuButton() const { return m_docMenuButton; }
    ThumbnailNumbercategoryView* countersView() const { return m_counters; }
    // The bar beside the strip that holds the tools and the counters.
    QWidget* sortAndFilterGroupView() const { return m_toolColumn; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QWidget* viewTools() const { return m_viewTools; }
    ThumbnailSelectedPathView* viewSelectedPath() const { return m_pathView; }
    // Tools for a bar at least this high, else the dock button.
    static constexpr double kToolsHeight = 236.0;

    // Selection.
    void deSelectAll();
    void changeActive();
    // Redraws only the cells whose selected or active mark no longer matches the selection.
    void updateChangedMarks();
    // The file becomes the first of the selection: moved to the front of a selection that holds
    // it, else selected alone. Nothing is reported to the delegate.
    void makeFirstSelected(const std::string& fileID);
    // Mouse-up on the pane with the device-independent modifier flags.
    void paneMouseUp(uint32_t modifierFlags);
    bool isKeyPress() const { return m_isKeyPress; }
    // One arrow step, synchronously, with Shift a range; a press that arrives while a step runs (a
    // wait inside the step serves the event loop) is dropped.
    void doPressKeySelectEvent(uint16_t key, bool shift);

    // ThumbnailScrollViewDelegate.
    void delegateThumbnailScrollViewDeSelect(ThumbnailScrollView*) override { deSelectAll(); }
    std::optional<std::string> delegateThumbnailScrollViewSelected(ThumbnailScrollView*) override;

    // ThumbnailItemDelegate.
    void delegateThumbnailItemProfileCopy(ThumbnailItem*, const std::string& fileID) override;
    void delegateThumbnailItemProfilePaste(ThumbnailItem*, const std::string& fileID) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainProfilePaste(this, fileID);
    }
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
    void delegateThumbnailItemOpenFolder(ThumbnailItem*) override;
    void delegateThumbnailItemCopyToCustomSettings(ThumbnailItem*, const std::string& fileID) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainCopyToCustomSettings(this, fileID);
    }
    void delegateThumbnailItemSelect(ThumbnailItem* item, const std::string& fileID, bool isSelect) override;
    void delegateThumbnailItemMouseDown(ThumbnailItem* item, const std::string& fileID,
                                        uint32_t modifierFlags) override;
    void delegateThumbnailItemBecomeChangeFocus(ThumbnailItem*) override { setFocus(); }
    void delegateTumbnailItemSetItemState(ThumbnailItem* item) override;
    bool delegateThumbnailItemCanDrawImage(ThumbnailItem*) override { return !m_isKeyPress; }
    std::vector<std::string> delegateThumbnailItemSelectedItems(ThumbnailItem*) override {
        return getSelectedFileIDList();
    }
    void delegateThumbnailItemSetRating(ThumbnailItem*, const std::vector<std::string>& fileIDList,
                                        int64_t rating, bool clicked) override;
    void delegateThumbnailItemChangeRating(ThumbnailItem*, const std::vector<std::string>& fileIDList,
                                           bool increase) override {
        if (m_delegate != nullptr)
            m_delegate->delegateThumbnailPainChangeRating(this, fileIDList, increase);
    }
    bool delegateThumbnailItemIsExistParent(ThumbnailItem*, const std::string& fileID) override;
    OpenWithSource delegateThumbnailItemApplications(ThumbnailItem*) override;
    void delegateThumbnailItemPassMouseUp(ThumbnailItem*, uint32_t modifierFlags) override;
    void delegateThumbnailItemChosenAgain(ThumbnailItem*) override { choseSelected(); }
    std::shared_ptr<void> delegateThumbnailItemHoldSelection(ThumbnailItem*) override;
    int32_t delegateThumbnailItemProcessingStatus(ThumbnailItem*) override {
        return m_status ? m_status() : 1;
    }
    void delegateThumbnailItemSetMenuState(ThumbnailItem* item, QMenu* menu) override;

    // ThumbnailNumbercategoryViewDelegate: the rating breakdown as the counters' tooltip.
    void delegateThumbnailNumbercategoryViewUpdateTooltip(ThumbnailNumbercategoryView* view) override;

    // The context menu's checks over the selection.
    bool isContainsSupportOrw(const std::vector<std::string>& fileIDs) const;
    bool isContainsSupportRating(const std::vector<std::string>& fileIDs) const;
    bool isInvalidImagesOnly() const;
    bool isSelectedSupportImages() const;
    bool isSelectedRatingSupportImages() const;
    bool isSupportedImageHasProfile(const std::string& fileID) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The selection's first file chosen again.
    void choseSelected();
    // A deselection is reported once the selection step that made it has ended: the step refills
    // the selection, and the window is told it is empty only when it stays so. A cell's click holds
    // one for its whole length and may outlive the pane.
    class SelectionStep {
    public:
        explicit SelectionStep(ThumbnailPainView& pane) : m_pane(&pane) { ++pane.m_selectionSteps; }
        ~SelectionStep();
        SelectionStep(const SelectionStep&) = delete;
        SelectionStep& operator=(const SelectionStep&) = delete;

    private:
        QPointer<ThumbnailPainView> m_pane;
    };
    struct PendingDeselection {
        std::string fileID;
        // The reports made when the selection was emptied: a later one tells of a later selection.
        uint64_t reports = 0;
    };
    void postDeselection();
    void deliverDeselection();
    void doSelectAction(bool select, const std::string& fileID);
    void setSelectedNum(int64_t count);
    void setTotalNum(int64_t count);
    void updateItemAt(int64_t index);
    void buildTools();
    void layoutTools();
    void toolDocDidAppear();
    void toolDocDidDisappear();
    void setButtonImages(QToolButton* bar, QToolButton* dock, const ButtonImages& images);

    Dispatcher& m_dispatcher;
    ThumbnailStripWidget* m_strip;
    ThumbnailNumbercategoryView* m_counters;
    ThumbnailSelectedPathView* m_pathView = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QWidget* m_progressPanel = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QWidget* m_toolColumn = nullptr;
    QWidget* m_viewTools = nullptr;
    // Sort, supported-only, ORW-only, link, rating: in the bar and in the tool dock.
    std::array<QToolButton*, 5> m_barButtons{};
    std::array<QToolButton*, 5> m_dockButtons{};
    QToolButton* m_docMenuButton = nullptr;
    QWidget* m_toolDocView = nullptr;
    ToolDocServices m_toolDoc;
    LoadProgressValue m_progress;
    std::string m_selectedPath;
    std::function<void(const std::string&)> m_selectedPathHandler;
    std::unique_ptr<ThumbnailScrollView> m_scrollView;
    QTimer* m_liveResizeQuiet = nullptr;
    int64_t m_referenceIndex = 0;
    // A scroll asked for during a live resize, as a share of the document width.
    std::optional<double> m_pendingScrollShare;
    bool m_stripStopped = false;
    ThumbnailPainViewDelegate* m_delegate = nullptr;
    std::function<int32_t()> m_status;
    std::function<bool()> m_inputsBusy;
    std::function<void(uint16_t, bool, bool)> m_arrowInput;
    std::vector<std::string> m_fileIDList;
    ThumbnailSelectedList m_selectedThumbnailList;
    int64_t m_selectedNum = 0;
    int64_t m_totalNum = 0;
    int32_t m_activePreviewIndex = 0;
    int32_t m_splitMode = 0;
    std::atomic<bool> m_isExistValidData{false};
    std::atomic<bool> m_isKeyPress{false};
    // Set while one arrow step runs.
    bool m_bSelectEvent = false;
    // The removal that emptied the selection, not reported yet; the selection steps running; the
    // selection reports made so far.
    std::optional<PendingDeselection> m_pendingDeselection;
    int m_selectionSteps = 0;
    uint64_t m_selectionReports = 0;
    std::atomic<bool> m_isDeSelectAll{false};
    std::atomic<bool> m_isSelectAll{false};
};
