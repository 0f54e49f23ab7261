/*
 * Turns the settings of the file the camera holds into table rows and menus, and turns hovers and
 * choices in those menus into core calls. The rows belong to the main thread; changes run as jobs
 * on the settings executor and carry the rows' file ID, so that a job for another file is refused.
 * Results come back through Shared::postToMain, which drops them once the view is gone. Opening a
 * row menu saves the settings, hovering sets values for a preview, and closing loads the saved
 * settings again before a choice is applied on top.
 */
#include "RawSettingView.h"

#include <Qt>

#include <atomic>
#include <mutex>
#include <utility>

#include "Common/Localizer.h"
#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "RawSettingCaptionTable.h"
#include "RawSettingCore.h"
#include "RawSettingExecutor.h"

// What the settings executor's jobs share with the view; it outlives the view while jobs hold it.
struct RawSettingView::Shared {
    Shared(RawSettingCore& coreRef, Dispatcher& dispatcherRef) : core(coreRef), dispatcher(dispatcherRef) {}

    // Runs the job on the main thread while the view lives (the view dies on the main thread too).
    void postToMain(std::function<void(RawSettingView&)> job) {
        // The lambda holds a strong reference, so Shared still exists when it runs. The view
        // pointer is read at that moment and not when posting, so a view destroyed in between
        // makes the job a no-op.
        dispatcher.PostToMain([self = shared_from(), job = std::move(job)] {
            if (self->view != nullptr)
                job(*self->view);
        });
    }
    // Works only after the view's constructor has filled self. That pointer is weak because a
    // strong one would make Shared own itself and never be freed.
    std::shared_ptr<Shared> shared_from() { return self.lock(); }

    // A rebuild reads this under coreMutex after checking closed. Jobs on the settings executor
    // use it without that lock, so the core has to outlive them.
    RawSettingCore& core;
    Dispatcher& dispatcher;
    std::weak_ptr<Shared> self;
    // Main thread only.
    RawSettingView* view = nullptr;
    // The value pair last applied by a hover preview; written on the settings executor.
    std::atomic<int64_t> hoverValue{0};
    // Zero counts as no second value hovered: opening the colour-temperature list resets it, and
    // menuClosed then leaves it out of its comparison.
    std::atomic<int64_t> hoverValue2{0};
    // The open row's pair in the camera's settings when its menu opened, which the close restores:
    // what a hover or a choice changes from. Written on the settings executor.
    std::atomic<int64_t> openValue{0};
    std::atomic<int64_t> openValue2{0};
    // The serial of the open row menu; 0 while none is open. Hover steps of another serial do nothing.
    std::atomic<uint64_t> openMenuSerial{0};
    // Touched on the main thread and incremented before use, so the first menu gets serial 1 and 0
    // stays free for the state without a menu.
    uint64_t lastMenuSerial = 0;
    // Held from the start of a rebuild until the table has shown its rows; released on the main thread.
    ConditionGate dataLock;
    // Whoever clears it first gives the gate back: the table once it shows the rows, the view when
    // it goes first, or a rebuild that finds the view gone.
    std::atomic<bool> gateHeld{false};
    // A rebuild reads the core under this; once the view is closed the core may be gone.
    std::mutex coreMutex;
    // Guarded by coreMutex: the destructor sets it, and a rebuild that finds it set returns
    // without touching the core.
    bool closed = false;

    void releaseGate() {
        // The exchange lets one caller through per lock. If finishReload has already released the
        // gate, the destructor's call finds false and does not unlock a second time.
        if (gateHeld.exchange(false))
            dataLock.Unlock();
    }
};

namespace {

// Builds the row of a kind that has one value and a caption table. A failing Cap leaves the row
// out, which the caller learns from appended, since the returned row is then just a default one.
// The value is zeroed before Get because Get's result is not checked.
RawSettingValueInfo StandardRow(RawSettingCore& core, RawSettingKind kind, bool& appended) {
    RawSettingValueInfo row;
    appended = false;
    if (core.Cap(kind, row.values) != 0)
        return row;
    const RawSettingKindInfo& info = RawSettingKindTable(kind);
    row.settingId = kind;
    row.value = 0;
    core.Get(kind, row.value);
    row.title = Localizer::text(info.titleKey);
    row.captions =
        RawSettingCaptionsFor(static_cast<RawSettingCaptionTableId>(info.captionTable), row.values);
    row.action = info.action;
    appended = true;
    return row;
}

// The order of the list becomes the order of the rows in the table; kinds without a capability are
// skipped and leave no gap.
void AppendStandard(RawSettingCore& core, std::vector<RawSettingValueInfo>& rows,
                    std::initializer_list<RawSettingKind> kinds) {
    for (RawSettingKind kind : kinds) {
        bool appended = false;
        RawSettingValueInfo row = StandardRow(core, kind, appended);
        if (appended)
            rows.push_back(std::move(row));
    }
}

// The pair of the row kind in the camera's settings; the shown pair when the camera does not answer.
// The rows may lag behind the camera: a reload after a file change is still on its way.
std::pair<int64_t, int64_t> CameraPair(RawSettingCore& core, int kind, std::pair<int64_t, int64_t> shown) {
    // The white balance is read as a whole, but only mode and temperature are returned, the pair
    // its row shows. The shift and monochrome kinds match neither branch and give back the shown
    // pair.
    if (kind == RawSettingKindWhiteBalance) {
        int64_t mode = 0, temp = 0, shiftR = 0, shiftB = 0;
        if (core.GetWhiteBalance(mode, temp, shiftR, shiftB) == 0)
            return {mode, temp};
    } else if (kind >= 0 && kind < kRawSettingKindCount &&
               RawSettingKindTable(static_cast<RawSettingKind>(kind)).action == RawSettingAction::Standard) {
        core.Get(static_cast<RawSettingKind>(kind), shown.first);
    }
    return shown;
}

QString KelvinCaption(int64_t kelvin) {
    return QStringLiteral("%1K").arg(kelvin);
}

} // namespace

RawSettingView::RawSettingView(RawSettingCore& core, RawSettingExecutor& settingsQueue,
                               Dispatcher& dispatcher, MainThreadTimers& timers, ProcessingStatus& status)
    : m_core(core), m_settingsQueue(settingsQueue), m_dispatcher(dispatcher), m_timers(timers),
      m_status(status), m_shared(std::make_shared<Shared>(core, dispatcher)) {
    // The weak self pointer can be set only once make_shared has produced an owner, hence here and
    // not in the constructor of Shared.
    m_shared->self = m_shared;
    m_shared->view = this;
}

