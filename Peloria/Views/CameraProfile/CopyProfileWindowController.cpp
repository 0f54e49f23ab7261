/*
 * Runs the logic of the copy dialog without touching widgets: it holds the ticked destinations,
 * the chosen slot and the rows, and asks the view to refresh after a change. A push on Copy leads
 * to doSetCustomSettings, either directly or from inside the slot-name dialog when a slot is a
 * destination. The choices are saved and the window closed only if that copy was not refused.
 * Because the nested dialogs block, a lost camera is handled through three shared flags,
 * m_disconnected, m_slotNameOpen and m_alertOpen, which decide who closes what and when.
 */
#include "CopyProfileWindowController.h"

#include <algorithm>
#include <map>

#include "Common/Localizer.h"
#include "Common/LocalizedFormats.h"
#include "CopyProfileCore.h"
#include "DebugLog.h"
#include "Dialogs/DialogService.h"
#include "MainController.h"
#include "Views/RawSettingPain/RawSettingCaptionTable.h"

namespace {

// The yen sign the camera shows for a backslash.
std::string YenToBackslash(const std::string& text) {
    static const std::string yen = "\xC2\xA5";
    std::string replaced;
    // The index moves on by two bytes for a yen sign and by one otherwise, so the four bytes of
    // "A¥B" become the three of "A\B". A lone first byte at the end of the text does not match and
    // is copied as it is.
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, yen.size(), yen) == 0) {
            replaced += '\\';
            i += yen.size();
        } else {
            replaced += text[i++];
        }
    }
    return replaced;
}

// A refused copy says why where the user can act on it.
const char* CopyFailureMessageKey(int64_t result) {
    switch (result) {
    case MC_ERR_NO_ATTACHED_PROFILE:
        return "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_NO_PROFILE";
    case MC_ERR_PROFILE_UNREADABLE:
        return "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_UNREADABLE";
    // Codes without a message of their own share the general one.
    default:
        return "ERROR_ALERT_MESSAGE_ERROR_CAMERA_PROFILE_COPY_FAILED";
    }
}

// The prefix keeps several rectangles apart in one request, as in "ownerX" and "anchorX".
void PutRect(DialogRequest& request, const std::string& prefix, const ScreenRect& rect) {
    request.values[prefix + "X"] = std::to_string(rect.x);
    request.values[prefix + "Y"] = std::to_string(rect.y);
    request.values[prefix + "Width"] = std::to_string(rect.width);
    request.values[prefix + "Height"] = std::to_string(rect.height);
}
} // namespace

std::string ToneStyleCaptionKey(int64_t toneStyle) {
    // The settings table's tone-style rows hold the keys.
    for (const RawSettingCaption& row : RawSettingCaptionTableFor(RawSettingCaptionTableId::ToneStyle).rows)
        if (row.code == toneStyle)
            return row.key;
    return {};
}

ScreenPoint SlotNameDialogOrigin(const ScreenRect& dialog, const ScreenRect& cancelButton,
                                 const ScreenRect& slotNameDialog, const ScreenRect& visible) {
    // With y up, adding the button's height gives its top, and taking off the new dialog's height
    // gives that dialog's bottom. For a dialog at y 300, a button at y 16 with height 32 and a
    // slot-name dialog 120 high, the origin is 228 and the top 348, level with the button's top.
    ScreenPoint origin{dialog.x + cancelButton.x,
                       dialog.y + cancelButton.y + cancelButton.height - slotNameDialog.height};
    if (origin.x < visible.x)
        origin.x = visible.x;
    if (origin.x + dialog.width > visible.right())
        origin.x = visible.right() - dialog.width;
    if (origin.y < visible.y)
        origin.y = visible.y;
    if (origin.y + dialog.height > visible.top())
        origin.y = visible.top() - dialog.height;
    return origin;
}

// Both references must outlive the controller. The view is attached later through setView and may
// be absent.
CopyProfileWindowController::CopyProfileWindowController(CopyProfileCore& core, IDialogService& dialogs)
    : m_core(core), m_dialogs(dialogs) {}

