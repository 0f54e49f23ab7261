// The question at start-up after the previous run ended while loading a folder: load it again
// (OK) or not (Cancel).
#pragma once

#include "ModalDialogController.h"

class FolderLodingAlertWindowController;

class FolderLodingAlertWindowControllerDelegate {
public:
    virtual ~FolderLodingAlertWindowControllerDelegate() = default;
    virtual void didInitalized_AlertWindowController(FolderLodingAlertWindowController* sender) = 0;
};

class FolderLodingAlertWindowController : public ModalDialogController {
public:
    void setDelegate(FolderLodingAlertWindowControllerDelegate* delegate) { m_delegate = delegate; }

    // The window title and the title field; re-posted from another thread.
    void setTitleTextValue(const QString& text);
    // At once on the main thread, otherwise posted there.
    void setAlertTitleTextValue(const QString& text);
    void setAlertMessageTextValue(const QString& text);

    // The message for a folder: its display path in the crash text.
    static QString folderMessage(const std::string& displayPath);

    QWidget* view() const { return m_view; }
    QLabel* titleText() const { return m_titleText; }
    QLabel* alertTitleText() const { return m_alertTitleText; }
    QLabel* alertMessageText() const { return m_alertMessageText; }

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;
    void windowDidLoad() override;

private:
    FolderLodingAlertWindowControllerDelegate* m_delegate = nullptr;
    QWidget* m_view = nullptr;
    QLabel* m_titleText = nullptr;
    QLabel* m_alertTitleText = nullptr;
    QLabel* m_alertMessageText = nullptr;
};
