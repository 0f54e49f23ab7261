// The runner of one background job over a list of files: it runs the job on a thread of its own,
// shows the generic progress window for three or more files, and gives the job its pause point
// (the cancel handshake over a condition gate) and its camera check.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApplyStep.h"
#include "ConditionGate.h"
#include "ProgressGenericWindowController.h"

class Dispatcher;
class IDialogService;

// The job's parameters: the files, the window's text keys and the job's own arguments.
struct ProgressGenericParam {
    std::vector<std::string> fileIDList;
    // "TotlaNumMulti", "TotalNumSingle", "ExclusionSingle", "ExclusionMulti" → localisation keys.
    std::map<std::string, std::string> UIKeys;
    std::string folderPath;
    std::string profileName;
    int64_t CustomNo = 0;
    int64_t currentResult = 0;
    // The step of the shown file's apply that failed.
    ApplyStep currentFailedStep = ApplyStep::None;
    // Apply jobs: the file the panel applied itself at the click, which the job passes over.
    std::string shownFileID;
    int64_t rating = 0;
    bool Increase = false;
    // Set-rating only: called with the result of a failed write.
    std::function<void(int64_t)> block;
};

// The "UIKeys" of a job whose item count line uses the key.
std::map<std::string, std::string> ProgressGenericUIKeys(const std::string& countKey);

// The owner of a job; the runner sends it nothing.
class ProgressGenericMgrDelegate {
public:
    virtual ~ProgressGenericMgrDelegate() = default;
};

class ProgressGenericMgr : public ProgressGenericDelegate,
                           public std::enable_shared_from_this<ProgressGenericMgr> {
public:
    struct Services {
        IDialogService* dialogs = nullptr;
        Dispatcher* dispatcher = nullptr;
        // The camera monitor's connected flag.
        std::function<bool()> isCameraConnected;
    };
    using Job = std::function<void(const ProgressGenericParam&)>;

    ProgressGenericMgr(const ProgressGenericParam& param, Job targetInv, Services services);
    ~ProgressGenericMgr() override;
    ProgressGenericMgr(const ProgressGenericMgr&) = delete;
    ProgressGenericMgr& operator=(const ProgressGenericMgr&) = delete;

    void setDelegate(ProgressGenericMgrDelegate* delegate) { m_delegate = delegate; }
    const ProgressGenericParam& userParam() const { return m_userParam; }
    // Not on the main thread: each waits for it.
    void showProgress();
    void setProgressWindowTitle(const std::string& title);
    void setProgressCancelButtonTitle(const std::string& title);
    // Starts the job on its thread and returns at once; a runner runs its job once.
    void execute();

    // For the job, on its thread.
    bool checkCancelConfirm();
    bool checkCameraConnected();
    bool isCameraConnected() const { return m_isCameraConnected.load(); }
    void updateProgressStatus(int32_t index, const std::string& processTerget, int32_t errorCount);
    void showAlertCameraDisconnected();
    void finishProgress();

    bool isProcessCanceled() const { return m_isProcessCanceled.load(); }
    // The window while shown (main thread).
    ProgressGenericWindowController* windowController() const { return m_windowController.get(); }

    // ProgressGenericDelegate (main thread).
    void delegateProgressGenericStartProcessing(ProgressGenericWindowController*) override {}
    void delegateProgressGenericStopProcessing(ProgressGenericWindowController*) override;
    void delegateProgressGenericConfirmOK(ProgressGenericWindowController*) override;
    void delegateProgressGenericConfirmCancel(ProgressGenericWindowController*) override;

private:
    ProgressGenericParam m_userParam;
    Job m_targetInv;
    Services m_services;
    ProgressGenericMgrDelegate* m_delegate = nullptr;
    std::unique_ptr<ProgressGenericWindowController> m_windowController;
    std::atomic<int32_t> m_lockCondition{0};
    ConditionGate m_lockObj{0};
    std::atomic<bool> m_isProcessCanceled{false};
    std::atomic<bool> m_isCameraConnected{true};
    std::thread m_thread;
};
