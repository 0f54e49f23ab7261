// The modal OK/Cancel dialogs: the run that answers the pressed button's tag (0 when the window
// closes without one), the Return, Escape and cancel rules, and placement at the first activation.
#pragma once

#include <QString>

#include "DialogController.h"

class QLabel;
class QPushButton;

class ModalDialogController : public DialogController {
public:
    // Presets the result to 0, runs the window modally and answers the tag of the button that
    // closed it.
    int32_t doModal();
    int32_t resultBtnTag() const { return m_resultBtnTag; }

    // Stores the button's tag and closes the window.
    void didPushOKButton();
    void didPushCancelButton();
    // Return at press clicks OK when OK has the focus, otherwise Cancel; Escape at release clicks
    // Cancel even when it is hidden.
    bool keyDown(int key);
    bool keyUp(int key);
    // The standard cancel action: Cancel, unless it is hidden.
    void cancel();

    QPushButton* btnOKConfirm() const { return m_btnOK; }
    QPushButton* btnCancelConfirm() const { return m_btnCancel; }
    bool bInitWindowPos() const { return m_bInitWindowPos; }

protected:
    // Wires the buttons, the keys and the first activation of a freshly made window.
    void attachButtons(DialogWindow* window, QPushButton* ok, QPushButton* cancel);
    // Placement at the first activation; nothing by default.
    virtual void placeWindow() {}
    void clearInitWindowPos() { m_bInitWindowPos = false; }
    // For a button that stays in the dialog until its work is done.
    void setResultBtnTag(int32_t tag) { m_resultBtnTag = tag; }
    void setTitle(const QString& text, QLabel* titleField);
    // Sets the field at once on the main thread when asked to, otherwise posts the change.
    void setFieldText(std::function<QLabel*()> field, const QString& text, bool immediateOnMain);

private:
    void windowDidBecomeKey();
    void pushed(QPushButton* button);

    int32_t m_resultBtnTag = DialogResultNone;
    bool m_bInitWindowPos = false;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
