// The settings table's side of the white-balance shift and monochrome colour pickers: opening them
// modally beside their row, applying their live choices and closing them with or without a pair.
#include <future>
#include <utility>

#include "Controller/ProcessingStatus.h"
#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "Dispatcher.h"
#include "RawSettingCore.h"
#include "RawSettingExecutor.h"
#include "RawSettingView.h"

void RawSettingView::onChangeWhiteBalanceShift() {
    if (!rowsTakeChoice())
        return;
    // The controller is made before the call because openPicker takes it by reference and its
    // start values come from the row as it is now.
    createWBShiftWindow();
    openPicker(*m_wbShiftWindow, m_wbShiftCellRect);
}

void RawSettingView::onChangeColorMonochrome() {
    if (!rowsTakeChoice())
        return;
    createColorMonochromeWindow();
    openPicker(*m_colorMonochromeWindow, m_colorMonochromeCellRect);
}

// An earlier controller loses its delegate before it is replaced, so a picker still held elsewhere
// cannot call back into this view. The new one starts at the row's pair, or at 0, 0 when the row
// is absent, and gets its delegate last, so nothing done while it is filled can count as a choice.
void RawSettingView::createWBShiftWindow() {
    if (m_wbShiftWindow)
        m_wbShiftWindow->setDelegate(nullptr);
    m_wbShiftWindow = std::make_shared<WhiteBalanceShiftWindowController>(m_dispatcher);
    const RawSettingValueInfo* row = findRawSettingValue(RawSettingKindWhiteBalanceShift);
    m_wbShiftWindow->initializeProperty(row != nullptr ? row->value : 0, row != nullptr ? row->value2 : 0);
    m_wbShiftWindow->setDelegate(this);
}

void RawSettingView::createColorMonochromeWindow() {
    if (m_colorMonochromeWindow)
        m_colorMonochromeWindow->setDelegate(nullptr);
    m_colorMonochromeWindow = std::make_shared<ColorMonochromeWindowController>(m_dispatcher);
    const RawSettingValueInfo* row = findRawSettingValue(RawSettingKindColorMonochrome);
    m_colorMonochromeWindow->initializeProperty(row != nullptr ? row->value : 0,
                                                row != nullptr ? row->value2 : 0);
    m_colorMonochromeWindow->setDelegate(this);
}

std::optional<ScreenPoint> RawSettingView::pickerOrigin(const QRectF& cellRect, const PickerStyle& style) {
    // A null rectangle means the place of the row is not known, so there is nothing to put the
    // picker beside.
    if (m_ui == nullptr || cellRect.isNull())
        return std::nullopt;
    return PickerWindowOrigin(m_ui->rowRectOnScreen(cellRect), style.windowWidth, style.windowHeight,
                              m_ui->mainWindowFrame(), m_ui->mainScreenVisibleFrame());
}

void RawSettingView::openPicker(PickerWindowController& picker, const QRectF& cellRect) {
    RawSettingCore& core = m_core;
    // The picker works on the settings of the file its row was read from, and only while the
    // camera holds them.
    m_pickerFileID = m_rowsFileID;
    // The snapshot is queued before the window opens, so it runs ahead of the core calls that the
    // picker's live choices queue. closePicker loads it back, whichever button closed the window.
    // The file ID is copied because the job may run after this method has moved on.
    m_settingsQueue.Submit([&core, fileID = m_pickerFileID] {
        core.changeStoreOf(fileID, [&] {
            if (core.SaveRawSettings() != 0)
                PLR_TRACE_LOG("Error SaveRawSettings()");
        });
    });
    // This status stays until the job posted by closePicker sets
    // ProcessingStatusSettingDialogClosed, so each way of closing a picker has to go through
    // closePicker.
    m_status.setProcessingStatus(ProcessingStatusSettingDialogOpen);
    if (m_updateMenuState)
        m_updateMenuState();
    const std::optional<ScreenPoint> origin = pickerOrigin(cellRect, picker.style());
    // Returns when the window has closed; keeps the controller alive meanwhile.
    const std::shared_ptr<PickerWindowController> keep = picker.shared_from_this();
    if (m_dialogs != nullptr)
        m_dialogs->runPicker(picker, origin);
}

// The job uses this call's own variables by reference, which holds because result.get() keeps the
// frame in place until the answer is set. The calling thread sleeps all that time, behind whatever
// the settings executor has queued before.
int64_t RawSettingView::runOnStoreOf(const std::string& fileID, std::function<int64_t()> call) {
    std::promise<int64_t> answer;
    std::future<int64_t> result = answer.get_future();
    m_settingsQueue.Submit([this, &answer, &call, &fileID] {
        // Not made once the camera holds another file's settings.
        int64_t made = -1;
        changeOrRefuse(m_shared, fileID, [&] { made = call(); });
        answer.set_value(made);
    });
    return result.get();
}

