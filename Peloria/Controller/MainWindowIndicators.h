// How the main window shows that it is busy (the preview panes' spinners, the overlay over the
// window, the modal progress windows of the conversion, copy and delete batches) and how errors
// and warnings reach the user through the one attention dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/WindowGeometry.h"
#include "Dialogs/DialogService.h"

class FileController;

// What the indicators need of the main window.
class IMainWindowIndicatorHost {
public:
    virtual ~IMainWindowIndicatorHost() = default;

    virtual bool isMainThread() const = 0;
    // Runs the block later on the main thread, in call order.
    virtual void postToMain(std::function<void()> block) = 0;

    // Preview panes: the split mode, the spinner of a pane by index, the active pane.
    virtual int32_t previewSplitMode() const = 0;
    virtual int32_t activePreviewIndex() const = 0;
    // Hidden stops the spinner, shown starts it.
    virtual void setPreviewIndicatorHidden(int32_t paneIndex, bool hidden) = 0;

    // The overlay over the whole window that swallows mouse clicks.
    virtual bool isProgressIndicatorViewHidden() const = 0;
    virtual void setProgressIndicatorViewHidden(bool hidden) = 0;

    // The settings panel's list.
    virtual void setHideSetting(bool hide) = 0;
    virtual void reloadData() = 0;

    virtual std::vector<std::string> getSelectedFileIDList() const = 0;
    // The files of a job that processes one file outside the selection.
    virtual std::vector<std::string> procFileIDList() const = 0;
    virtual FileController& fileRegistry() = 0;

    virtual int32_t processingStatus() const = 0;
    virtual void setEnabledMainWindow(bool enabled) = 0;
    // Starts copying the selected files to the chosen folder.
    virtual void saveCopyImage() = 0;
    virtual std::string copyFolderPath() const = 0;
    // The configuration's "PreviewDisplayMode".
    virtual int32_t previewDisplayMode() const = 0;
    // The main window's frame, y up.
    virtual ScreenRect mainWindowFrame() const = 0;
};

// The attention dialog's origin: its top right corner on the main window's centre.
ScreenPoint AttentionDialogOrigin(const ScreenRect& mainWindow, double dialogWidth, double dialogHeight);

// The attention dialog's text and status for a result code of the conversion library; nothing
// for a code without one.
struct CameraErrorText {
    const char* key;
    int32_t status;
};
std::optional<CameraErrorText> CameraErrorTextFor(int64_t resultCode);
// Why a file of a list was left as it was, where the user can act on it; empty otherwise.
std::string ListedFailureReason(int64_t failure);
// The alert of a file that could not be written (its own data or its profile).
inline constexpr int64_t kCameraErrorWrite = 0x2004;

// The kinds of the dialogs opened here.
inline constexpr const char* kAttentionDialogKind = "ErrorAlertWindowController";
inline constexpr const char* kConvertProgressKind = "ProgressStatusWindowConroller";
inline constexpr const char* kCopyProgressKind = "CopyProgressStatusWindowController";
inline constexpr const char* kDeleteProgressKind = "ImageDeleteProgressWindowController";

class MainWindowIndicators {
public:
    MainWindowIndicators(IMainWindowIndicatorHost& host, IDialogService& dialogs);
    ~MainWindowIndicators();
    MainWindowIndicators(const MainWindowIndicators&) = delete;
    MainWindowIndicators& operator=(const MainWindowIndicators&) = delete;

    void setPreviewIndicatorHidden(bool hidden, bool multiple);
    // Any thread.
    void setIndicatorVisibility(bool hide, bool multiple);
    void setIndicatorVisibility(bool hide) { setIndicatorVisibility(hide, false); }
    // Asked on the main thread before the overlay is hidden: true keeps it up (inputs wait to be
    // carried out under it).
    void setOverlayKeeper(std::function<bool()> keeper) { m_overlayKeeper = std::move(keeper); }
    // Counts the indicator settings made on the main thread, those that changed nothing too: a
    // step that waits (a lock entry serves the event loop) sees whether a later one set them.
    uint64_t visibilitySettings() const { return m_visibilitySettings; }
    void setProgressIndicatorVisibility(bool hide);
    void setCopyImageProgressIndicatorVisibility(bool hide);
    void setDeleteImageProgressIndicatorVisibility(bool hide);
    // The open progress window of a batch, or null (main thread).
    IProgressWindow* progressWindow(ProgressBatch batch) const;
    // The owner of the batches, told by their progress windows.
    void setProgressDelegate(IProgressWindowDelegate* delegate) { m_progressDelegate = delegate; }

    // Any thread. The title is a localisation key (unused for a list); the message a key or text.
    void showAttentionDialog(const std::string& title, const std::string& message, bool isList,
                             int32_t errorStatus);
    // The attention dialog of a request of the caller's own texts, held as the window's others are,
    // so that its OK closes it (main thread).
    void showAttentionRequest(DialogRequest request);
    void closeAttentionDialog();
    bool isAttentionDialogOpen() const { return m_attention.has_value(); }
    // Any thread.
    void setCameraError(int64_t resultCode, const std::string& errorMsg);
    // An alert kept back while a list is shown, which would replace it: the list's close shows it
    // (main thread).
    void holdCameraErrorForList(int64_t resultCode, const std::string& errorMsg);
    void showHeldCameraError();
    void dropHeldCameraError() { m_heldCameraError.reset(); }

    // The warnings and errors collected for the next list dialog (main thread).
    std::vector<std::string>& warningList() { return m_warningList; }
    std::vector<std::string>& errorList() { return m_errorList; }

private:
    struct ShownAttention {
        std::string title;
        std::string message;
    };
    // Places the request's dialog on the main window and shows it.
    void presentAttention(DialogRequest request);
    void closeProgress(std::unique_ptr<IProgressWindow>& window);
    size_t supportedOrwCount(const std::vector<std::string>& ids);
    std::string errorCountText() const;

    IMainWindowIndicatorHost& m_host;
    IDialogService& m_dialogs;
    // Cleared when destroyed, so blocks posted before then do nothing.
    std::shared_ptr<MainWindowIndicators*> m_self;
    uint64_t m_visibilitySettings = 0;
    std::function<bool()> m_overlayKeeper;
    std::optional<ShownAttention> m_attention;
    struct HeldCameraError {
        int64_t resultCode;
        std::string errorMsg;
    };
    std::optional<HeldCameraError> m_heldCameraError;
    std::vector<std::string> m_warningList;
    std::vector<std::string> m_errorList;
    std::unique_ptr<IProgressWindow> m_progressStatusWindow;
    std::unique_ptr<IProgressWindow> m_copyImageProgressStatusWindow;
    std::unique_ptr<IProgressWindow> m_deleteImageProgressStatusWindow;
    IProgressWindowDelegate* m_progressDelegate = nullptr;
};