RawSettingView::~RawSettingView() {
    // The pickers call back through their delegate pointer; clearing it keeps them from reaching a
    // view that is gone.
    if (m_wbShiftWindow)
        m_wbShiftWindow->setDelegate(nullptr);
    if (m_colorMonochromeWindow)
        m_colorMonochromeWindow->setDelegate(nullptr);
    // From here posted jobs are dropped. The zero serial in the next step stops hover jobs that
    // are still queued on the settings executor before they touch the core.
    m_shared->view = nullptr;
    m_shared->openMenuSerial.store(0);
    // The timer callbacks capture the bare view pointer, so none may fire after this. Cancelling
    // m_reloadSettle also means that finishReload will not run, which is why the gate is released
    // below.
    for (MainThreadTimers::TimerId id :
         {m_timer, m_menuClosedTimer, m_subMenuClosedTimer, m_previewLoop, m_reloadSettle, m_rowsWaitTimer})
        m_timers.Cancel(id);
    {
        // Waits for a rebuild that is reading the core; later ones leave it alone.
        std::lock_guard lock(m_shared->coreMutex);
        m_shared->closed = true;
    }
    // A rebuild whose rows will never be shown would keep the gate, and every later one waiting.
    m_shared->releaseGate();
}

void RawSettingView::postToMain(std::function<void(RawSettingView&)> job) {
    m_shared->postToMain(std::move(job));
}

// The returned function captures Shared and not the view, so its holder may call it after the view
// has gone; the job is then dropped.
std::function<void(std::function<void(RawSettingView&)>)> RawSettingView::mainPoster() {
    return
        [shared = m_shared](std::function<void(RawSettingView&)> job) { shared->postToMain(std::move(job)); };
}

// ---- Rows -------------------------------------------------------------------------------------

void RawSettingView::initializeProperty() {
    m_wbShiftCellRect = QRectF();
    m_colorMonochromeCellRect = QRectF();
    initAllCapNames();
    // Reads the rows at once on the calling thread, without the gate and the background job that
    // reloadData uses.
    viewRawParameters();
    cancelTimer();
    {
        const std::lock_guard<std::mutex> lock(m_previewQueueLock);
        m_previewQueue.reset();
    }
    m_previewTimerInterval = static_cast<double>(m_core.previewTimerInterval());
    m_isMenuOpen = false;
    m_isMenuHighlightColorTemp = false;
    m_openedMenu = nullptr;
}

void RawSettingView::viewRawParameters() {
    publishRows(queryRows(m_core));
}

// Differs from StandardRow in two ways: an empty list of values also drops the row, and the
// caption table depends on the core, FileType4 for kind 2 and FileType3 otherwise.
void RawSettingView::setRawInfoFileType(RawSettingCore& core, std::vector<RawSettingValueInfo>& rows) {
    RawSettingValueInfo row;
    if (core.Cap(RawSettingKindFileType, row.values) != 0 || row.values.empty())
        return;
    const RawSettingKindInfo& info = RawSettingKindTable(RawSettingKindFileType);
    row.settingId = RawSettingKindFileType;
    row.value = 0;
    core.Get(RawSettingKindFileType, row.value);
    row.title = Localizer::text(info.titleKey);
    const auto table = core.GetFileTypeKind() == 2 ? RawSettingCaptionTableId::FileType4
                                                   : RawSettingCaptionTableId::FileType3;
    row.captions = RawSettingCaptionsFor(table, row.values);
    row.action = info.action;
    rows.push_back(std::move(row));
}

RawSettingRowSet RawSettingView::queryRows(RawSettingCore& core) {
    RawSettingRowSet set;
    // Read while no road changes the camera's settings, so the rows are one file's.
    core.readStore([&](const std::string& fileID) {
        // The file ID is assigned after readRows, because that assignment replaces the whole set
        // and would wipe an ID stored earlier.
        set = readRows(core);
        set.fileID = fileID;
    });
    return set;
}

// Collects the rows in display order and leaves out each one whose capability query fails. It is
// called from queryRows, inside readStore, so that the many separate core reads describe one file.
RawSettingRowSet RawSettingView::readRows(RawSettingCore& core) {
    RawSettingRowSet set;
    std::vector<RawSettingValueInfo>& rows = set.rows;
    setRawInfoFileType(core, rows);
    AppendStandard(core, rows,
                   {RawSettingKindImageSize, RawSettingKindImageQuality, RawSettingKindExposureBias,
                    RawSettingKindDynamicRange, RawSettingKindWideDynamicRange, RawSettingKindToneStyle,
                    RawSettingKindBlackImageTone});

    RawSettingValueInfo mono;
    // This row gets no captions; menuModelForRow composes its single item from the pair. If the
    // pair cannot be read it stays 0 and 0, and without a connection the row is not added at all.
    if (core.CapMonochromaticColor(mono.values, mono.values2) == 0) {
        mono.settingId = RawSettingKindColorMonochrome;
        int64_t warmCool = 0, magentaGreen = 0;
        if (core.GetMonochromaticColor(warmCool, magentaGreen) == 0) {
            mono.value = warmCool;
            mono.value2 = magentaGreen;
        }
        mono.title = Localizer::text(RawSettingKindTable(RawSettingKindColorMonochrome).titleKey);
        mono.action = RawSettingAction::ColorMonochrome;
        if (core.isConnected())
            rows.push_back(std::move(mono));
    }

    AppendStandard(core, rows,
                   {RawSettingKindGrainEffect, RawSettingKindGrainEffectSize, RawSettingKindColorLustreEffect,
                    RawSettingKindColorLustreBlue, RawSettingKindSmoothSkinEffect});

    RawSettingValueInfo wb;
    if (core.CapWhiteBalance(wb.values, wb.values2) == 0) {
        wb.settingId = RawSettingKindWhiteBalance;
        int64_t mode = 0, temp = 0, shiftR = 0, shiftB = 0;
        if (core.GetWhiteBalance(mode, temp, shiftR, shiftB) != 0) {
            // A failed call may have written some of the four values, so all are reset together
            // rather than showing a mixed state.
            mode = temp = shiftR = shiftB = 0;
        }
        wb.value = mode;
        wb.value2 = temp;
        wb.title = Localizer::text(RawSettingKindTable(RawSettingKindWhiteBalance).titleKey);
        wb.captions = RawSettingCaptionsFor(RawSettingCaptionTableId::WhiteBalance, wb.values);
        wb.action = RawSettingAction::WhiteBalance;
        // captions2 is kept parallel to values2; makeColorTempList indexes both with the same
        // number.
        for (int64_t kelvin : wb.values2)
            wb.captions2.push_back(KelvinCaption(kelvin));
        wb.action2 = RawSettingAction::WhiteBalanceColorTemp;
        rows.push_back(std::move(wb));
        // Set only in this branch, so connected also implies that a white-balance row exists.
        // publishRows relies on that when it decides whether to build the colour-temperature list.
        set.connected = core.isConnected();
        if (set.connected) {
            // The shift has no list of values, only the pair from the white-balance read above.
            // The code that judges this row therefore looks at the white-balance row instead.
            RawSettingValueInfo shift;
            shift.settingId = RawSettingKindWhiteBalanceShift;
            shift.title = Localizer::text(RawSettingKindTable(RawSettingKindWhiteBalanceShift).titleKey);
            shift.value = shiftR;
            shift.value2 = shiftB;
            shift.action = RawSettingAction::WhiteBalanceShift;
            rows.push_back(std::move(shift));
        }
    }

    AppendStandard(core, rows,
                   {RawSettingKindHighlightTone, RawSettingKindShadowTone, RawSettingKindColor,
                    RawSettingKindSharpness, RawSettingKindNoiseReduction});
    // The kind and its handler stay the same; only the title differs, so the finished row is
    // patched in place.
    if (core.GetNoiseReductionKind() == 2)
        for (RawSettingValueInfo& row : rows)
            if (row.settingId == RawSettingKindNoiseReduction) {
                row.title = Localizer::text("RawSetting_NoiseReductionType2");
                break;
            }
    // The display order is not the code order: the colour space, code 26, stands before HDR, code
    // 24.
    AppendStandard(core, rows,
                   {RawSettingKindPortraitEnhancer, RawSettingKindClarity, RawSettingKindOpticAcuity,
                    RawSettingKindColorSpace, RawSettingKindHDR, RawSettingKindDigitalTeleConv,
                    RawSettingKindRotation});
    return set;
}

