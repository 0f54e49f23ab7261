// The generic progress window on screen: three text lines, the bar, a fixed supplement line and the
// Cancel button, which (like the window manager's close) reaches the controller.
#pragma once

#include <QPointer>

#include "DialogWindow.h"
#include "ProgressGenericWindowController.h"

class CustomProgressIndicator;
class QLabel;
class QPushButton;

class ProgressGenericWindowWidget : public IProgressGenericWindowView {
public:
    // Shows the window at once. Its handlers keep a reference to the controller.
    explicit ProgressGenericWindowWidget(ProgressGenericWindowController& controller);
    ~ProgressGenericWindowWidget() override;

    // Null after closeWindow, whereas the label and button pointers below are not cleared.
    DialogWindow* window() const { return m_window; }
    QLabel* itemsCountText() const { return m_itemsCountText; }
    QLabel* currentItemText() const { return m_currentItemText; }
    QLabel* exclusionsText() const { return m_exclusionsText; }
    QPushButton* btnCancelProgress() const { return m_btnCancelProgress; }

    void setWindowTitle(const std::string& text) override;
    void setCancelButtonTitle(const std::string& text) override;
    void setItemsCountText(const std::string& text) override;
    void setCurrentItemText(const std::string& text) override;
    void setExclusionsText(const std::string& text) override;
    void setExclusionsHidden(bool hidden) override;
    void setProgressRange(double minimum, double maximum) override;
    void setProgressValue(double value) override;
    void setCancelEnabled(bool enabled) override;
    void closeWindow() override;

private:
    // Becomes null by itself if Qt destroys the window first, so closeWindow can test it.
    QPointer<DialogWindow> m_window;
    // The widgets from here on are children of the window, not owned here: never delete them, and
    // use them only while it exists.
    QLabel* m_itemsCountText;
    QLabel* m_currentItemText;
    QLabel* m_exclusionsText;
    QLabel* m_supplementText;
    CustomProgressIndicator* m_progressIndicator;
    QPushButton* m_btnCancelProgress;
    // Tells onWillClose that the program, not the user, is closing the window.
    bool m_closing = false;
};
