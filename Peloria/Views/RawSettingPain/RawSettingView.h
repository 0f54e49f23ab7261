// The settings table's logic: the rows of development settings of the image in the camera, their
// pop-up menus, the values chosen in them and the hover preview of highlighted values.
//
// Threads: the rows, the menus, the timers and every delegate message belong to the main thread.
// A rebuild queries the core on a worker into a new row vector which the main thread publishes.
// Every core call made around a menu (snapshot at open, hover steps, restore at close, the check
// after the close, the change handlers' decisions with their undo step, set and save) runs on the
// settings executor in request order, so a restore queued at a close runs before the handler of the
// item chosen in that menu, and a hover step that runs after its menu closed does nothing.
#pragma once

#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ConditionGate.h"
#include "Common/WindowGeometry.h"
#include "MainThreadTimers.h"
#include "PickerWindowController.h"
#include "RawSettingValueInfo.h"
#include "WBColorTempValueInfo.h"

class Dispatcher;
class IDialogService;
class ProcessingStatus;
class RawSettingCore;
class RawSettingExecutor;
class RawSettingView;

class RawSettingViewDelegate {
public:
    virtual ~RawSettingViewDelegate() = default;
    // Every key press or release that reaches the table, before its own handling.
    virtual void delegateRawSettingViewKeyDown(RawSettingView* view, int key,
                                               Qt::KeyboardModifiers modifiers) = 0;
    virtual void delegateRawSettingViewKeyUp(RawSettingView* view, int key) = 0;
    virtual bool delegateRawSettingViewIsORW(RawSettingView* view) = 0;
    // A chosen value was applied that the preview did not show yet.
    virtual void delegateRawSettingViewRedisplay(RawSettingView* view) = 0;
    // A chosen value was applied that the preview already showed.
    virtual void delegateRawSettingViewUpdateCustomProfile(RawSettingView* view) = 0;
    virtual void delegateRawSettingViewRedisplay(RawSettingView* view, bool isNeedAttachProfile,
                                                 bool isNeedPreviewImage) = 0;
    // The settings in effect differ from what the preview shows.
    virtual void delegateRawSettingViewHoverChangeRawSetting(RawSettingView* view) = 0;
    // Declared for the settings pane; the view never sends it.
    virtual void delegateRawSettingViewUpdateThumbnail(RawSettingView* view) = 0;
    // The file the panel edits: a choice is taken only in rows read for it. None: the rows' file.
    virtual std::optional<std::string> delegateRawSettingViewEditedFileID(RawSettingView* view) {
        (void)view;
        return std::nullopt;
    }
    // Main thread: the rows are greyed (waiting for the edited file's settings, or no file edited)
    // or open again.
    virtual void delegateRawSettingViewGreyed(RawSettingView* view, bool greyed) { (void)view, (void)greyed; }
    // Main thread: a value was chosen; the window is busy from here, though the development starts
    // only once the settings queue has applied the value.
    virtual void delegateRawSettingViewChoiceBegun(RawSettingView* view) { (void)view; }
    // Main thread: the choice's road has asked for its development, or come to nothing.
    virtual void delegateRawSettingViewChoiceSettled(RawSettingView* view) { (void)view; }
};

using RawSettingMenuHandle = const void*;

// What the view needs of its widgets.
class RawSettingViewUi {
public:
    virtual ~RawSettingViewUi() = default;
    virtual void reloadTable() = 0;
    // Closes the menu (its close arrives through menuDidClose).
    virtual void cancelMenuTracking(RawSettingMenuHandle menu) = 0;
    virtual QRectF rectOfRow(int row) = 0;
    // The height of the visible frame of the screen that shows the table's window; 0 without one.
    virtual double availableScreenHeight() = 0;
    // Replaces the colour-temperature sub-menu and its list.
    virtual void makeColorTempList(const std::vector<WBColorTempValueInfo>& items, double height,
                                   int64_t currentValue) = 0;
    virtual void scrollColorTempListToCurrent() = 0;
    // The rows shown as waiting for the settings of the file the camera now holds (greyed).
    virtual void setRowsWaiting(bool waiting) { (void)waiting; }
    // The row's rectangle in screen coordinates (y up), from the table's rectangle of the row.
    virtual ScreenRect rowRectOnScreen(const QRectF& rowRect) {
        (void)rowRect;
        return {};
    }
    // The frame of the window that shows the table, and the visible frame of the main screen (y up).
    virtual ScreenRect mainWindowFrame() { return {}; }
    virtual ScreenRect mainScreenVisibleFrame() { return {}; }
};