void CopyProfileWindowController::initializeController() {
    m_disconnected = false;
    const CopyProfileChoices choices = m_core.LoadChoices();
    m_selected = choices.selectedCustomSetting;
    m_copyToCurrent = choices.copyToCurrent;
    m_copyToCustom = choices.copyToCustom;
    // The clamp keeps the count usable as a row limit: a negative answer counts as no slots, and
    // more than seven as seven.
    const int64_t count = std::clamp<int64_t>(m_core.GetCustomSettingsNum(), 0, kSlotCount);
    // A remembered slot this camera does not list falls back to the first: 6 is remembered, 4 are
    // listed, so 1 is selected.
    if (count < m_selected)
        m_selected = 1;
    for (int32_t row = 0; row < kSlotCount; ++row) {
        if (row < count)
            setLabelString(row);
        else
            m_rows[row] = Row{};
    }
    m_iSettingResult = 0;
    m_resultBtnTag = 0;
    // Room taken by the rows that stay hidden: with 5 slots listed it is (7 - 5) * 21 = 42.
    m_heightReduction = static_cast<int32_t>((kSlotCount - count) * kRowHeight);
    setEnabledButton();
}

void CopyProfileWindowController::setLabelString(int32_t row) {
    if (row < 0 || row >= kSlotCount)
        return;
    Row& shown = m_rows[row];
    shown.visible = true;
    shown.buttonTitle =
        Localizer::format(LocFormat::CAMERA_PROFILE_CUSTOM_ROW_TITLE, static_cast<qlonglong>(row + 1))
            .toStdString();
    // Rows count from 0 and slots from 1, here and in the core calls below.
    shown.checked = row + 1 == m_selected;
    shown.name = m_core.CustomSettingName(row + 1);
    shown.toneStyleKey = ToneStyleCaptionKey(m_core.CustomSettingToneStyle(row + 1));
}

// Redraws the whole view, not just a button; the view works out what is enabled from the getters.
void CopyProfileWindowController::setEnabledButton() {
    if (m_view != nullptr)
        m_view->refresh();
}

void CopyProfileWindowController::didSelectCopyTo(bool copyToCurrent, bool copyToCustom) {
    m_copyToCurrent = copyToCurrent;
    m_copyToCustom = copyToCustom;
    setEnabledButton();
}

void CopyProfileWindowController::didSelectCustomSetting(int64_t tag) {
    // Only the dialog's own state changes here; the choice reaches the preferences after a copy.
    m_selected = tag;
    for (int32_t row = 0; row < kSlotCount; ++row)
        m_rows[row].checked = row + 1 == tag;
    setEnabledButton();
}

void CopyProfileWindowController::didPushCopy(int64_t tag) {
    m_resultBtnTag = tag;
    if (!m_copyToCustom) {
        // A refused copy leaves the dialog open, so the user can choose again.
        if (doSetCustomSettings(std::nullopt) != 0)
            return;
    } else {
        DialogRequest request;
        request.kind = kSlotNameDialog;
        request.values["lCustomNo"] = std::to_string(m_selected);
        if (profileName)
            request.values["profileName"] = *profileName;
        if (m_view != nullptr) {
            PutRect(request, "owner", m_view->windowFrame());
            PutRect(request, "anchor", m_view->cancelButtonFrame());
        }
        m_slotNameOpen = true;
        bool refused = false;
        // The copy runs in the callback, while the slot-name dialog is still up. The callback
        // writes to the local refused by reference, so it must not be called after runQueryDialog
        // has returned.
        const DialogAnswer answer = m_dialogs.runQueryDialog(
            request, [this, &refused](const std::map<std::string, std::string>& values) {
                const auto name = values.find("customName");
                const int64_t result = doSetCustomSettings(
                    name != values.end() ? std::optional<std::string>(name->second) : std::nullopt);
                refused = result != 0;
                return result;
            });
        m_slotNameOpen = false;
        // The camera was lost while the name was being asked: the tag goes back to 0 so that the
        // caller does not see a Copy, and the choices are not saved.
        if (m_disconnected) {
            m_resultBtnTag = 0;
            close();
            return;
        }
        // The refusal was told and the name window closed on it: this one stays, as without a name.
        if (refused || answer.result == DialogResultNone)
            return;
    }
    m_core.SaveChoices({m_copyToCurrent, m_copyToCustom, m_selected});
    close();
}

