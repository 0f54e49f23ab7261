/*
 * Routes a dialog's key, activation and close events to callbacks that its controller sets, and
 * builds the labels and buttons that dialogs share. A press goes to onKeyDown and a release to
 * onKeyUp; Return, Enter and Escape that no handler used are swallowed on press, so QDialog's own
 * accept and reject do not act on them. An event filter on the buttons and watched fields catches
 * keys that a focused child would otherwise take first.
 */
#include "DialogWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

#include "Common/UIUtility.h"
#include "DialogService.h"

namespace {
constexpr const char* kTagProperty = "dialogTag";
}

DialogWindow::DialogWindow(QWidget* parent) : QDialog(parent) {
    setSizeGripEnabled(false);
}

QLabel* DialogWindow::makeTextField(QWidget* parent, bool wrap) {
    auto* label = new QLabel(parent);
    label->setWordWrap(wrap);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QPushButton* DialogWindow::makeButton(QWidget* parent, int tag) {
    auto* button = new QPushButton(parent);
    // Inside a QDialog a push button is auto-default unless told otherwise, and would then click
    // itself on Return while it has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setProperty(kTagProperty, tag);
    return button;
}

// The buttons come without texts, and the layout has no parent until the caller adds it to its own
// layout.
DialogWindow::OkCancelRow DialogWindow::makeOkCancelRow(QWidget* parent) {
    QPushButton* cancel = makeButton(parent, DialogResultCancel);
    QPushButton* ok = makeButton(parent, DialogResultOK);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    return {row, ok, cancel};
}

// A null button, or one without the property, gives 0, the same number as DialogResultNone.
int DialogWindow::buttonTag(const QPushButton* button) {
    return button != nullptr ? button->property(kTagProperty).toInt() : 0;
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
    // A held Return answers once: its repeats would answer the next question, or this one again.
    if (UIUtility::isRepeatedChoosingKey(*event)) {
        event->accept();
        return;
    }
    // The handler comes before the swallowing below, so a controller can still claim Return or
    // Escape at press.
    if (onKeyDown && onKeyDown(event->key())) {
        event->accept();
        return;
    }
    // Escape is acted on at release; Qt's reject on press would end the run without an answer.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::keyReleaseEvent(QKeyEvent* event) {
    if (onKeyUp && onKeyUp(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// The filter goes on at each show, so buttons added since the last one are covered; Qt does not
// install the same filter twice on one object.
bool DialogWindow::event(QEvent* event) {
    // A focused default button takes Return before the window sees it.
    if (event->type() == QEvent::Show)
        for (QPushButton* button : findChildren<QPushButton*>())
            button->installEventFilter(this);
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate && onBecomeKey)
        onBecomeKey();
    return handled;
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    if (!m_closingByOwner && onClosedByUser)
        onClosedByUser();
    if (onWillClose)
        onWillClose();
    QDialog::closeEvent(event);
}

void DialogWindow::closeByOwner() {
    // The flag holds only while close() delivers its event; the rollback then restores it, so a
    // later close by the user is reported again.
    const QScopedValueRollback closing(m_closingByOwner, true);
    close();
}

void DialogWindow::watchKeyReleases(QWidget* field) {
    field->installEventFilter(this);
}

// Answering true stops the event before the watched child gets it.
bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QPushButton*>(watched) != nullptr &&
        UIUtility::isRepeatedChoosingKey(*static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::KeyRelease && onKeyUp && onKeyUp(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void ApplyDialogColors(QWidget* view, std::initializer_list<QWidget*> textFields) {
    UIUtility::setGray110BackgroundColor(view);
    for (QWidget* field : textFields) {
        // Null entries are skipped, so a caller may list a field that its dialog lacks.
        if (field == nullptr)
            continue;
        UIUtility::setClearBackgroundColor(field);
        QPalette palette = field->palette();
        // Labels draw with WindowText and input fields with Text, so both roles are set.
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F));
        palette.setColor(QPalette::Text, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F));
        field->setPalette(palette);
    }
}
