// The question whether a paused batch is to stop: OK answers Stop, Cancel answers Continue, in
// the words of the conversion, copy or delete batch it was opened for. The delegate closes it.
#pragma once

#include "BaseAlertWindowController.h"

class QPushButton;

class ConfirmAlertWindowController : public BaseAlertWindowController {
public:
    enum class Batch { Convert, Copy, Delete };

    void setIsCopyProcess(bool value) { m_isCopyProcess = value; }
    void setIsDeleteProcess(bool value) { m_isDeleteProcess = value; }
    bool isCopyProcess() const { return m_isCopyProcess; }
    bool isDeleteProcess() const { return m_isDeleteProcess; }
    // The copy batch wins when both flags are set.
    Batch batch() const;
    // The text keys of the batch's question: its message and its title.
    struct Texts {
        const char* message;
        const char* title;
    };
    static Texts texts(Batch batch);

    void didPushOKButton();
    void didPushCancelButton();
    // Return clicks OK only when OK has the focus; Escape clicks Cancel at release.
    bool keyDown(int key);
    bool keyUp(int key);

    QPushButton* btnOKConfirm() const { return m_btnOK; }
    QPushButton* btnCancelConfirm() const { return m_btnCancel; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void initializeController() override;

private:
    // Any close without an answer answers Continue: the batch waits at its gate for one.
    void windowWillClose();

    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    bool m_isCopyProcess = false;
    bool m_isDeleteProcess = false;
    bool m_answered = false;
};