// The work changes threads three times: the main thread stores the pair in the row and copies what
// the core needs, the settings executor makes the core call, and the main thread asks for the
// redisplay. The copies are needed because the rows may be touched on the main thread only.
int64_t RawSettingView::setWBShiftPreviusShiftR(int64_t r, int64_t b) {
    std::optional<std::pair<int64_t, int64_t>> wb;
    std::string fileID;
    m_dispatcher.SyncOnMain([this, r, b, &wb, &fileID] {
        const RawSettingValueInfo* mode = findRawSettingValue(RawSettingKindWhiteBalance);
        RawSettingValueInfo* shift = findRawSettingValue(RawSettingKindWhiteBalanceShift);
        if (mode == nullptr || shift == nullptr)
            return;
        shift->value = r;
        shift->value2 = b;
        // The core takes the white balance and its shift in one call, so the mode's present pair
        // has to go along with the new shift.
        wb = {mode->value, mode->value2};
        fileID = m_pickerFileID;
    });
    if (!wb)
        return -1;
    const int64_t result = runOnStoreOf(
        fileID, [this, &wb, r, b] { return m_core.SetWhiteBalance(wb->first, wb->second, r, b); });
    // This redisplay is sent whatever the core answered. The one that asks for a preview image
    // comes from delegateWBShiftWindowSetWBTune, and only after an answer of 0.
    m_dispatcher.SyncOnMain([this] {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingViewRedisplay(this, false, false);
    });
    return result;
}

// Runs the same three steps as setWBShiftPreviusShiftR, but the core call needs only the new pair,
// so no other row is read.
int64_t RawSettingView::setColorMonochromePrevius(int64_t wc, int64_t mg) {
    bool found = false;
    std::string fileID;
    m_dispatcher.SyncOnMain([this, wc, mg, &found, &fileID] {
        RawSettingValueInfo* row = findRawSettingValue(RawSettingKindColorMonochrome);
        if (row == nullptr)
            return;
        row->value = wc;
        row->value2 = mg;
        found = true;
        fileID = m_pickerFileID;
    });
    if (!found)
        return -1;
    const int64_t result =
        runOnStoreOf(fileID, [this, wc, mg] { return m_core.SetMonochromaticColor(wc, mg); });
    m_dispatcher.SyncOnMain([this] {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingViewRedisplay(this, false, false);
    });
    return result;
}

bool RawSettingView::delegateWBShiftWindowSetWBTune(WhiteBalanceShiftWindowController*, int64_t r,
                                                    int64_t b) {
    // With hovering off a live choice changes neither the row nor the core and still counts as
    // accepted. The pair then takes effect only when closePicker applies it.
    if (!m_isHoverEnabled)
        return true;
    // A missing row, a camera that holds another file's settings (both -1) and an error from the
    // core all end here as false, without a request for an image.
    if (setWBShiftPreviusShiftR(r, b) != 0)
        return false;
    m_dispatcher.SyncOnMain([this] {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingViewRedisplay(this, false, true);
    });
    return true;
}

bool RawSettingView::delegateColorMonochromeWindowSetColorMonochrome(ColorMonochromeWindowController*,
                                                                     int64_t wc, int64_t mg) {
    if (!m_isHoverEnabled)
        return true;
    if (setColorMonochromePrevius(wc, mg) != 0)
        return false;
    m_dispatcher.SyncOnMain([this] {
        if (m_delegate != nullptr)
            m_delegate->delegateRawSettingViewRedisplay(this, false, true);
    });
    return true;
}

// A controller that is no longer the current one is ignored, for instance one that
// createWBShiftWindow has replaced. The member is emptied before anything else happens, so a
// second close for the same window ends at the first check, while the local pointer keeps the
// controller alive until its pair has been read.
void RawSettingView::closeWBShiftWindow(WhiteBalanceShiftWindowController* c, bool isButtonOK) {
    if (c == nullptr || c != m_wbShiftWindow.get())
        return;
    const std::shared_ptr<WhiteBalanceShiftWindowController> picker = std::exchange(m_wbShiftWindow, nullptr);
    picker->setDelegate(nullptr);
    picker->windowWillClose();
    closePicker(isButtonOK, picker->currentShiftR(), picker->currentShiftB(), true);
}