void CopyProfileWindowController::didPushCancel(int64_t tag) {
    m_resultBtnTag = tag;
    close();
}

int64_t CopyProfileWindowController::doSetCustomSettings(const std::optional<std::string>& name) {
    int64_t word = m_copyToCurrent ? kCopyToCurrent : 0;
    // No name and an empty name differ: without one the slot keeps its present name, while an
    // empty string is passed on as the new name.
    std::string slotName = name.value_or(std::string());
    if (m_copyToCustom) {
        if (!name)
            slotName = m_core.CustomSettingName(m_selected);
        // The slot number sits in the low bits beside the flag for the current settings: both
        // destinations with slot 3 give 0x8003, slot 3 alone gives 3.
        word |= m_selected;
    }
    // Neither a file nor a whole registered profile: nothing to copy.
    int64_t result = 0x1002;
    bool adjusted = false;
    if (!currentFileID.empty()) {
        // Only whether the registry knows the file matters here; the path itself is not used.
        if (!m_core.FilePath(currentFileID)) {
            PLR_TRACE_LOG("Faild currentFileID...");
            return 0x9100;
        }
        PLR_TRACE_LOG("call SetCustomSettingsByAttachedProfile");
        result = m_core.SetCustomSettingsByAttachedProfile(currentFileID, word, YenToBackslash(slotName),
                                                           adjusted);
    } else if (profileSavePath && profileName) {
        PLR_TRACE_LOG("call SetCustomSettingsByRegisteredProfile");
        result = m_core.SetCustomSettingsByRegisteredProfile(*profileSavePath, *profileName, word, slotName,
                                                             adjusted);
    }
    // m_iSettingResult must be set before the alert is shown, because the alert picks its texts by
    // it. An adjusted copy warns but still returns 0, so callers treat it as done.
    if (result != 0) {
        m_iSettingResult = -1;
        showOutcomeAlert(result);
    } else if (adjusted) {
        m_iSettingResult = 1;
        showOutcomeAlert(result);
    }
    return result;
}

void CopyProfileWindowController::showOutcomeAlert(int64_t result) {
    DialogRequest request;
    request.kind = kAlertDialog;
    if (m_iSettingResult == 1) {
        request.windowTitleKey = "WARN_TITLE_MSG";
        request.messageKey = "ERROR_ALERT_MESSAGE_WARN_CAMERA_PROFILE_REJECT";
    } else if (m_iSettingResult == -1) {
        request.windowTitleKey = "ERROR_TITLE_MSG";
        request.messageKey = CopyFailureMessageKey(result);
    }
    request.values["hideCancel"] = "1";
    // The flag covers the time the alert blocks; closeWindow sees it and leaves the closing to the
    // check after the alert.
    m_alertOpen = true;
    m_dialogs.runDialog(request);
    m_alertOpen = false;
    if (!m_disconnected)
        return;
    // The camera went while the alert was open: the slot-name dialog, told only now, ends as lost
    // and this dialog follows it.
    if (m_slotNameOpen)
        m_dialogs.closeDialog(kSlotNameDialog);
    else
        close();
}

// Expects setDisconnected to have been called first. With the slot-name dialog open only that one
// is closed; didPushCopy then resumes, sees the flag and closes this window. With an alert open
// nothing happens until the alert ends.
void CopyProfileWindowController::closeWindow() {
    if (m_slotNameOpen) {
        // The slot-name dialog marks itself lost and closes unless its own alert is open.
        if (!m_alertOpen)
            m_dialogs.closeDialog(kSlotNameDialog);
        return;
    }
    if (!m_alertOpen)
        close();
}

void CopyProfileWindowController::close() {
    if (m_view != nullptr)
        m_view->closeWindow();
}
