// How logic classes ask for dialogs, panels, folder choosers, save panels and progress windows
// without constructing a widget: they describe the request and receive the answer. The
// application's implementation shows the real dialogs; tests answer from a script.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/WindowGeometry.h"
#include "ProgressGenericWindowController.h"

class PickerWindowController;

// The answer of a modal dialog: the tag of the pressed button.
enum DialogResultCode : int32_t {
    DialogResultNone = 0, // also the small-crop warning's Cancel
    DialogResultOK = 1,   // OK or the affirmative choice
    DialogResultCancel = 2,
};

// A modal dialog or alert. Texts are localisation keys; "kind" names the dialog class, so one
// service serves every dialog and later dialogs add kinds, not methods.
struct DialogRequest {
    std::string kind;
    std::string windowTitleKey;
    std::string titleKey;
    std::string messageKey;
    std::vector<std::string> buttonKeys;
    // Texts shown as they are: file names, a warning list, a formatted message.
    std::vector<std::string> texts;
    // Dialog-specific values, such as an error status or a crop size.
    std::map<std::string, std::string> values;
};

// The dialog's own answer: the result code and, where the dialog has them, its values (an entered
// name, the state of a check box).
struct DialogAnswer {
    int32_t result = DialogResultNone;
    std::map<std::string, std::string> values;
};

// A folder chooser or a save panel.
struct PathRequest {
    std::string titleKey;
    std::string promptKey;
    std::string directory;
    std::string fileName; // save panels
};

// A progress window that the caller updates and closes.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    virtual void setProgress(int32_t index, int32_t total) = 0;
    virtual void setText(const std::string& role, const std::string& text) = 0;
    virtual void close() = 0;
    // The position the batch has reached, from which a reopened window goes on.
    virtual int32_t currentIndex() const { return 0; }

    // The file batches' windows (main thread): the file now processed (the index advances), one
    // more file done, the failed and skipped counts, the remaining time and its line hidden.
    virtual void setProgressStatus(const std::string& fileName) { (void)fileName; }
    virtual void updateDoneNum() {}
    virtual void updateErrorCount(int32_t count) { (void)count; }
    virtual void updateSkipCount(int32_t count) { (void)count; }
    virtual void setProgressRemainingTime(double seconds) { (void)seconds; }
    virtual void hideRemainingTime() {}
    // The window's frame, y up; all zeros when it has none.
    virtual ScreenRect frame() const { return {}; }
};

// The file batches that show a progress window.
enum class ProgressBatch { Convert, Copy, Delete };

// What a file batch's progress window tells the batch's owner.
class IProgressWindowDelegate {
public:
    virtual ~IProgressWindowDelegate() = default;
    // The window is set up: the batch starts (main thread, after the window was handed out).
    virtual void delegateProgressStatusStart(ProgressBatch batch) = 0;
    // True when the conversion is finishing already, so that its Cancel is ignored.
    virtual bool delegateAlertWindowControllerConfirmConvertCancel() = 0;
    // Cancel: the batch pauses at its next pause point while the stop confirmation is open.
    virtual void delegateAlertWindowControllerConfirmStop(ProgressBatch batch) = 0;
    // The confirmation's answers: Continue on the main thread, Stop from a background thread.
    virtual void delegateAlertWindowControllerContinue(ProgressBatch batch) = 0;
    virtual void delegateAlertWindowControllerStop(ProgressBatch batch) = 0;
    virtual void delegateAlertWindowControllerSetPreviewMode(int32_t previewMode) = 0;
};

struct ProgressRequest {
    std::string kind;
    std::string windowTitleKey;
    int32_t total = 0;
    std::map<std::string, std::string> values;
    // The owner of a file batch's window.
    IProgressWindowDelegate* delegate = nullptr;
};

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Runs the dialog modally and returns its answer.
    virtual DialogAnswer runDialog(const DialogRequest& request) = 0;
    // Runs a dialog that acts while it stays open (the crop confirmation's Save and Save As): each
    // action is reported with its values, and the caller closes the dialog when it is done.
    using DialogAction = std::function<void(const std::map<std::string, std::string>& values)>;
    virtual DialogAnswer runActionDialog(const DialogRequest& request, DialogAction onAction) {
        (void)onAction;
        return runDialog(request);
    }
    // Runs a dialog whose OK asks the caller to act on its values and closes only when the caller
    // answers 0 (the slot-name dialog of the copy to the camera).
    using DialogQuery = std::function<int64_t(const std::map<std::string, std::string>& values)>;
    virtual DialogAnswer runQueryDialog(const DialogRequest& request, DialogQuery onQuery) {
        (void)onQuery;
        return runDialog(request);
    }
    // Shows the dialog without waiting for it (attention dialogs).
    virtual void showDialog(const DialogRequest& request) = 0;
    // Closes the shown dialog of that kind, when one is open.
    virtual void closeDialog(const std::string& kind) { (void)kind; }
    // Enables or disables the buttons of the running dialog of that kind.
    virtual void setDialogEnabled(const std::string& kind, bool enabled) { (void)kind, (void)enabled; }
    // The chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(const PathRequest& request) = 0;
    // The chosen file path, or nothing when cancelled.
    virtual std::optional<std::string> chooseSavePath(const PathRequest& request) = 0;
    virtual std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) = 0;
    // Runs a settings picker modally, at that origin (y up) or where it opens by default; returns when its
    // window has closed. Without a window the picker stays open until its controller is closed.
    virtual void runPicker(PickerWindowController& picker, std::optional<ScreenPoint> origin) {
        (void)picker, (void)origin;
    }
    // The background jobs' progress window, shown for the controller that fills it; its Cancel button
    // and a window-manager close reach the controller's didPushCancel. Null: no window is shown.
    virtual std::unique_ptr<IProgressGenericWindowView>
    openProgressGeneric(ProgressGenericWindowController& controller) {
        (void)controller;
        return nullptr;
    }
};
