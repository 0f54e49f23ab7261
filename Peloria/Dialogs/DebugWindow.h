// A diagnostic text panel attached to a parent window as a child tool window; its frame is
// remembered between runs under "DebugWindow".
#pragma once

#include <QWidget>

class QLabel;

class DebugWindow : public QWidget {
    Q_OBJECT
public:
    explicit DebugWindow(QWidget* parent);
    ~DebugWindow() override;

    QString message() const;
    void setMessage(const QString& text);
    void messageClear();
    // The text becomes the formatted string.
    void stringFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The formatted string is added to the text without a line break.
    void setAppendString(const QString& text);
    void appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Does nothing: the panel shows itself when made.
    void showWindow() {}
    void hideWindow() { hide(); }

    QLabel* messageView() const { return m_messageView; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void saveFrame();

    QLabel* m_messageView = nullptr;
};