// Main thread. Rows and file ID are replaced together, since each later job takes m_rowsFileID as
// the file its values were chosen for. Pointers obtained earlier from findRawSettingValue are
// invalid after this.
void RawSettingView::publishRows(RawSettingRowSet set) {
    m_rawSettingValues = std::move(set.rows);
    m_rowsFileID = std::move(set.fileID);
    if (!set.connected)
        return;
    if (const RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance))
        makeColorTempList(*wb);
}

void RawSettingView::makeColorTempList(const RawSettingValueInfo& whiteBalance) {
    if (m_ui == nullptr)
        return;
    std::vector<WBColorTempValueInfo> items;
    items.reserve(whiteBalance.values2.size());
    for (size_t i = 0; i < whiteBalance.values2.size(); ++i)
        items.push_back({whiteBalance.captions2[i], whiteBalance.values2[i]});
    // Short lists get the fixed height. One with more than kColorTempListMaxShort entries gets two
    // thirds of the screen: 720 on a screen 1080 high.
    double height = kColorTempListHeight;
    if (items.size() > kColorTempListMaxShort)
        height = m_ui->availableScreenHeight() * 2.0 / 3.0;
    m_ui->makeColorTempList(items, height, whiteBalance.value2);
}

// The pointer leads into m_rawSettingValues and lasts until the next publishRows. Null means that
// the camera does not offer the kind, or that the rows are hidden.
RawSettingValueInfo* RawSettingView::findRawSettingValue(int kind) {
    for (RawSettingValueInfo& row : m_rawSettingValues)
        if (row.settingId == kind)
            return &row;
    return nullptr;
}

// Sets nothing: it returns the position of the row's value among its values, so the values 10, 20,
// 30 with value 20 give 1. A null row or a value outside the list gives -1, which menuModelForRow
// takes as no selection.
int RawSettingView::setRawSettingvalueForIndex(const RawSettingValueInfo* row) {
    if (row == nullptr)
        return -1;
    for (size_t i = 0; i < row->values.size(); ++i)
        if (row->values[i] == row->value)
            return static_cast<int>(i);
    return -1;
}

// ---- Table ------------------------------------------------------------------------------------

QString RawSettingView::titleForRow(int row) const {
    if (row < 0 || row >= numberOfRowsInTableView())
        return {};
    return m_rawSettingValues[static_cast<size_t>(row)].title;
}

// An ordinary row gets one item per value and is enabled when there are at least two to choose
// from. The two picker rows get a single item that shows their pair, and menuWillOpen recognises
// them by that item count and by the item's action.
RawSettingMenuModel RawSettingView::menuModelForRow(int r) {
    RawSettingMenuModel model;
    if (r < 0 || r >= numberOfRowsInTableView())
        return model;
    const RawSettingValueInfo& row = m_rawSettingValues[static_cast<size_t>(r)];
    model.row = r;
    model.enabled = row.values.size() >= 2;
    if (row.settingId == RawSettingKindWhiteBalanceShift || row.settingId == RawSettingKindColorMonochrome) {
        model.enabled = false;
        model.selectedIndex = 0;
        bool hasItem = false;
        if (row.settingId == RawSettingKindWhiteBalanceShift) {
            // The shift row's own values are empty, so the item is shown when the white-balance
            // row has values.
            const RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance);
            if (wb != nullptr && !wb->values.empty()) {
                model.items.push_back({QStringLiteral("R:%1 B:%2").arg(row.value).arg(row.value2), row.action,
                                       0, false, false});
                hasItem = true;
            }
        } else if (!row.values.empty()) {
            // Integer division truncates towards zero, as the captions want.
            model.items.push_back({QStringLiteral("%1%2 %3%4")
                                       .arg(Localizer::text("RawSetting_MonochromaticColor_WARMCOOL"))
                                       .arg(row.value / 10)
                                       .arg(Localizer::text("RawSetting_MonochromaticColor_MAGENTAGREEN"))
                                       .arg(row.value2 / 10),
                                   row.action, 0, false, false});
            hasItem = true;
        }
        // Pickers work on ORW files only; for other files the item still shows the pair, but the
        // row stays disabled.
        if (hasItem && isORWFile()) {
            model.enabled = true;
            model.menuDelegate = true;
        }
        return model;
    }
    for (size_t i = 0; i < row.values.size(); ++i) {
        RawSettingMenuItem item;
        item.title = i < row.captions.size() ? row.captions[i] : QString();
        item.action = row.action;
        item.tag = row.values[i];
        // The colour-temperature item carries the sub-menu. While that mode is set, its title is
        // replaced by the current temperature: with value2 at 5500 it reads 5500K in place of the
        // mode's caption.
        if (row.settingId == RawSettingKindWhiteBalance && row.values[i] == kWhiteBalanceColorTemperature) {
            item.colorTempSubMenu = true;
            if (row.value == kWhiteBalanceColorTemperature)
                for (size_t k = 0; k < row.values2.size() && k < row.captions2.size(); ++k)
                    if (row.values2[k] == row.value2) {
                        item.title = row.captions2[k];
                        break;
                    }
        }
        model.items.push_back(std::move(item));
    }
    model.selectedIndex = setRawSettingvalueForIndex(&row);
    // The check mark needs a valid selection as well as an equal tag, so a value missing from the
    // list leaves all items unchecked.
    for (RawSettingMenuItem& item : model.items)
        item.checked = model.selectedIndex >= 0 && item.tag == row.value;
    return model;
}

