// The application's dialog service: the requests of the logic classes shown as the real dialogs.
// Kinds without a dialog of their own yet are answered with Cancel.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "DialogService.h"

class CopyProfileCore;
class CopyProfileWindowController;
class CropAreaInfo;
class CustomNameChangeWindowController;
class CropConfirmWindowController;
class Dispatcher;
class ErrorAlertWindowController;
class PLRAngleTooltipWnd;
class ModalDialogController;
class ProfileNameCore;

class QtDialogService : public IDialogService {
public:
    // Called with the error status when the attention dialog's OK is pressed.
    using AttentionClosed = std::function<void(int32_t status)>;

    QtDialogService();
    ~QtDialogService() override;
    void setAttentionClosedHandler(AttentionClosed handler) { m_attentionClosed = std::move(handler); }
    // What the profile-name dialog checks its names against; without it that dialog is cancelled.
    void setProfileNameCore(ProfileNameCore* core) { m_profileNameCore = core; }
    // What the copy-to-camera dialog copies through; without it that dialog is cancelled.
    void setCopyProfileCore(CopyProfileCore* core) { m_copyProfileCore = core; }
    // Where the batch progress windows post their updates; without it they are not shown.
    void setDispatcher(Dispatcher* dispatcher) { m_dispatcher = dispatcher; }

    DialogAnswer runDialog(const DialogRequest& request) override;
    DialogAnswer runActionDialog(const DialogRequest& request, DialogAction onAction) override;
    DialogAnswer runQueryDialog(const DialogRequest& request, DialogQuery onQuery) override;
    void showDialog(const DialogRequest& request) override;
    void closeDialog(const std::string& kind) override;
    void setDialogEnabled(const std::string& kind, bool enabled) override;
    std::optional<std::string> chooseFolder(const PathRequest& request) override;
    std::optional<std::string> chooseSavePath(const PathRequest& request) override;
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override;
    std::unique_ptr<IProgressGenericWindowView>
    openProgressGeneric(ProgressGenericWindowController& controller) override;
    void runPicker(PickerWindowController& picker, std::optional<ScreenPoint> origin) override;

private:
    class AttentionDelegate;
    AttentionClosed m_attentionClosed;
    std::unique_ptr<AttentionDelegate> m_attentionDelegate;
    std::unique_ptr<ErrorAlertWindowController> m_attention;
    // The window that had the focus when the attention dialog came: its close gives it back.
    QPointer<QWidget> m_attentionFocus;
    ProfileNameCore* m_profileNameCore = nullptr;
    CopyProfileCore* m_copyProfileCore = nullptr;
    // The slot-name and copy-to-camera dialogs while they run; a lost camera closes them their way.
    CustomNameChangeWindowController* m_slotName = nullptr;
    CopyProfileWindowController* m_copyProfile = nullptr;
    DialogAnswer runCopyProfile(const DialogRequest& request);
    // The crop tooltips, made on first use, and the crop confirmation while it runs.
    std::unique_ptr<CropAreaInfo> m_cropArea;
    std::unique_ptr<PLRAngleTooltipWnd> m_angleTooltip;
    CropConfirmWindowController* m_cropConfirm = nullptr;
    void showTooltip(const DialogRequest& request);
    Dispatcher* m_dispatcher = nullptr;
    // The modal dialog running now, which closeDialog of its kind ends.
    std::string m_modalKind;
    ModalDialogController* m_modal = nullptr;
    int32_t runModal(const std::string& kind, ModalDialogController& dialog);
};
