/*
 * Puts texts and colours into the labels that alert windows share. A subclass hands its labels
 * over through setOutlets while it builds its window; windowDidLoad then runs initializeController
 * and queues setViewColor, both virtual, so a subclass can extend either step. The text setters
 * skip a label that is null.
 */
#include "BaseAlertWindowController.h"

#include <QLabel>

#include "Common/UIUtility.h"
#include "DialogWindow.h"

void BaseAlertWindowController::setOutlets(QWidget* view, QLabel* titleText, QLabel* alertTitleText,
                                           QLabel* alertMessageText) {
    m_view = view;
    m_titleText = titleText;
    m_alertTitleText = alertTitleText;
    m_alertMessageText = alertMessageText;
}

void BaseAlertWindowController::windowDidLoad() {
    activateIfNeeded();
    initializeController();
    queueSetViewColor([this] { setViewColor(); });
}

void BaseAlertWindowController::initializeController() {
    if (m_titleText != nullptr)
        m_titleText->setHidden(true);
}

void BaseAlertWindowController::setViewColor() {
    ApplyDialogColors(m_view, {m_titleText, m_alertTitleText, m_alertMessageText});
}

void BaseAlertWindowController::setTitleTextValue(const QString& text) {
    if (!isMainThread()) {
        // The posted call runs this method again on the main thread, where the check passes and
        // the widgets are touched. The text is captured by value because the caller's string may
        // be gone by then.
        postToMain([this, text] { setTitleTextValue(text); });
        return;
    }
    window()->setWindowTitle(text);
    if (m_titleText != nullptr)
        m_titleText->setText(text);
}

void BaseAlertWindowController::setAlertTitleTextValue(const QString& text) {
    postToMain([this, text] {
        if (m_alertTitleText != nullptr)
            m_alertTitleText->setText(text);
    });
}

void BaseAlertWindowController::setAlertMessageTextValue(const QString& text) {
    postToMain([this, text] {
        if (m_alertMessageText != nullptr)
            m_alertMessageText->setText(text);
    });
}