// Remembers the row that the menu handlers will work on. A row that offers no choice is refused
// and the selection becomes -1, which makes selectedRowValid fail and the menu handlers pass it
// by.
bool RawSettingView::tableViewSelectionIsChanging(int row) {
    m_selectedRow = row;
    if (row < 0 || row >= numberOfRowsInTableView())
        return true;
    const RawSettingValueInfo& info = m_rawSettingValues[static_cast<size_t>(row)];
    bool keep = info.values.size() >= 2;
    if (info.settingId == RawSettingKindColorMonochrome)
        keep = true;
    else if (info.settingId == RawSettingKindWhiteBalanceShift) {
        // The shift row follows the white balance: it is refused when that row has fewer than two
        // values and kept when there is no such row.
        const RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance);
        keep = !(wb != nullptr && wb->values.size() < 2);
    }
    if (!keep)
        m_selectedRow = -1;
    return keep;
}

// The delegate is told of each key; Left and Right return false, other keys true. keyUp follows
// the same rule.
bool RawSettingView::keyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingViewKeyDown(this, key, modifiers);
    return key != Qt::Key_Left && key != Qt::Key_Right;
}

bool RawSettingView::keyUp(int key) {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingViewKeyUp(this, key);
    return key != Qt::Key_Left && key != Qt::Key_Right;
}

// Without a delegate the answer is false, which leaves the picker rows disabled.
bool RawSettingView::isORWFile() {
    return m_delegate != nullptr && m_delegate->delegateRawSettingViewIsORW(this);
}

// Lists the second values, which are the colour temperatures for the white-balance row. The items
// carry action2, so a choice goes to the colour-temperature handler and not to the mode handler.
std::vector<RawSettingMenuItem> RawSettingView::setSubMenu(const RawSettingValueInfo& row) const {
    std::vector<RawSettingMenuItem> items;
    for (size_t i = 0; i < row.values2.size(); ++i)
        items.push_back({i < row.captions2.size() ? row.captions2[i] : QString(), row.action2, row.values2[i],
                         false, row.values2[i] == row.value2});
    return items;
}

// Folds bursts of requests into one running rebuild and at most one more. With three quick calls
// the first runs at count 1 and the others only raise it to 3; finishReload then finds 2 left,
// resets the count and posts a single further reload.
void RawSettingView::reloadData() {
    if (++m_viewRedrawExecNum >= 2)
        return;
    // Without a connection an open menu or picker would offer values that can no longer be set, so
    // both are closed before the rows are replaced.
    if (!m_core.isConnected() && m_ui != nullptr) {
        if (m_openedMenu != nullptr)
            m_ui->cancelMenuTracking(m_openedMenu);
    }
    if (!m_core.isConnected())
        closePickersWithoutApply();
    m_wbShiftCellRect = QRectF();
    m_colorMonochromeCellRect = QRectF();
    const bool hide = m_isHideSetting;
    // Taken before the read starts. If awaitStoreRows raises the number meanwhile, these rows may
    // predate the change and must not end the wait.
    const uint64_t storeChanges = m_storeChanges;
    m_dispatcher.PostToBackground([shared = m_shared, hide, storeChanges] {
        // Blocks the background thread until the previous rebuild has been shown. gateHeld is set
        // only after the lock is obtained, so releaseGate cannot unlock a gate held by someone
        // else.
        shared->dataLock.Lock();
        shared->gateHeld = true;
        RawSettingRowSet set;
        {
            std::lock_guard lock(shared->coreMutex);
            if (shared->closed) {
                shared->releaseGate();
                return;
            }
            // Hidden settings publish an empty set with an empty file ID, which empties the table
            // and still ends the wait for rows.
            if (!hide)
                set = queryRows(shared->core);
        }
        shared->postToMain([set = std::move(set), storeChanges](RawSettingView& view) mutable {
            view.publishRows(std::move(set));
            // Rows of the file left while the camera holds it still: the panel waits on, until the
            // reload that follows the camera's taking the panel's file.
            if (storeChanges == view.m_storeChanges && (view.m_rowsFileID.empty() || view.rowsOfEditedFile()))
                view.setRowsWaiting(false);
            view.showGreyed();
            if (view.m_ui != nullptr)
                view.m_ui->reloadTable();
            // The gate stays held for the settle time after the table was reloaded. Should the
            // view go first, its destructor cancels this timer and releases the gate.
            view.m_reloadSettle = view.m_timers.ScheduleOnce(kReloadSettle, [&view] { view.finishReload(); });
        });
    });
}

// Asks for fresh rows after the file in the camera changed or a choice was refused. The waiting
// state appears only after kRowsWaitShown, so a quick reload does not make the table flicker grey.
// A rebuild already under way carries the older change number; the reload requested here then
// follows it through the counter.
void RawSettingView::awaitStoreRows() {
    ++m_storeChanges;
    // Rows read since the newest change end the wait and cancel this, also rows read at once.
    if (m_rowsWaitTimer == 0 && !m_rowsWaiting)
        m_rowsWaitTimer = m_timers.ScheduleOnce(kRowsWaitShown, [this] {
            m_rowsWaitTimer = 0;
            setRowsWaiting(true);
        });
    reloadData();
}

void RawSettingView::setRowsWaiting(bool waiting) {
    // The timer is cancelled before the early return, because a wait that is pending but not yet
    // shown has m_rowsWaiting still false.
    if (!waiting) {
        m_timers.Cancel(m_rowsWaitTimer);
        m_rowsWaitTimer = 0;
    }
    if (m_rowsWaiting == waiting)
        return;
    m_rowsWaiting = waiting;
    showGreyed();
}

