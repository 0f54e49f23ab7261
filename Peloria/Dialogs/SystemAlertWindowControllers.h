// The two start-up warnings: the one for a particular operating-system version and the one for
// refused access to the photo library. Their caller runs them modally; OK closes them. On Linux
// neither condition holds, so the application never opens them.
#pragma once

#include "DialogController.h"

class QLabel;
class QPushButton;

class OSAlertWindowController : public DialogController {
public:
    // Runs the window modally until OK or its close control ends it.
    void runModal() { runModalForWindow(); }
    void didPushOKButton() { close(); }

    QWidget* view() const { return m_view; }
    QLabel* textMessage() const { return m_textMessage; }
    QPushButton* btnOK() const { return m_btnOK; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    QWidget* m_view = nullptr;
    QLabel* m_textMessage = nullptr;
    QPushButton* m_btnOK = nullptr;
};

class PhotoAppAccessDeniedWindowController : public DialogController {
public:
    void runModal() { runModalForWindow(); }
    void didPushOKButton() { close(); }

    QWidget* view() const { return m_view; }
    QLabel* textMessage1() const { return m_textMessage1; }
    QLabel* textMessage2() const { return m_textMessage2; }
    QPushButton* btnOK() const { return m_btnOK; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    QWidget* m_view = nullptr;
    QLabel* m_textMessage1 = nullptr;
    QLabel* m_textMessage2 = nullptr;
    QPushButton* m_btnOK = nullptr;
};
