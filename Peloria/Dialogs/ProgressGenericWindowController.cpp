/*
 * Keeps the state the progress window displays and runs the question behind its Cancel button.
 * Status updates are posted to the main thread, stored in the members and then copied to the view,
 * so the state can be read even when there is no view. A push of Cancel first tells the delegate
 * to pause the job, then asks, then reports the answer. Both the posted updates and the open
 * question can outlast the controller, so each holds a share of m_alive and tests it before
 * touching a member.
 */
#include "ProgressGenericWindowController.h"

#include "Common/Localizer.h"
#include "DebugLog.h"
#include "DialogService.h"
#include "Dispatcher.h"

namespace {

std::string Format(const std::string& key, std::vector<QString> args) {
    // An empty key, as formatOfRole returns for an unknown role, skips the lookup and gives an
    // empty pattern.
    const QString pattern = key.empty() ? QString() : Localizer::text(key.c_str());
    return Localizer::substitute(pattern, args).toStdString();
}

} // namespace

ProgressGenericWindowController::ProgressGenericWindowController(IDialogService& dialogs,
                                                                 Dispatcher& dispatcher)
    : m_dialogs(dialogs), m_dispatcher(dispatcher) {}

ProgressGenericWindowController::~ProgressGenericWindowController() {
    *m_alive = false;
}

void ProgressGenericWindowController::showWindow() {
    m_view = m_dialogs.openProgressGeneric(*this);
    m_shown = true;
    initializeController();
}

// Resets bar and exclusions line, then reports the start. The total must be set before this, as
// the view's range is not changed later.
void ProgressGenericWindowController::initializeController() {
    m_progressMaximum = m_totalNum;
    m_progressValue = 0;
    m_exclusionsHidden = true;
    if (m_view) {
        m_view->setProgressRange(0, m_totalNum);
        m_view->setProgressValue(0);
        m_view->setExclusionsHidden(true);
    }
    if (m_delegate != nullptr)
        m_delegate->delegateProgressGenericStartProcessing(this);
}

void ProgressGenericWindowController::setWindowTitle(const std::string& text) {
    if (m_view)
        m_view->setWindowTitle(text);
}

void ProgressGenericWindowController::setCancelButtonTitle(const std::string& text) {
    if (m_view)
        m_view->setCancelButtonTitle(text);
}

std::string ProgressGenericWindowController::formatOfRole(const char* role) const {
    const auto found = m_dicStringKeys.find(role);
    return found != m_dicStringKeys.end() ? found->second : std::string();
}

void ProgressGenericWindowController::setProgressStatus(int32_t index, const std::string& target,
                                                        int32_t errorCount) {
    // An update may arrive after the window has gone.
    m_dispatcher.PostToMain([this, alive = m_alive, index, target, errorCount] {
        if (*alive)
            applyProgressStatus(index, target, errorCount);
    });
}

// The index counts from 0. With index 4 and a total of 10 the count line gets 5 and 10 and the bar
// stands at 5, so the last file fills it.
void ProgressGenericWindowController::applyProgressStatus(int32_t index, const std::string& target,
                                                          int32_t errorCount) {
    m_itemsCountText =
        Format(formatOfRole("TotlaNumMulti"), {QString::number(index + 1), QString::number(m_totalNum)});
    m_currentItemText = Format("STATUS_ALERT_MESSSAGE_MSG", {QString::fromStdString(target)});
    m_progressValue = index + 1;
    // Once shown, the exclusions line stays while the window lives.
    if (errorCount > 0)
        m_exclusionsHidden = false;
    // Only a count of 1 takes the single form; 0 and 2 both take the multi form. The text is kept
    // up to date while the line is hidden.
    m_exclusionsText = Format(formatOfRole(errorCount == 1 ? "ExclusionSingle" : "ExclusionMulti"),
                              {QString::number(errorCount)});
    if (!m_view)
        return;
    m_view->setItemsCountText(m_itemsCountText);
    m_view->setCurrentItemText(m_currentItemText);
    m_view->setProgressValue(m_progressValue);
    m_view->setExclusionsHidden(m_exclusionsHidden);
    m_view->setExclusionsText(m_exclusionsText);
}

void ProgressGenericWindowController::didPushCancel() {
    // The button is disabled while asking; a second close of the window asks nothing.
    if (!m_cancelEnabled || m_confirming)
        return;
    m_confirming = true;
    m_cancelEnabled = false;
    if (m_view)
        m_view->setCancelEnabled(false);
    // Told before the question opens, so that the job pauses at its next check while the user
    // decides.
    if (m_delegate != nullptr)
        m_delegate->delegateProgressGenericStopProcessing(this);
    DialogRequest request;
    request.kind = "PLRAlertWindowController";
    request.windowTitleKey = "BUTTON_CANCEL";
    request.messageKey = "ERROR_ALERT_MESSAGE_CONFIRM_CANCEL";
    request.values["hideCancel"] = "0";
    // The job may end, and its runner close this window, while the question is open.
    const std::shared_ptr<bool> alive = m_alive;
    const int32_t result = m_dialogs.runDialog(request).result;
    if (!*alive)
        return;
    m_confirming = false;
    // Only an explicit Cancel lets the job go on; any other result counts as a confirmed stop. The
    // button then stays disabled, so the question is not asked twice.
    if (result == DialogResultCancel) {
        PLR_TRACE_LOG("ProgressGeneric cancel declined");
        m_cancelEnabled = true;
        if (m_view)
            m_view->setCancelEnabled(true);
        if (m_delegate != nullptr)
            m_delegate->delegateProgressGenericConfirmCancel(this);
        return;
    }
    PLR_TRACE_LOG("ProgressGeneric cancel confirmed");
    if (m_delegate != nullptr)
        m_delegate->delegateProgressGenericConfirmOK(this);
}

// Dropping the view makes a second call harmless and turns later view updates into changes of the
// stored state only.
void ProgressGenericWindowController::closeWindow() {
    m_shown = false;
    if (m_view) {
        m_view->closeWindow();
        m_view.reset();
    }
}