void RawSettingView::showGreyed() {
    const std::optional<std::string> edited =
        m_delegate != nullptr ? m_delegate->delegateRawSettingViewEditedFileID(this) : std::nullopt;
    // An edited file ID that is present but empty greys the table; no ID at all does not, since
    // then nobody has named a file to compare with.
    const bool greyed = m_rowsWaiting || (edited && edited->empty());
    if (greyed == m_greyed)
        return;
    // Stored before the calls out, so a nested showGreyed sees the new state and returns instead
    // of reporting twice.
    m_greyed = greyed;
    if (m_ui != nullptr)
        m_ui->setRowsWaiting(greyed);
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingViewGreyed(this, greyed);
}

// Takes Shared and no view because it is called from executor jobs; the wait itself starts on the
// main thread.
void RawSettingView::choiceRefused(const std::shared_ptr<Shared>& shared) {
    shared->postToMain([](RawSettingView& view) { view.awaitStoreRows(); });
}

// Compares the rows with the file the window edits. Without a delegate or an answer from it the
// rows are accepted as they are.
bool RawSettingView::rowsOfEditedFile() {
    const std::optional<std::string> edited =
        m_delegate != nullptr ? m_delegate->delegateRawSettingViewEditedFileID(this) : std::nullopt;
    return !edited || *edited == m_rowsFileID;
}

// More than a test: on a mismatch it also starts the wait for new rows. It is the early check on
// the main thread; changeOrRefuse checks again inside the job, because the camera may take another
// file while the job is queued.
bool RawSettingView::rowsTakeChoice() {
    if (rowsOfEditedFile())
        return true;
    awaitStoreRows();
    return false;
}

// Reports the beginning of a choice at once and returns a token whose last copy reports the end.
// Call it only after rowsTakeChoice has agreed, since a refused choice must not begin. The token
// holds a null pointer, but a shared pointer built with a deleter runs it even so.
RawSettingView::ChoiceHold RawSettingView::holdChoice() {
    if (m_delegate != nullptr)
        m_delegate->delegateRawSettingViewChoiceBegun(this);
    // Dropped on whichever thread the road ends, after the steps that ask for the development.
    return ChoiceHold(nullptr, [shared = m_shared](void*) {
        shared->postToMain([](RawSettingView& view) {
            if (view.m_delegate != nullptr)
                view.m_delegate->delegateRawSettingViewChoiceSettled(&view);
        });
    });
}

// Returns whether the core took the change for this file. A failing core call inside change does
// not show in the result, so callers that need it keep a flag of their own. A refusal also
// triggers the reload of the rows.
bool RawSettingView::changeOrRefuse(const std::shared_ptr<Shared>& shared, const std::string& fileID,
                                    const std::function<void()>& change) {
    if (shared->core.changeStoreOf(fileID, change))
        return true;
    choiceRefused(shared);
    return false;
}

void RawSettingView::finishReload() {
    m_reloadSettle = 0;
    // Released before another reload is posted, as that one has to take the gate itself.
    m_shared->releaseGate();
    if (--m_viewRedrawExecNum != 0) {
        m_viewRedrawExecNum = 0;
        postToMain([](RawSettingView& view) { view.reloadData(); });
    }
}

// ---- Menus ------------------------------------------------------------------------------------

bool RawSettingView::selectedRowValid() const {
    return m_selectedRow >= 0 && m_selectedRow < numberOfRowsInTableView();
}

int64_t RawSettingView::hoverValue() const {
    return m_shared->hoverValue.load();
}
int64_t RawSettingView::hoverValue2() const {
    return m_shared->hoverValue2.load();
}

// The core sets mode, temperature and shift in one call, so callers changing one part must pass
// the current shift along. Without a shift row, as when disconnected, it is 0 and 0.
std::pair<int64_t, int64_t> RawSettingView::shiftPair() {
    const RawSettingValueInfo* shift = findRawSettingValue(RawSettingKindWhiteBalanceShift);
    return shift != nullptr ? std::pair{shift->value, shift->value2} : std::pair<int64_t, int64_t>{0, 0};
}

// Sorts menus by item count. Several items mean a row menu or the temperature sub-menu; a single
// item means a picker row, whose picker opens in place of the menu, or a menu that hosts the
// colour-temperature list.
RawSettingMenuOpening RawSettingView::menuWillOpen(const RawSettingMenuInfo& menu) {
    if (menu.itemCount != 1) {
        if (menu.isSubMenu) {
            const RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance);
            m_saveWBColorTemp = wb != nullptr ? wb->value2 : 0;
            // Reset through the queue rather than directly, so it takes its turn among the hover
            // steps submitted before it.
            m_settingsQueue.Submit([shared = m_shared] { shared->hoverValue2.store(0); });
            return RawSettingMenuOpening::Show;
        }
        if (!selectedRowValid())
            return RawSettingMenuOpening::Show;
        if (!rowsTakeChoice()) {
            // Remembered so that menuDidClose skips the restore: this menu saved no snapshot, and
            // loading would bring back that of an earlier one.
            m_refusedMenu = menu.menu;
            return RawSettingMenuOpening::CancelTracking;
        }
        const RawSettingValueInfo& row = m_rawSettingValues[static_cast<size_t>(m_selectedRow)];
        m_isMenuOpen = true;
        m_openedMenu = menu.menu;
        // Hover steps compare their serial with the current one, so a step left over from the
        // previous menu cannot change settings under this one.
        const uint64_t serial = ++m_shared->lastMenuSerial;
        m_shared->openMenuSerial.store(serial);
        m_timers.Cancel(m_previewLoop);
        // Picks up the hover request that setRawSettings parks while the window is busy.
        m_previewLoop = m_timers.ScheduleRepeating(kLoopInterval, [this] { previewLoopTick(); });
        m_settingsQueue.Submit([shared = m_shared, kind = row.settingId,
                                shown = std::pair{row.value, row.value2}, fileID = m_rowsFileID] {
            std::pair<int64_t, int64_t> open = shown;
            // The opening pair is read and the snapshot saved within one hold of the store, so the
            // values compared later are those the close restores. If the file is refused, open
            // keeps the pair shown in the row.
            changeOrRefuse(shared, fileID, [&] {
                open = CameraPair(shared->core, kind, shown);
                if (shared->core.SaveRawSettings() != 0)
                    PLR_TRACE_LOG("Error SaveRawSettings()");
            });
            shared->openValue.store(open.first);
            shared->openValue2.store(open.second);
            // The hover starts at the opening pair: highlighting the current value then does
            // nothing, and a close without any hover finds no difference.
            shared->hoverValue.store(open.first);
            shared->hoverValue2.store(open.second);
        });
        return RawSettingMenuOpening::Show;
    }

    const RawSettingValueInfo* shift = findRawSettingValue(RawSettingKindWhiteBalanceShift);
    const RawSettingValueInfo* mono = findRawSettingValue(RawSettingKindColorMonochrome);
    const RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance);
    const QRectF rowRect = m_ui != nullptr && selectedRowValid() ? m_ui->rectOfRow(m_selectedRow) : QRectF();
    if (shift != nullptr && menu.firstItemAction == shift->action) {
        m_wbShiftCellRect = rowRect;
        // Posted so that the menu's tracking is cancelled before the picker opens. 15 is the kind
        // code of the shift, as 8 below is that of the monochrome colour; perform does not use the
        // code for these actions.
        postToMain([](RawSettingView& view) { view.perform(RawSettingAction::WhiteBalanceShift, 15, 0); });
        return RawSettingMenuOpening::CancelTracking;
    }
    if (mono != nullptr && menu.firstItemAction == mono->action) {
        m_colorMonochromeCellRect = rowRect;
        postToMain([](RawSettingView& view) { view.perform(RawSettingAction::ColorMonochrome, 8, 0); });
        return RawSettingMenuOpening::CancelTracking;
    }
    if (wb != nullptr && menu.firstItemHasView) {
        m_saveWBColorTemp = wb->value2;
        m_settingsQueue.Submit([shared = m_shared] { shared->hoverValue2.store(0); });
        if (m_ui != nullptr)
            m_ui->scrollColorTempListToCurrent();
        return RawSettingMenuOpening::Show;
    }
    // What remains is a single item without a picker or list, which offers nothing to choose.
    return RawSettingMenuOpening::CancelTracking;
}

