/*
 * Runs a dialog modally and reports which button ended it. attachButtons() ties clicks, keys and
 * the first activation to this object; a click ends in pushed(), which stores the button's tag and
 * closes the window, and doModal() hands that tag back. The wiring has to be done before the run,
 * since the key handlers work on the two stored button pointers. The text setters may be called
 * from another thread, because they move the change to the main one.
 */
#include "ModalDialogController.h"

#include <QLabel>
#include <QPushButton>

#include "DialogWindow.h"

int32_t ModalDialogController::doModal() {
    m_resultBtnTag = DialogResultNone;
    runModalForWindow();
    return m_resultBtnTag;
}

void ModalDialogController::attachButtons(DialogWindow* window, QPushButton* ok, QPushButton* cancel) {
    m_btnOK = ok;
    m_btnCancel = cancel;
    QObject::connect(ok, &QPushButton::clicked, [this] { didPushOKButton(); });
    QObject::connect(cancel, &QPushButton::clicked, [this] { didPushCancelButton(); });
    window->onKeyDown = [this](int key) { return keyDown(key); };
    window->onKeyUp = [this](int key) { return keyUp(key); };
    window->onBecomeKey = [this] { windowDidBecomeKey(); };
}

void ModalDialogController::pushed(QPushButton* button) {
    // Stored before close(), because doModal() reads the tag as soon as the modal run ends.
    m_resultBtnTag = DialogWindow::buttonTag(button);
    close();
}

void ModalDialogController::didPushOKButton() {
    pushed(m_btnOK);
}

void ModalDialogController::didPushCancelButton() {
    pushed(m_btnCancel);
}

bool ModalDialogController::keyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    clickForReturn(m_btnOK, m_btnCancel);
    return true;
}

bool ModalDialogController::keyUp(int key) {
    if (key != Qt::Key_Escape)
        return false;
    performClick(m_btnCancel);
    return true;
}

void ModalDialogController::cancel() {
    if (m_btnCancel != nullptr && !m_btnCancel->isHidden())
        didPushCancelButton();
}

void ModalDialogController::windowDidBecomeKey() {
    // Later activations leave the window where the user moved it, until clearInitWindowPos()
    // rearms the placement.
    if (m_bInitWindowPos)
        return;
    placeWindow();
    m_bInitWindowPos = true;
}

void ModalDialogController::setTitle(const QString& text, QLabel* titleField) {
    if (!isMainThread()) {
        postToMain([this, text, titleField] { setTitle(text, titleField); });
        return;
    }
    window()->setWindowTitle(text);
    if (titleField != nullptr)
        titleField->setText(text);
}

void ModalDialogController::setFieldText(std::function<QLabel*()> field, const QString& text,
                                         bool immediateOnMain) {
    // The label is looked up when the change runs, not when it is requested, so one made in the
    // meantime is found and a null one is skipped.
    auto apply = [field = std::move(field), text] {
        if (QLabel* label = field(); label != nullptr)
            label->setText(text);
    };
    if (immediateOnMain && isMainThread())
        apply();
    else
        postToMain(std::move(apply));
}
