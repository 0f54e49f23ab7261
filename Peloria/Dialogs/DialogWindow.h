// The window every dialog of the application shows: a QDialog without Qt's own key handling (no
// default button, no Escape-on-press reject), which hands key presses, key releases, its first
// and later activations and its closing to the controller that owns it.
#pragma once

#include <QHBoxLayout>

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class DialogWindow : public QDialog {
    Q_OBJECT
public:
    explicit DialogWindow(QWidget* parent = nullptr);

    // Set by the controller; a key handler answers true when it used the key.
    std::function<bool(int key)> onKeyDown;
    std::function<bool(int key)> onKeyUp;
    std::function<void()> onBecomeKey;
    std::function<void()> onWillClose;
    // A close that its owner did not ask for (the title bar's close button, the window manager's
    // key), before onWillClose; the window closes afterwards all the same.
    std::function<void()> onClosedByUser;

    // The dialogs' common pieces: a text field with white text on a clear background, and a push
    // button that is never a default button.
    static QLabel* makeTextField(QWidget* parent, bool wrap = true);
    static QPushButton* makeButton(QWidget* parent, int tag);
    static int buttonTag(const QPushButton* button);
    // Cancel and OK at the right end of a row, OK last.
    struct OkCancelRow {
        QHBoxLayout* layout;
        QPushButton* ok;
        QPushButton* cancel;
    };
    static OkCancelRow makeOkCancelRow(QWidget* parent);
    // A text field keeps the key releases it gets; the window's release handler sees them first.
    void watchKeyReleases(QWidget* field);
    // The owner's close, which is no user's answer.
    void closeByOwner();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_closingByOwner = false;
};

// The grey-110 content with white texts every dialog has.
void ApplyDialogColors(QWidget* view, std::initializer_list<QWidget*> textFields);