void RawSettingView::closeColorMonochromeWindow(ColorMonochromeWindowController* c, bool isButtonOK) {
    if (c == nullptr || c != m_colorMonochromeWindow.get())
        return;
    const std::shared_ptr<ColorMonochromeWindowController> picker =
        std::exchange(m_colorMonochromeWindow, nullptr);
    picker->setDelegate(nullptr);
    picker->windowWillClose();
    closePicker(isButtonOK, picker->currentWC(), picker->currentMG(), false);
}

// Closing runs in three stages: the main thread reads the rows, the settings executor restores the
// snapshot and applies the pair, and a job back on the main thread updates the row, the delegate
// and the status.
void RawSettingView::closePicker(bool isButtonOK, int64_t first, int64_t second, bool isWBShift) {
    // The pair goes to the row and the core only after the restore and the undo step.
    std::optional<std::pair<int64_t, int64_t>> wb;
    if (isButtonOK && isWBShift) {
        const RawSettingValueInfo* mode = findRawSettingValue(RawSettingKindWhiteBalance);
        if (mode != nullptr && findRawSettingValue(RawSettingKindWhiteBalanceShift) != nullptr)
            wb = {mode->value, mode->value2};
    }
    // On a cancelled shift picker wb is empty and hasRow is false even if the row exists. That
    // does no harm, because the job returns after the restore and reads hasRow only for an applied
    // pair.
    const bool hasRow =
        isWBShift ? wb.has_value() : findRawSettingValue(RawSettingKindColorMonochrome) != nullptr;
    RawSettingCore& core = m_core;
    auto post = mainPoster();
    // The pair chosen is busy until its development is asked for, as a value chosen in a menu.
    ChoiceHold hold = isButtonOK ? holdChoice() : nullptr;
    // The job joins the queue behind the live choices already submitted, so the restore undoes
    // them too. Everything it uses except the core is captured by value, since it outlives this
    // call, and the picker's file ID is cleared in the same step.
    m_settingsQueue.Submit([post, &core, shared = m_shared, isButtonOK, hasRow, wb, first, second, isWBShift,
                            fileID = std::exchange(m_pickerFileID, std::string()), hold] {
        bool applied = false;
        changeOrRefuse(shared, fileID, [&] {
            // The restore comes first so that the undo step is pushed while the settings from
            // before the picker are in effect, not the last pair tried live.
            core.LoadRawSettings();
            // After a cancel or a failed undo step the restored settings stay, and applied remains
            // false, so the row and the delegate are left alone.
            if (!isButtonOK || core.PushHistory() != 0)
                return;
            applied = true;
            if (hasRow) {
                if (isWBShift)
                    core.SetWhiteBalance(wb->first, wb->second, first, second);
                else
                    core.SetMonochromaticColor(first, second);
            }
        });
        // This is posted even when the change was refused or cancelled, because the status and the
        // menus must leave the dialog state in every case. The job carries the hold with it, so
        // the choice does not settle before these steps are done.
        post([applied, hasRow, first, second, isWBShift, hold](RawSettingView& view) {
            if (applied) {
                if (hasRow) {
                    // The row is looked up again because the rows may have been published anew
                    // while the job waited, which would make an earlier pointer invalid.
                    RawSettingValueInfo* row = view.findRawSettingValue(
                        isWBShift ? RawSettingKindWhiteBalanceShift : RawSettingKindColorMonochrome);
                    if (row != nullptr) {
                        row->value = first;
                        row->value2 = second;
                    }
                }
                if (view.m_delegate != nullptr) {
                    if (hasRow)
                        view.m_delegate->delegateRawSettingViewRedisplay(&view, false, false);
                    view.m_delegate->delegateRawSettingViewUpdateCustomProfile(&view);
                    // The last argument asks for a preview image only when hovering is off. In
                    // that case the live choices returned early and never requested one.
                    view.m_delegate->delegateRawSettingViewRedisplay(&view, true, !view.m_isHoverEnabled);
                }
            }
            view.m_status.setProcessingStatus(ProcessingStatusSettingDialogClosed);
            if (view.m_updateMenuState)
                view.m_updateMenuState();
        });
    });
}

// Each open picker takes its cancel path, which puts the snapshot back. Passing the member's own
// pointer satisfies the identity check in the close methods.
void RawSettingView::closePickersWithoutApply() {
    if (m_wbShiftWindow)
        closeWBShiftWindow(m_wbShiftWindow.get(), false);
    if (m_colorMonochromeWindow)
        closeColorMonochromeWindow(m_colorMonochromeWindow.get(), false);
}