// Starts a delayed preview. Each highlight cancels the timer of the one before, so moving quickly
// through the items previews only the one where the pointer rests for m_previewTimerInterval
// milliseconds.
void RawSettingView::menuWillHighlightItem(const RawSettingMenuInfo& menu, std::optional<int64_t> tag) {
    if (!tag || !m_isHoverEnabled)
        return;
    m_timers.Cancel(m_timer);
    m_timer = 0;
    if (!selectedRowValid())
        return;
    const RawSettingValueInfo& row = m_rawSettingValues[static_cast<size_t>(m_selectedRow)];
    HoverRequest request{row.settingId, *tag, 0};
    if (row.settingId == RawSettingKindWhiteBalance) {
        // Within the temperature sub-menu only the flag is set; its previews come through
        // SetWBColorTempValue.
        if (menu.isSubMenu) {
            m_isMenuHighlightColorTemp = true;
            return;
        }
        m_isMenuHighlightColorTemp = false;
        // The core takes mode and temperature together, so a hovered mode brings the row's
        // temperature with it.
        request.value2 = row.value2;
    }
    const auto delay = std::chrono::milliseconds(static_cast<int64_t>(m_previewTimerInterval));
    m_timer = m_timers.ScheduleOnce(delay, [this, request] {
        m_timer = 0;
        setRawSettings(request.kind, request.value, request.value2);
    });
}

// Drops the parked request along with the timer, or the loop of the next menu would run a hover
// that belongs to this one.
void RawSettingView::stopPreviewLoop() {
    m_timers.Cancel(m_previewLoop);
    m_previewLoop = 0;
    const std::lock_guard<std::mutex> lock(m_previewQueueLock);
    m_previewQueue.reset();
}

void RawSettingView::menuDidClose(const RawSettingMenuInfo& menu) {
    if (menu.itemCount == 1)
        return;
    const bool connected = m_core.isConnected();
    if (menu.isSubMenu) {
        if (!connected)
            return;
        // Puts back the temperature noted when the list opened, or the one chosen since, as
        // SetWBColorTempValue overwrites the saved number.
        if (RawSettingValueInfo* wb = findRawSettingValue(RawSettingKindWhiteBalance))
            wb->value2 = m_saveWBColorTemp;
        m_timers.Cancel(m_subMenuClosedTimer);
        m_subMenuClosedTimer = m_timers.ScheduleOnce(kMenuClosedDelay, [this] {
            m_subMenuClosedTimer = 0;
            subMenuClosed();
        });
        return;
    }
    if (menu.menu != nullptr && std::exchange(m_refusedMenu, nullptr) == menu.menu)
        return;
    // Whatever the camera does, the menu is closed: no hover of it may run any more.
    stopPreviewLoop();
    m_isMenuOpen = false;
    m_openedMenu = nullptr;
    // Cleared before the restore is queued, so hover steps that have not started yet do nothing
    // and cannot disturb the restored settings.
    m_shared->openMenuSerial.store(0);
    if (!connected)
        return;
    // The snapshot is the settings of the file the menu was opened on: put back only into them.
    m_settingsQueue.Submit([shared = m_shared, fileID = m_rowsFileID] {
        changeOrRefuse(shared, fileID, [&] {
            if (shared->core.LoadRawSettings() != 0)
                PLR_TRACE_LOG("Error LoadRawSettings()");
        });
    });
    m_timers.Cancel(m_menuClosedTimer);
    // Delayed so that a choice made in the menu can come first; its handler calls cancelTimer and
    // the redisplay for a plain close falls away.
    m_menuClosedTimer = m_timers.ScheduleOnce(kMenuClosedDelay, [this] {
        m_menuClosedTimer = 0;
        menuClosed();
    });
}

// ---- Hover preview ----------------------------------------------------------------------------

int RawSettingView::getProcessStatus() const {
    return m_status.getProcessingStatus();
}

// The change handlers call this first: neither a pending hover nor the redisplay after a close may
// run once a choice is being applied.
void RawSettingView::cancelTimer() {
    m_timers.Cancel(m_timer);
    m_timer = 0;
    m_timers.Cancel(m_menuClosedTimer);
    m_menuClosedTimer = 0;
}

void RawSettingView::setRawSettings(int kind, int64_t value, int64_t value2) {
    if (!m_isMenuOpen)
        return;
    if (getProcessStatus() != ProcessingStatusIdle) {
        // Only the newest request is kept. Hovering over three items while the window is busy
        // previews just the last of them.
        const std::lock_guard<std::mutex> lock(m_previewQueueLock);
        m_previewQueue = HoverRequest{kind, value, value2};
        return;
    }
    startHoverStep({kind, value, value2});
}