// A menu as the menu delegate sees it.
struct RawSettingMenuInfo {
    RawSettingMenuHandle menu = nullptr;
    int itemCount = 0;
    bool isSubMenu = false; // has a super-menu
    RawSettingAction firstItemAction = RawSettingAction::None;
    bool firstItemHasView = false;
};
enum class RawSettingMenuOpening { Show, CancelTracking };

struct RawSettingMenuItem {
    QString title;
    RawSettingAction action = RawSettingAction::None;
    int64_t tag = 0;
    bool colorTempSubMenu = false;
    bool checked = false;
};

// The values cell of one row, made each time the row is drawn or clicked.
struct RawSettingMenuModel {
    int row = -1;
    bool enabled = false;
    std::vector<RawSettingMenuItem> items;
    // The item shown as selected; -1 none.
    int selectedIndex = -1;
    // The one-item pop-ups: clicking opens a picker through the menu delegate.
    bool menuDelegate = false;
};

// A rebuild's result.
struct RawSettingRowSet {
    std::vector<RawSettingValueInfo> rows;
    // The file whose settings the rows were read from; empty when the camera held none. A value
    // chosen in them is applied only while the camera still holds that file's settings.
    std::string fileID;
    // The rebuild saw a connected camera: the colour-temperature list is made anew.
    bool connected = false;
};

