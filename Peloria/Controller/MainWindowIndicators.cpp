/*
 * Shows and hides the signs that the main window is busy, and puts errors and warnings into one
 * attention dialog. When a batch needs a progress window, its method raises the overlay through
 * setIndicatorVisibility, corrects the pane spinners and opens the window. Result codes become
 * texts through kCameraErrors, go from setCameraError to showAttentionDialog and end in
 * presentAttention. m_attention records what is shown, so that a new dialog first closes the open
 * one. Calls allowed on another thread post themselves to the main thread with a weak pointer to
 * m_self, which the destructor clears.
 */
#include "MainWindowIndicators.h"

#include <array>
#include <utility>

#include "Common/Localizer.h"
#include "FileController.h"
#include "MainController.h"
#include "ProcessingStatus.h"

namespace {
struct CameraErrorRow {
    int64_t code;
    CameraErrorText text;
};

// CameraErrorTextFor scans the rows in order. The array size must equal the number of rows: a
// smaller one does not compile, while a larger one leaves zeroed rows with code 0 and a null key,
// which a result of 0 would then match.
constexpr std::array<CameraErrorRow, 26> kCameraErrors{{
    {MC_ERR_CHANGE_NOT_STORED, {"ERROR_ALERT_MESSAGE_ERROR_CHANGE_NOT_STORED_MSG", 3}},
    // These name the profile, not the image.
    {MC_ERR_PROFILE_UNREADABLE, {"ERROR_ALERT_MESSAGE_ERROR_PROFILE_UNREADABLE_MSG", 3}},
    {MC_ERR_PROFILE_LINK, {"ERROR_ALERT_MESSAGE_ERROR_PROFILE_LINK_MSG", 3}},
    {MC_ERR_PROFILE_NOT_REPLACED, {"ERROR_ALERT_MESSAGE_ERROR_PROFILE_NOT_REPLACED_MSG", 3}},
    {MC_ERR_PROFILE_TRASHED, {"ERROR_ALERT_MESSAGE_ERROR_PROFILE_TRASHED_MSG", 3}},
    // These name the file that could not be written.
    {MC_ERR_WRITE_NO_PERMISSION, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG", 3}},
    {MC_ERR_WRITE_NO_SPACE, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_SPACE_MSG", 3}},
    {MC_ERR_WRITE_NOT_A_FILE, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG", 3}},
    {MC_ERR_WRITE_NAME_TOO_LONG, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_NAME_TOO_LONG_MSG", 3}},
    {MC_ERR_WRITE_READ_ONLY, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_READ_ONLY_MSG", 3}},
    {MC_ERR_WRITE_FOLDER_GONE, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_FOLDER_GONE_MSG", 3}},
    {MC_ERR_CONVERTED_WITHOUT_CHANGE, {"ERROR_ALERT_MESSAGE_ERROR_CONVERTED_WITHOUT_CHANGE_MSG", 3}},
    // A profile refused as it would be made over cleared settings, by the core or by the library.
    {MC_ERR_NOT_HELD, {"ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG", 3}},
    {RCNV_ERR_NO_IMAGE_SETTINGS, {"ERROR_ALERT_MESSAGE_ERROR_NO_EDITED_FILE_MSG", 3}},
    {0x1004, {"ERROR_ALERT_MESSAGE_LOADLIB_FAIL_MSG", 4}},
    {0x1005, {"ERROR_ALERT_MESSAGE_UNSUPPORTED_MSG", 3}},
    {0x1015, {"ERROR_ALERT_MESSAGE_INVALID_CAMERAMODE_MSG", 3}},
    {0x2003, {"ERROR_ALERT_MESSAGE_ERROR_COMBINATION_MSG", 3}},
    {kCameraErrorWrite, {"ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG", 3}},
    {0x90001, {"ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG", 4}},
    {0x90003, {"ERROR_ALERT_MESSAGE_ERROR_SETTINGFILES_MSG", 4}},
    {0x90004, {"ERROR_ALERT_MESSAGE_ERROR_CAPABILITY_NOT_EXIST_MSG", 3}},
    {0x91001, {"ERROR_ALERT_MESSAGE_ERROR_FILE_OPEN_MSG", 3}},
    {0x91002, {"ERROR_ALERT_MESSAGE_ERROR_FILE_READ_MSG", 3}},
    {0x91003, {"ERROR_ALERT_MESSAGE_ERROR_FILE_DELETE_MSG", 3}},
    {0x91004, {"ERROR_ALERT_MESSAGE_ERROR_FILE_RENAME_MSG", 3}},
}};

// The cast drops the fraction towards zero, so 960.5 becomes "960" and -10.5 becomes "-10".
std::string IndicatorNumber(double value) {
    return std::to_string(static_cast<int64_t>(value));
}
} // namespace

// The whole dialog size is taken off the centre, not half of it. A window at (100, 100) of 800 x
// 600 has its centre at (500, 400), so a dialog of 300 x 200 gets the origin (200, 200).
ScreenPoint AttentionDialogOrigin(const ScreenRect& mainWindow, double dialogWidth, double dialogHeight) {
    return {mainWindow.x + mainWindow.width * 0.5 - dialogWidth,
            mainWindow.y + mainWindow.height * 0.5 - dialogHeight};
}

// The profile paste puts this text in brackets behind a file's name. A code outside the table
// gives an empty string, and the name then stands alone.
std::string ListedFailureReason(int64_t failure) {
    static constexpr std::pair<int64_t, const char*> kReasons[] = {
        {MC_ERR_PROFILE_UNREADABLE, "ERROR_LIST_PROFILE_UNREADABLE"},
        {MC_ERR_WRITE_NO_PERMISSION, "ERROR_LIST_WRITE_NO_PERMISSION"},
        {MC_ERR_WRITE_NO_SPACE, "ERROR_LIST_WRITE_NO_SPACE"},
        {MC_ERR_WRITE_NOT_A_FILE, "ERROR_LIST_WRITE_NOT_A_FILE"},
        {MC_ERR_WRITE_NAME_TOO_LONG, "ERROR_LIST_WRITE_NAME_TOO_LONG"},
        {MC_ERR_WRITE_READ_ONLY, "ERROR_LIST_WRITE_READ_ONLY"},
        {MC_ERR_WRITE_FOLDER_GONE, "ERROR_LIST_WRITE_FOLDER_GONE"},
    };
    for (const auto& [code, key] : kReasons)
        if (code == failure)
            return LocaleStringUtil::getResourceStr(key);
    return {};
}

// The row is copied out, but its key still points at a string literal, which lives as long as the
// program.
std::optional<CameraErrorText> CameraErrorTextFor(int64_t resultCode) {
    for (const CameraErrorRow& row : kCameraErrors) {
        if (row.code == resultCode)
            return row.text;
    }
    return std::nullopt;
}

// m_self holds this object's address in shared storage. Posted blocks keep a weak pointer to it in
// place of a bare this, which could dangle by the time they run.
MainWindowIndicators::MainWindowIndicators(IMainWindowIndicatorHost& host, IDialogService& dialogs)
    : m_host(host), m_dialogs(dialogs), m_self(std::make_shared<MainWindowIndicators*>(this)) {}

MainWindowIndicators::~MainWindowIndicators() {
    *m_self = nullptr;
}

// In split modes 1 and 2 pane 1 is set on each call and pane 0 only with multiple. In other modes
// there is one spinner to set, that of the active pane, and multiple has no effect.
void MainWindowIndicators::setPreviewIndicatorHidden(bool hidden, bool multiple) {
    const int32_t splitMode = m_host.previewSplitMode();
    if (splitMode == 1 || splitMode == 2) {
        m_host.setPreviewIndicatorHidden(1, hidden);
        if (multiple)
            m_host.setPreviewIndicatorHidden(0, hidden);
        return;
    }
    m_host.setPreviewIndicatorHidden(m_host.activePreviewIndex(), hidden);
}

void MainWindowIndicators::setIndicatorVisibility(bool hide, bool multiple) {
    if (!m_host.isMainThread()) {
        m_host.postToMain([self = std::weak_ptr<MainWindowIndicators*>(m_self), hide, multiple] {
            if (auto alive = self.lock(); alive && *alive != nullptr)
                (*alive)->setIndicatorVisibility(hide, multiple);
        });
        return;
    }
    // Counted before the early return below, so that a call that changes nothing still shows up in
    // visibilitySettings().
    ++m_visibilitySettings;
    // When the overlay is already in the wanted state the spinners are left alone too, which is
    // why the batch methods set them again themselves. The keeper is asked only when hiding a
    // visible overlay.
    if (m_host.isProgressIndicatorViewHidden() == hide || (hide && m_overlayKeeper && m_overlayKeeper()))
        return;
    m_host.setProgressIndicatorViewHidden(hide);
    // Hiding stops both spinners of a split view whatever the caller passed, so none is left
    // turning without the overlay; showing follows the caller's choice.
    setPreviewIndicatorHidden(hide, hide ? true : multiple);
}

size_t MainWindowIndicators::supportedOrwCount(const std::vector<std::string>& ids) {
    size_t count = 0;
    for (const std::string& id : ids) {
        PLRFileInfo* info = m_host.fileRegistry().GetFileInfo(id);
        if (info == nullptr)
            continue;
        // Counts files of the ORW type with support code 1. Each record found is released once,
        // whether it counts or not; an ID without a record adds nothing.
        if (info->m_fileType == PLR_FILE_ORW && info->m_supportCode == 1)
            ++count;
        info->Release();
    }
    return count;
}

std::string MainWindowIndicators::errorCountText() const {
    return std::to_string(m_errorList.size());
}

void MainWindowIndicators::closeProgress(std::unique_ptr<IProgressWindow>& window) {
    if (window)
        window->close();
    window.reset();
}

IProgressWindow* MainWindowIndicators::progressWindow(ProgressBatch batch) const {
    switch (batch) {
    case ProgressBatch::Copy:
        return m_copyImageProgressStatusWindow.get();
    case ProgressBatch::Delete:
        return m_deleteImageProgressStatusWindow.get();
    case ProgressBatch::Convert:
        // The convert batch shares the return below the switch, which also serves a value outside
        // the enumeration.
        break;
    }
    return m_progressStatusWindow.get();
}

void MainWindowIndicators::setProgressIndicatorVisibility(bool hide) {
    if (hide) {
        setIndicatorVisibility(true);
        // Hidden, not shown: when no preview follows the batch nothing else would stop them, and a
        // preview that follows shows its own.
        setPreviewIndicatorHidden(true, true);
        closeProgress(m_progressStatusWindow);
        return;
    }
    // A job outside the selection counts as one file however long its list is. With three files
    // selected, two of them supported ORW, the total is 2 and the settings list is hidden while
    // the window opens.
    const size_t total =
        !m_host.procFileIDList().empty() ? 1 : supportedOrwCount(m_host.getSelectedFileIDList());
    setIndicatorVisibility(false);
    // Raising the overlay has just started a spinner; it is stopped again, as the progress window
    // shows the progress of this batch.
    setPreviewIndicatorHidden(true, true);
    const int32_t start = m_progressStatusWindow ? m_progressStatusWindow->currentIndex() : 0;
    if (total >= 2) {
        m_host.setHideSetting(true);
        m_host.reloadData();
    }
    // A window that is already open is kept, so it goes on from its own index and is not given the
    // new total.
    if (!m_progressStatusWindow) {
        ProgressRequest request;
        request.kind = kConvertProgressKind;
        request.delegate = m_progressDelegate;
        request.total = static_cast<int32_t>(total);
        request.values = {{"currentIndex", std::to_string(start)},
                          {"previewMode", std::to_string(m_host.previewDisplayMode())},
                          {"errorCount", errorCountText()}};
        m_progressStatusWindow = m_dialogs.openProgress(request);
    }
    // Undoes the hiding above under the same condition. The two must stay paired, or the settings
    // list would remain hidden after the window has opened.
    if (total >= 2) {
        m_host.setHideSetting(false);
        m_host.reloadData();
    }
}

void MainWindowIndicators::setCopyImageProgressIndicatorVisibility(bool hide) {
    if (hide) {
        setIndicatorVisibility(true);
        setPreviewIndicatorHidden(true, true);
        closeProgress(m_copyImageProgressStatusWindow);
        return;
    }
    const std::vector<std::string> selected = m_host.getSelectedFileIDList();
    // One or two files, or a job outside the selection, are copied without a progress window;
    // three selected files are the first to get one. The copy is started here only while the
    // status is that of choosing a folder, and the main window is disabled before it.
    if (!m_host.procFileIDList().empty() || selected.size() < 3) {
        if (m_host.processingStatus() == ProcessingStatusSelectingFolder) {
            m_host.setEnabledMainWindow(false);
            m_host.saveCopyImage();
        }
        return;
    }
    setIndicatorVisibility(false);
    setPreviewIndicatorHidden(false, true);
    int32_t start = 0;
    // An open window is replaced, and its successor starts at the index the old one had reached:
    // at 4 the new request carries currentIndex "4". The index must be read before the reset
    // destroys the window.
    if (m_copyImageProgressStatusWindow) {
        start = m_copyImageProgressStatusWindow->currentIndex();
        m_copyImageProgressStatusWindow.reset();
    }
    ProgressRequest request;
    request.kind = kCopyProgressKind;
    request.delegate = m_progressDelegate;
    request.total = static_cast<int32_t>(selected.size());
    request.values = {{"currentIndex", std::to_string(start)},
                      {"copyFolderPath", m_host.copyFolderPath()},
                      {"errorCount", errorCountText()}};
    m_copyImageProgressStatusWindow = m_dialogs.openProgress(request);
}

void MainWindowIndicators::setDeleteImageProgressIndicatorVisibility(bool hide) {
    if (hide) {
        setIndicatorVisibility(true);
        setPreviewIndicatorHidden(true, true);
        closeProgress(m_deleteImageProgressStatusWindow);
        return;
    }
    // Unlike the copy, a deletion opens its window for a single file too. A job outside the
    // selection counts as 1.
    const size_t total = !m_host.procFileIDList().empty() ? 1 : m_host.getSelectedFileIDList().size();
    setIndicatorVisibility(false);
    setPreviewIndicatorHidden(false, true);
    int32_t start = 0;
    if (m_deleteImageProgressStatusWindow) {
        start = m_deleteImageProgressStatusWindow->currentIndex();
        m_deleteImageProgressStatusWindow.reset();
    }
    ProgressRequest request;
    request.kind = kDeleteProgressKind;
    request.delegate = m_progressDelegate;
    request.total = static_cast<int32_t>(total);
    request.values = {{"currentIndex", std::to_string(start)}, {"skipCount", "0"}};
    m_deleteImageProgressStatusWindow = m_dialogs.openProgress(request);
}

void MainWindowIndicators::showAttentionDialog(const std::string& title, const std::string& message,
                                               bool isList, int32_t errorStatus) {
    if (!m_host.isMainThread()) {
        m_host.postToMain(
            [self = std::weak_ptr<MainWindowIndicators*>(m_self), title, message, isList, errorStatus] {
                if (auto alive = self.lock(); alive && *alive != nullptr)
                    (*alive)->showAttentionDialog(title, message, isList, errorStatus);
            });
        return;
    }
    const std::string shownMessage = isList ? std::string() : LocaleStringUtil::getResourceStr(message);
    std::string shownTitle = isList ? std::string() : LocaleStringUtil::getResourceStr(title);
    if (m_attention) {
        // The same alert raised again leaves the open dialog as it is. The comparison is between
        // localised texts. A list is not compared, as its entries may differ under the same title,
        // and so replaces what is open.
        if (!isList && m_attention->title == shownTitle && m_attention->message == shownMessage)
            return;
        closeAttentionDialog();
    }

    DialogRequest request;
    request.kind = kAttentionDialogKind;
    if (isList) {
        // Warnings go before errors. One call shows one of the two lists; the errors wait in
        // m_errorList for a later call.
        std::vector<std::string>* list = !m_warningList.empty() ? &m_warningList
                                         : !m_errorList.empty() ? &m_errorList
                                                                : nullptr;
        if (list != nullptr) {
            request.windowTitleKey = list == &m_warningList ? "WARN_TITLE_MSG" : "ERROR_TITLE_MSG";
            request.titleKey = message;
            shownTitle = message;
            request.texts = std::move(*list);
            // The move leaves the list in an unspecified state; clearing it makes certain that the
            // next list dialog does not show these entries again.
            list->clear();
        }
    } else {
        request.windowTitleKey = "ERROR_TITLE_MSG";
        request.titleKey = title;
        request.messageKey = message;
    }
    request.values = {{"errorStatus", std::to_string(errorStatus)}, {"isList", isList ? "1" : "0"}};
    m_attention = ShownAttention{shownTitle, shownMessage};
    presentAttention(std::move(request));
}

// Replaces an open dialog without comparing texts. It records the request's title and message
// first, as the request is moved away on the next line.
void MainWindowIndicators::showAttentionRequest(DialogRequest request) {
    closeAttentionDialog();
    m_attention = ShownAttention{request.titleKey, request.messageKey};
    presentAttention(std::move(request));
}

void MainWindowIndicators::presentAttention(DialogRequest request) {
    const ScreenRect frame = m_host.mainWindowFrame();
    // Overwrites whatever kind the caller set: closeAttentionDialog closes by this kind and could
    // not reach the dialog under another.
    request.kind = kAttentionDialogKind;
    request.values["windowLevel"] = "24";
    request.values["mainWindowCenterX"] = IndicatorNumber(frame.x + frame.width * 0.5);
    request.values["mainWindowCenterY"] = IndicatorNumber(frame.y + frame.height * 0.5);
    m_dialogs.showDialog(request);
}

void MainWindowIndicators::closeAttentionDialog() {
    if (!m_attention)
        return;
    m_dialogs.closeDialog(kAttentionDialogKind);
    m_attention.reset();
}

void MainWindowIndicators::setCameraError(int64_t resultCode, const std::string& errorMsg) {
    const std::optional<CameraErrorText> text = CameraErrorTextFor(resultCode);
    // A code without a row in the table is dropped without a dialog.
    if (!text)
        return;
    const std::string title = LocaleStringUtil::getResourceStr(text->key);
    // showAttentionDialog moves itself to the main thread.
    showAttentionDialog(title, errorMsg, false, text->status);
}

void MainWindowIndicators::holdCameraErrorForList(int64_t resultCode, const std::string& errorMsg) {
    // There is one slot, so a second alert held before the list closes replaces the first.
    m_heldCameraError = HeldCameraError{resultCode, errorMsg};
}

void MainWindowIndicators::showHeldCameraError() {
    // The slot is emptied before the alert is shown, so a held alert appears once and a call made
    // meanwhile finds nothing.
    if (const std::optional<HeldCameraError> held = std::exchange(m_heldCameraError, std::nullopt))
        setCameraError(held->resultCode, held->errorMsg);
}
