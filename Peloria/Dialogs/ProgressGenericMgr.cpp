/*
 * Runs one job on a thread of its own and keeps a progress window in step with it. The window
 * controller is created, used and dropped in blocks sent to the main thread, while the job calls
 * in from its own thread. Pausing rests on two shared values: m_lockCondition says which condition
 * the next check waits for, and the gate m_lockObj holds the job there while the user is being
 * asked. The window's delegate calls change both, and checkCancelConfirm reads them. The title
 * setters work only between showProgress and finishProgress.
 */
#include "ProgressGenericMgr.h"

#include "DebugLog.h"
#include "DialogService.h"
#include "Dispatcher.h"

std::map<std::string, std::string> ProgressGenericUIKeys(const std::string& countKey) {
    return {{"ExclusionMulti", "ERROR_COUNT"},
            {"ExclusionSingle", "ERROR_COUNT_1"},
            {"TotalNumSingle", countKey},
            {"TotlaNumMulti", countKey}};
}

ProgressGenericMgr::ProgressGenericMgr(const ProgressGenericParam& param, Job targetInv, Services services)
    : m_userParam(param), m_targetInv(std::move(targetInv)), m_services(std::move(services)) {}

ProgressGenericMgr::~ProgressGenericMgr() {
    // The job's own thread may drop the last reference at its end.
    if (m_thread.joinable()) {
        // A thread cannot join itself, so when the job's lambda held the last reference the thread
        // is detached instead.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
}

void ProgressGenericMgr::showProgress() {
    m_services.dispatcher->SyncOnMain([this] {
        m_windowController =
            std::make_unique<ProgressGenericWindowController>(*m_services.dialogs, *m_services.dispatcher);
        // Delegate, total and keys go in before showWindow, which sets the bar's range from the
        // total and calls the delegate.
        m_windowController->setDelegate(this);
        m_windowController->setTotalNum(static_cast<int32_t>(m_userParam.fileIDList.size()));
        m_windowController->setLocalizedStringKeys(m_userParam.UIKeys);
        m_windowController->showWindow();
    });
}

void ProgressGenericMgr::setProgressWindowTitle(const std::string& title) {
    m_services.dispatcher->SyncOnMain([this, &title] {
        if (m_windowController)
            m_windowController->setWindowTitle(title);
    });
}

void ProgressGenericMgr::setProgressCancelButtonTitle(const std::string& title) {
    m_services.dispatcher->SyncOnMain([this, &title] {
        if (m_windowController)
            m_windowController->setCancelButtonTitle(title);
    });
}

void ProgressGenericMgr::execute() {
    // A finished thread stays joinable until it is joined, so this also refuses a second run after
    // the job has ended.
    if (m_thread.joinable())
        return;
    // The thread keeps the runner alive until the job has ended.
    m_thread = std::thread([self = shared_from_this()] {
        self->m_lockCondition.store(1);
        self->m_targetInv(self->m_userParam);
    });
}

// Called by the job between files. In normal running the condition is 1: the gate is released with
// 1 and taken again at once. After Cancel it is 0, so the job waits here until an answer releases
// the gate with 0. On true the condition stays 0 and a further check would not release the gate
// first, so the job should end then.
bool ProgressGenericMgr::checkCancelConfirm() {
    // Between two checks the job holds the gate; Cancel frees it and sets the condition to wait for.
    int32_t condition = m_lockCondition.load();
    if (condition == 1) {
        m_lockObj.UnlockWithCondition(1);
        // Read again, because Cancel may have set it to 0 since the first read.
        condition = m_lockCondition.load();
    }
    m_lockObj.LockWhenCondition(condition);
    return m_isProcessCanceled.load();
}

bool ProgressGenericMgr::checkCameraConnected() {
    // Without a callback the camera counts as disconnected.
    const bool connected = m_services.isCameraConnected ? m_services.isCameraConnected() : false;
    m_isCameraConnected.store(connected);
    return connected;
}

void ProgressGenericMgr::updateProgressStatus(int32_t index, const std::string& processTerget,
                                              int32_t errorCount) {
    // The window is created and dropped on the main thread; look at it there.
    m_services.dispatcher->PostToMain([self = shared_from_this(), index, processTerget, errorCount] {
        if (self->m_windowController)
            self->m_windowController->setProgressStatus(index, processTerget, errorCount);
    });
}

void ProgressGenericMgr::showAlertCameraDisconnected() {
    m_services.dispatcher->SyncOnMain([this] {
        DialogRequest request;
        request.kind = "PLRAlertWindowController";
        request.windowTitleKey = "ERROR_TITLE_MSG";
        request.messageKey = "ERROR_ALERT_MESSAGE_ERROR_NO_CAMERA";
        m_services.dialogs->runDialog(request);
    });
}

void ProgressGenericMgr::finishProgress() {
    m_services.dispatcher->SyncOnMain([this] {
        if (!m_windowController)
            return;
        // A question still open after the last file has nothing left to stop.
        if (m_windowController->isConfirming())
            m_services.dialogs->closeDialog("PLRAlertWindowController");
        m_windowController->closeWindow();
        m_windowController.reset();
    });
}

void ProgressGenericMgr::delegateProgressGenericStopProcessing(ProgressGenericWindowController*) {
    // The job is not stopped in the middle of a file: its next check finds 0 and waits.
    m_lockCondition.store(0);
    m_lockObj.UnlockWithCondition(1);
}

void ProgressGenericMgr::delegateProgressGenericConfirmOK(ProgressGenericWindowController*) {
    // Set before the gate opens, so that the woken job reads true. The condition is still 0 here,
    // the value the job waits for.
    m_isProcessCanceled.store(true);
    m_lockObj.UnlockWithCondition(m_lockCondition.load());
}

void ProgressGenericMgr::delegateProgressGenericConfirmCancel(ProgressGenericWindowController*) {
    m_isProcessCanceled.store(false);
    m_lockCondition.store(1);
    // The paused job waits for 0 although the condition for later checks is already back at 1.
    // Releasing with 1 would leave it waiting.
    m_lockObj.UnlockWithCondition(0);
}