class RawSettingView : public WBColorTempListViewDelegate,
                       public WBShiftWindowDelegate,
                       public ColorMonochromeWindowDelegate {
public:
    static constexpr std::chrono::milliseconds kLoopInterval{500};
    static constexpr std::chrono::milliseconds kMenuClosedDelay{500};
    static constexpr std::chrono::milliseconds kReloadSettle{100};
    // An ordinary step reads the rows within this; a longer wait is shown.
    static constexpr std::chrono::milliseconds kRowsWaitShown{300};
    static constexpr double kColorTempListHeight = 225;
    static constexpr size_t kColorTempListMaxShort = 32;

    RawSettingView(RawSettingCore& core, RawSettingExecutor& settingsQueue, Dispatcher& dispatcher,
                   MainThreadTimers& timers, ProcessingStatus& status);
    ~RawSettingView() override;
    RawSettingView(const RawSettingView&) = delete;
    RawSettingView& operator=(const RawSettingView&) = delete;

    void setUi(RawSettingViewUi* ui) { m_ui = ui; }
    void setDelegate(RawSettingViewDelegate* delegate) { m_delegate = delegate; }
    RawSettingViewDelegate* delegate() const { return m_delegate; }

    // Rows and their data.
    void initializeProperty();
    // Rebuilds the rows in place (initialisation: the list is made at once).
    void viewRawParameters();
    // The rows the core gives now, in display order; any thread.
    static RawSettingRowSet queryRows(RawSettingCore& core);
    // The same without waiting for the camera's settings to stay one file's.
    static RawSettingRowSet readRows(RawSettingCore& core);
    static void setRawInfoFileType(RawSettingCore& core, std::vector<RawSettingValueInfo>& rows);
    const std::vector<RawSettingValueInfo>& rawSettingValues() const { return m_rawSettingValues; }
    const std::string& rowsFileID() const { return m_rowsFileID; }
    // Valid until the rows are next published.
    RawSettingValueInfo* findRawSettingValue(int kind);
    static int setRawSettingvalueForIndex(const RawSettingValueInfo* row);
    void setHideSetting(bool hide) { m_isHideSetting = hide; }
    bool isHideSetting() const { return m_isHideSetting; }
    bool isHoverEnabled() const { return m_isHoverEnabled; }
    void setIsHoverEnabled(bool enabled) { m_isHoverEnabled = enabled; }
    int viewRedrawExecNum() const { return m_viewRedrawExecNum; }
    double previewTimerInterval() const { return m_previewTimerInterval; }
    QRectF wbShiftCellRect() const { return m_wbShiftCellRect; }
    QRectF colorMonochromeCellRect() const { return m_colorMonochromeCellRect; }

    // The table.
    int numberOfRowsInTableView() const { return static_cast<int>(m_rawSettingValues.size()); }
    QString titleForRow(int row) const;
    RawSettingMenuModel menuModelForRow(int row);
    static bool shouldSelectTableColumn(const QString& identifier) { return identifier == "VALUES"; }
    // The table selected the row (-1 none); false when it must not stay selected.
    bool tableViewSelectionIsChanging(int row);
    int selectedRow() const { return m_selectedRow; }
    // False when the table must not handle the key itself.
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    bool keyUp(int key);
    bool isORWFile();
    std::vector<RawSettingMenuItem> setSubMenu(const RawSettingValueInfo& row) const;
    void reloadData();
    // The camera holds another file's settings, or none, or a choice was refused for that: the rows
    // are read again, and shown as waiting when the read takes longer than a moment.
    void awaitStoreRows();
    bool rowsWaiting() const { return m_rowsWaiting; }
    // Greyed while the rows wait, and while the panel edits no file; greyed rows take no click.
    bool greyed() const { return m_greyed; }
    // Main thread: shows the greying the state asks for now.
    void showGreyed();
    void setViewColor() {}

    // Menus.
    RawSettingMenuOpening menuWillOpen(const RawSettingMenuInfo& menu);
    // tag: the highlighted item's, none when no item is highlighted.
    void menuWillHighlightItem(const RawSettingMenuInfo& menu, std::optional<int64_t> tag);
    void menuDidClose(const RawSettingMenuInfo& menu);
    bool isMenuOpen() const { return m_isMenuOpen; }
    RawSettingMenuHandle openedMenu() const { return m_openedMenu; }
    int64_t saveWBColorTemp() const { return m_saveWBColorTemp; }
    int64_t hoverValue() const;
    int64_t hoverValue2() const;

    // Hover preview.
    void setRawSettings(int kind, int64_t value, int64_t value2);
    int getProcessStatus() const;
    void cancelTimer();
    void menuClosed();
    void subMenuClosed() {}

    // Change handlers: the chosen item's action with its tag.
    void perform(RawSettingAction action, int kind, int64_t tag);
    void onChangeStandard(RawSettingKind kind, int64_t tag);
    void onChangeWhiteBalance(int64_t tag);
    void onChangeWhiteBalanceColorTemp(int64_t tag);
    void onChangeWhiteBalanceShift();
    void onChangeColorMonochrome();
    void SetWBColorTempValue(const WBColorTempValueInfo& info, bool isHover) override;

    // Pickers. They run modally through the dialog service; without one they stay open until closed.
    void setDialogs(IDialogService* dialogs, std::function<void()> updateMenuState) {
        m_dialogs = dialogs;
        m_updateMenuState = std::move(updateMenuState);
    }
    void createWBShiftWindow();
    void createColorMonochromeWindow();
    std::shared_ptr<WhiteBalanceShiftWindowController> wbShiftWindow() const { return m_wbShiftWindow; }
    std::shared_ptr<ColorMonochromeWindowController> colorMonochromeWindow() const {
        return m_colorMonochromeWindow;
    }
    // Where a picker opened from that row goes; nothing keeps its default position.
    std::optional<ScreenPoint> pickerOrigin(const QRectF& cellRect, const PickerStyle& style);
    // Any thread: store the pair in the row and apply it; the library's answer, -1 without the rows.
    int64_t setWBShiftPreviusShiftR(int64_t r, int64_t b);
    int64_t setColorMonochromePrevius(int64_t wc, int64_t mg);
    bool delegateWBShiftWindowSetWBTune(WhiteBalanceShiftWindowController* c, int64_t r, int64_t b) override;
    void closeWBShiftWindow(WhiteBalanceShiftWindowController* c, bool isButtonOK) override;
    bool delegateColorMonochromeWindowSetColorMonochrome(ColorMonochromeWindowController* c, int64_t wc,
                                                         int64_t mg) override;
    void closeColorMonochromeWindow(ColorMonochromeWindowController* c, bool isButtonOK) override;

private:
    struct Shared;
    struct HoverRequest {
        int kind = 0;
        int64_t value = 0;
        int64_t value2 = 0;
    };

    void publishRows(RawSettingRowSet set);
    void setRowsWaiting(bool waiting);
    // Any thread: a choice made in the rows was not taken (the camera holds another file's
    // settings): the rows are read again.
    static void choiceRefused(const std::shared_ptr<Shared>& shared);
    // Main thread, when a choice is made: whether the rows are of the file the panel edits. The
    // panel may have moved to a file whose settings the camera does not hold yet; a choice in the
    // rows of the file left is refused and shown, and the rows are read again.
    bool rowsTakeChoice();
    // Held by a chosen value's steps; the last one's end settles the choice with the delegate.
    using ChoiceHold = std::shared_ptr<void>;
    ChoiceHold holdChoice();
    bool rowsOfEditedFile();
    // The core's changeStoreOf; a refusal is shown by reading the rows again.
    static bool changeOrRefuse(const std::shared_ptr<Shared>& shared, const std::string& fileID,
                               const std::function<void()>& change);
    void makeColorTempList(const RawSettingValueInfo& whiteBalance);
    void finishReload();
    bool selectedRowValid() const;
    std::pair<int64_t, int64_t> shiftPair();
    void startHoverStep(const HoverRequest& request);
    // The hover step's core calls, on the settings executor; -1 when there is nothing to preview,
    // else the set's answer.
    static int64_t hoverStep(const std::shared_ptr<Shared>& shared, const HoverRequest& request,
                             bool colorTemp, std::pair<int64_t, int64_t> pair);
    void previewLoopTick();
    void stopPreviewLoop();
    // Runs the job on the main thread while the view lives.
    void postToMain(std::function<void(RawSettingView&)> job);
    // The same from any thread, usable after the call that made it returned.
    std::function<void(std::function<void(RawSettingView&)>)> mainPoster();
    void openPicker(PickerWindowController& picker, const QRectF& cellRect);
    // Restores the snapshot; with a pair, pushes an undo step and applies it. Then status 15.
    void closePicker(bool isButtonOK, int64_t first, int64_t second, bool isWBShift);
    void closePickersWithoutApply();
    // Runs the core call on the settings executor while the camera holds the settings of `fileID`
    // and waits for its answer, -1 when it was not made (not on the main thread).
    int64_t runOnStoreOf(const std::string& fileID, std::function<int64_t()> call);

    RawSettingCore& m_core;
    RawSettingExecutor& m_settingsQueue;
    Dispatcher& m_dispatcher;
    MainThreadTimers& m_timers;
    ProcessingStatus& m_status;
    std::shared_ptr<Shared> m_shared;
    RawSettingViewUi* m_ui = nullptr;
    RawSettingViewDelegate* m_delegate = nullptr;

    std::vector<RawSettingValueInfo> m_rawSettingValues;
    std::string m_rowsFileID;
    // The file of the rows an open picker was opened from; main thread.
    std::string m_pickerFileID;
    bool m_isHideSetting = false;
    // Read by the picker update jobs on pool threads.
    std::atomic<bool> m_isHoverEnabled{false};
    int m_viewRedrawExecNum = 0;
    int m_selectedRow = -1;
    QRectF m_wbShiftCellRect;
    QRectF m_colorMonochromeCellRect;
    MainThreadTimers::TimerId m_timer = 0;
    MainThreadTimers::TimerId m_menuClosedTimer = 0;
    MainThreadTimers::TimerId m_subMenuClosedTimer = 0;
    MainThreadTimers::TimerId m_previewLoop = 0;
    MainThreadTimers::TimerId m_reloadSettle = 0;
    MainThreadTimers::TimerId m_rowsWaitTimer = 0;
    // Counts the store's changes; the count a published read started at.
    uint64_t m_storeChanges = 0;
    bool m_rowsWaiting = false;
    bool m_greyed = false;
    int64_t m_saveWBColorTemp = 0;
    // Requests made while the application was busy: only the newest is ever run.
    std::mutex m_previewQueueLock;
    std::optional<HoverRequest> m_previewQueue;
    double m_previewTimerInterval = 500;
    bool m_isMenuOpen = false;
    bool m_isMenuHighlightColorTemp = false;
    RawSettingMenuHandle m_openedMenu = nullptr;
    // A row menu refused at its opening: it took no snapshot, so its close puts none back.
    RawSettingMenuHandle m_refusedMenu = nullptr;
    IDialogService* m_dialogs = nullptr;
    std::function<void()> m_updateMenuState;
    std::shared_ptr<WhiteBalanceShiftWindowController> m_wbShiftWindow;
    std::shared_ptr<ColorMonochromeWindowController> m_colorMonochromeWindow;
};
