// A modal OK/Cancel confirmation with one message that centres itself on the main window the
// first time it becomes key.
#pragma once

#include "ModalDialogController.h"

class PLRConfirmWindowController : public ModalDialogController {
public:
    // Posted to the main thread, also when called there.
    void setMessageTextValue(const QString& text);

    QWidget* view() const { return m_view; }
    QLabel* messageText() const { return m_messageText; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;
    void placeWindow() override;

private:
    QWidget* m_view = nullptr;
    QLabel* m_messageText = nullptr;
};
