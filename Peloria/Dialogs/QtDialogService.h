// The application's dialog service: the requests of the logic classes shown as the real dialogs.
// Kinds without a dialog of their own yet are answered with Cancel.
#pragma once

#include <functional>
#include <memory>

#include "DialogService.h"

class ErrorAlertWindowController;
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

    DialogAnswer runDialog(const DialogRequest& request) override;
    void showDialog(const DialogRequest& request) override;
    void closeDialog(const std::string& kind) override;
    std::optional<std::string> chooseFolder(const PathRequest& request) override;
    std::optional<std::string> chooseSavePath(const PathRequest& request) override;
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override;
    std::unique_ptr<IProgressGenericWindowView>
    openProgressGeneric(ProgressGenericWindowController& controller) override;

private:
    class AttentionDelegate;
    AttentionClosed m_attentionClosed;
    std::unique_ptr<AttentionDelegate> m_attentionDelegate;
    std::unique_ptr<ErrorAlertWindowController> m_attention;
    ProfileNameCore* m_profileNameCore = nullptr;
    // The modal dialog running now, which closeDialog of its kind ends.
    std::string m_modalKind;
    ModalDialogController* m_modal = nullptr;
    int32_t runModal(const std::string& kind, ModalDialogController& dialog);
};