void RawSettingView::previewLoopTick() {
    if (getProcessStatus() != ProcessingStatusIdle)
        return;
    std::optional<HoverRequest> request;
    {
        const std::lock_guard<std::mutex> lock(m_previewQueueLock);
        // Takes the request out under the lock and uses it after the lock is released, because
        // setRawSettings may lock the same mutex to park it again.
        request.swap(m_previewQueue);
    }
    if (request)
        setRawSettings(request->kind, request->value, request->value2);
}

void RawSettingView::startHoverStep(const HoverRequest& request) {
    if (!rowsTakeChoice())
        return;
    // The step carries what it needs of the rows: they belong to the main thread.
    const uint64_t serial = m_shared->openMenuSerial.load();
    const bool colorTemp = m_isMenuHighlightColorTemp;
    std::pair<int64_t, int64_t> pair{0, 0};
    if (request.kind == RawSettingKindWhiteBalance)
        pair = shiftPair();
    else if (request.kind == RawSettingKindColorMonochrome)
        if (const RawSettingValueInfo* mono = findRawSettingValue(RawSettingKindColorMonochrome))
            pair = {mono->value, mono->value2};
    m_settingsQueue.Submit([shared = m_shared, request, serial, colorTemp, pair, fileID = m_rowsFileID] {
        // Checked again on the executor, as the menu may have closed or another one opened since
        // the step was queued.
        if (serial == 0 || shared->openMenuSerial.load() != serial)
            return;
        // Stays -1 when the file is refused, so the delegate is not asked to redraw for a change
        // that never happened.
        int64_t result = -1;
        changeOrRefuse(shared, fileID, [&] { result = hoverStep(shared, request, colorTemp, pair); });
        if (result != 0)
            return;
        shared->postToMain([](RawSettingView& view) {
            if (view.m_delegate != nullptr)
                view.m_delegate->delegateRawSettingViewHoverChangeRawSetting(&view);
        });
    });
}

int64_t RawSettingView::hoverStep(const std::shared_ptr<Shared>& shared, const HoverRequest& request,
                                  bool colorTemp, std::pair<int64_t, int64_t> pair) {
    // -1: nothing to preview.
    RawSettingCore& core = shared->core;
    if (request.kind == RawSettingKindWhiteBalance) {
        // Compares only the part being hovered. Testing the mode while in the temperature list
        // would end each step after the first, since the mode there is the same for all entries.
        if (colorTemp ? shared->hoverValue2.load() == request.value2
                      : shared->hoverValue.load() == request.value)
            return -1;
        shared->hoverValue.store(request.value);
        // A temperature the camera cannot take, such as 5565, ends the step before the core is
        // called.
        if (request.value == kWhiteBalanceColorTemperature && !IsSettableColorTemperature(request.value2))
            return -1;
        shared->hoverValue2.store(request.value2);
        return core.SetWhiteBalance(request.value, request.value2, pair.first, pair.second);
    }
    if (shared->hoverValue.load() == request.value)
        return -1;
    shared->hoverValue.store(request.value);
    // Sets the row's own pair again; the hovered value serves only for the comparison above.
    if (request.kind == RawSettingKindColorMonochrome)
        return core.SetMonochromaticColor(pair.first, pair.second);
    if (request.kind != RawSettingKindWhiteBalanceShift)
        return core.Set(static_cast<RawSettingKind>(request.kind), request.value);
    // The shift kind makes no core call here but counts as success, so the delegate is still told.
    return 0;
}

// Runs some time after a row menu closed without a choice and asks for a redisplay if a preview
// had changed the picture. While the window is busy it schedules itself again.
void RawSettingView::menuClosed() {
    if (!m_core.isConnected())
        return;
    if (getProcessStatus() != ProcessingStatusIdle) {
        m_timers.Cancel(m_menuClosedTimer);
        m_menuClosedTimer = m_timers.ScheduleOnce(kMenuClosedDelay, [this] {
            m_menuClosedTimer = 0;
            menuClosed();
        });
        return;
    }
    if (!selectedRowValid())
        return;
    // The restore has put back the pair the camera held when the menu opened.
    m_settingsQueue.Submit([shared = m_shared] {
        const int64_t hover2 = shared->hoverValue2.load();
        // With 3 at opening and 5 hovered last, the picture shows 5 while the camera is back at 3,
        // so a redisplay is needed. If the pointer returned to 3, the picture already matches.
        if (shared->hoverValue.load() == shared->openValue.load() &&
            (hover2 == 0 || hover2 == shared->openValue2.load()))
            return;
        shared->postToMain([](RawSettingView& view) {
            if (view.m_delegate != nullptr)
                view.m_delegate->delegateRawSettingViewHoverChangeRawSetting(&view);
        });
    });
}

// ---- Change handlers --------------------------------------------------------------------------

void RawSettingView::perform(RawSettingAction action, int kind, int64_t tag) {
    switch (action) {
    case RawSettingAction::Standard:
        // The range is tested before the lookup, which throws for codes outside the table. The
        // action must match too, as the white balance and the pickers cannot be set through a
        // single value.
        if (kind >= 0 && kind < kRawSettingKindCount &&
            RawSettingKindTable(static_cast<RawSettingKind>(kind)).action == RawSettingAction::Standard)
            onChangeStandard(static_cast<RawSettingKind>(kind), tag);
        break;
    case RawSettingAction::WhiteBalance:
        onChangeWhiteBalance(tag);
        break;
    case RawSettingAction::WhiteBalanceColorTemp:
        onChangeWhiteBalanceColorTemp(tag);
        break;
    case RawSettingAction::WhiteBalanceShift:
        onChangeWhiteBalanceShift();
        break;
    case RawSettingAction::ColorMonochrome:
        onChangeColorMonochrome();
        break;
    case RawSettingAction::None:
        break;
    }
}

