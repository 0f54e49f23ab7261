/*
 * Shows diagnostic text in a small tool window and keeps its frame in the settings. All text
 * changes end in setMessage, which replaces the label's whole text; the append calls read the old
 * text back first. Each move or resize stores the frame, and the constructor restores it.
 */
#include "DebugWindow.h"

#include <QLabel>
#include <QSettings>

#include <cstdarg>

#include "Common/UIUtility.h"

namespace {
constexpr const char* kFrameKey = "DebugWindow";

QString VFormat(const char* format, va_list args) {
    return QString::vasprintf(format, args);
}
} // namespace

// The label is made first because resizeEvent uses it. Qt holds back move and resize events until
// a hidden window is shown, so the default geometry does not overwrite the stored frame before it
// is read.
DebugWindow::DebugWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(QStringLiteral("DEBUG Window"));
    m_messageView = new QLabel(this);
    m_messageView->setTextInteractionFlags(Qt::NoTextInteraction);
    m_messageView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageView->setWordWrap(true);
    UIUtility::setGray45BackgroundColor(m_messageView);
    QPalette palette = m_messageView->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1.0F, 1.0F, 1.0F, 1.0F));
    m_messageView->setPalette(palette);
    m_messageView->setText(QStringLiteral("DEBUG Window"));
    setGeometry(400, 400, 200, 100);
    const QByteArray frame = QSettings().value(kFrameKey).toByteArray();
    if (!frame.isEmpty())
        restoreGeometry(frame);
    m_messageView->setGeometry(rect());
    show();
    raise();
    activateWindow();
}

DebugWindow::~DebugWindow() {
    saveFrame();
}

QString DebugWindow::message() const {
    return m_messageView->text();
}

void DebugWindow::setMessage(const QString& text) {
    m_messageView->setText(text);
}

void DebugWindow::messageClear() {
    setMessage(QString());
}

void DebugWindow::stringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setMessage(VFormat(format, args));
    va_end(args);
}

void DebugWindow::setAppendString(const QString& text) {
    setMessage(message() + text);
}

// Adds no separator: "x=1" followed by "y=2" reads "x=1y=2".
void DebugWindow::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    setAppendString(VFormat(format, args));
    va_end(args);
}

void DebugWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the label, so it has to be fitted to the window by hand.
    m_messageView->setGeometry(rect());
    saveFrame();
}

void DebugWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    saveFrame();
}

void DebugWindow::saveFrame() {
    QSettings().setValue(kFrameKey, saveGeometry());
}