// Applies a value chosen from an ordinary row menu. The main-thread part only checks and queues;
// the job compares the choice with the opening and the hovered value to see whether the picture
// already shows it.
void RawSettingView::onChangeStandard(RawSettingKind kind, int64_t tag) {
    cancelTimer();
    if (findRawSettingValue(kind) == nullptr || !rowsTakeChoice())
        return;
    m_settingsQueue.Submit([shared = m_shared, kind, tag, fileID = m_rowsFileID, hold = holdChoice()] {
        RawSettingCore& core = shared->core;
        // Behind the restore: the camera holds the value it held when the menu opened.
        const int64_t old = shared->openValue.load();
        const bool previewed = shared->hoverValue.load() == tag;
        // Opened at 2 and chosen 2 with no other hover left standing: nothing changed, so no
        // history entry is made. Returning drops the hold, which reports the choice as settled.
        if (previewed && old == tag)
            return;
        // Chosen in the rows of one file: applied only while the camera holds that file's settings.
        bool set = false;
        changeOrRefuse(shared, fileID, [&] {
            // Called before Set, while the camera still holds the value from before the choice.
            core.PushHistory();
            set = core.Set(kind, tag) == 0;
            // The restore at a menu's close must keep the value the preview already showed.
            if (previewed && core.SaveRawSettings() != 0)
                PLR_TRACE_LOG("Error SaveRawSettings()");
        });
        if (set)
            shared->postToMain([kind, tag, previewed, hold](RawSettingView& view) {
                // The row is updated in place, which spares a reload. The captured hold keeps the
                // choice open until the delegate has been asked for its step.
                if (RawSettingValueInfo* current = view.findRawSettingValue(kind))
                    current->value = tag;
                if (view.m_delegate == nullptr)
                    return;
                // With 2 at opening, 4 hovered and 4 chosen, the preview is already right and only
                // the custom profile needs the update. Otherwise the picture has to be developed
                // again.
                if (previewed)
                    view.m_delegate->delegateRawSettingViewUpdateCustomProfile(&view);
                else
                    view.m_delegate->delegateRawSettingViewRedisplay(&view);
            });
    });
}

// Sets a new mode and keeps the temperature the camera held when the menu opened, not one left by
// a hover, together with the row's shift.
void RawSettingView::onChangeWhiteBalance(int64_t tag) {
    cancelTimer();
    if (!rowsTakeChoice())
        return;
    const auto pair = shiftPair();
    m_settingsQueue.Submit([shared = m_shared, tag, pair, fileID = m_rowsFileID, hold = holdChoice()] {
        RawSettingCore& core = shared->core;
        const int64_t old = shared->openValue.load();
        const int64_t temp = shared->openValue2.load();
        const bool previewed = shared->hoverValue.load() == tag;
        if (previewed && old == tag)
            return;
        bool set = false;
        changeOrRefuse(shared, fileID, [&] {
            core.PushHistory();
            set = core.SetWhiteBalance(tag, temp, pair.first, pair.second) == 0;
            if (set && previewed && core.SaveRawSettings() != 0)
                PLR_TRACE_LOG("Error SaveRawSettings()");
        });
        if (!set)
            return;
        if (!previewed) {
            shared->postToMain([hold](RawSettingView& view) {
                if (view.m_delegate != nullptr)
                    view.m_delegate->delegateRawSettingViewRedisplay(&view);
            });
            return;
        }
        shared->postToMain([hold](RawSettingView& view) {
            if (view.m_delegate != nullptr)
                view.m_delegate->delegateRawSettingViewUpdateCustomProfile(&view);
            // Unlike the ordinary handler this one does not patch the row, so the shown mode and
            // temperature come from a fresh read.
            view.reloadData();
        });
    });
}

void RawSettingView::onChangeWhiteBalanceColorTemp(int64_t tag) {
    cancelTimer();
    const RawSettingValueInfo* row = findRawSettingValue(RawSettingKindWhiteBalance);
    const int64_t mode = row != nullptr ? row->value : 0;
    const int64_t temp = row != nullptr ? row->value2 : 0;
    // With colour temperature already the mode, choosing the shown temperature changes nothing.
    // Under another mode the same number still switches the mode, so it goes on.
    if (mode == kWhiteBalanceColorTemperature && (!IsSettableColorTemperature(tag) || tag == temp))
        return;
    if (!rowsTakeChoice())
        return;
    const auto pair = shiftPair();
    m_settingsQueue.Submit([shared = m_shared, tag, mode, temp, pair, fileID = m_rowsFileID,
                            hold = holdChoice()] {
        RawSettingCore& core = shared->core;
        bool set = false;
        changeOrRefuse(shared, fileID, [&] {
            core.PushHistory();
            // Choosing a temperature always implies the colour-temperature mode. No save follows
            // here; SetWBColorTempValue queues one behind this job.
            set = core.SetWhiteBalance(kWhiteBalanceColorTemperature, tag, pair.first, pair.second) == 0;
        });
        if (!set) {
            PLR_TRACE_LOG("error");
            return;
        }
        const bool previewed = shared->hoverValue2.load() == tag;
        // Mode and temperature are the row's values from before the choice, captured because the
        // rows may have been replaced by the time this runs.
        shared->postToMain([tag, mode, temp, previewed, hold](RawSettingView& view) {
            if (view.m_delegate == nullptr)
                return;
            if (!previewed) {
                view.m_delegate->delegateRawSettingViewRedisplay(&view);
            } else if (temp != tag || mode != kWhiteBalanceColorTemperature) {
                view.m_delegate->delegateRawSettingViewUpdateCustomProfile(&view);
                view.reloadData();
            }
        });
    });
}

// Entry point of the colour-temperature list for both hover and choice. A hover goes to
// setRawSettings without the highlight delay and is skipped when that temperature was the last one
// applied.
void RawSettingView::SetWBColorTempValue(const WBColorTempValueInfo& info, bool isHover) {
    const int64_t kelvin = info.value;
    if (isHover) {
        if (m_isHoverEnabled && hoverValue2() != kelvin) {
            // Tells the hover step to compare temperatures instead of modes.
            m_isMenuHighlightColorTemp = true;
            setRawSettings(RawSettingKindWhiteBalance, kWhiteBalanceColorTemperature, kelvin);
        }
        return;
    }
    // The open menu is cancelled first and the choice posted, so the handler runs after this call
    // has returned and not in the midst of the menu's tracking.
    if (m_openedMenu != nullptr && m_ui != nullptr)
        m_ui->cancelMenuTracking(m_openedMenu);
    postToMain([kelvin](RawSettingView& view) {
        // Overwrites the number noted when the list opened, so the close of the sub-menu writes
        // the chosen temperature into the row and not the old one.
        view.m_saveWBColorTemp = kelvin;
        view.onChangeWhiteBalanceColorTemp(kelvin);
        // The save follows the handler's steps on the settings queue, so it keeps what they set.
        view.m_settingsQueue.Submit([shared = view.m_shared, fileID = view.m_rowsFileID] {
            changeOrRefuse(shared, fileID, [&] {
                if (shared->core.SaveRawSettings() != 0)
                    PLR_TRACE_LOG("Error SaveRawSettings()");
            });
        });
    });
}
