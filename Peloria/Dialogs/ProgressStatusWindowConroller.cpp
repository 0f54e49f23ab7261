/*
 * Builds the Qt window of a running batch and links it to the core in both directions. The core's
 * calls end in labels, bar, radios and button; the Cancel button, Escape and a window-manager
 * close all end in didPushStop(), and a radio click in onPreviewDisplayMode(). The widgets are
 * made in loadWindow(), so their pointers are null until the window is first asked for. m_closing
 * tells the core's own close, which goes through, from a close by the user, which is refused.
 */
#include "ProgressStatusWindowConroller.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "Controller/CustomProgressIndicator.h"
#include "DialogWindow.h"

namespace {

// Closing by the window manager is refused and handed to Cancel; the owner's close goes through.
class ProgressDialogWindow : public DialogWindow {
public:
    // Asked at each close event: false refuses the close, and an unset function lets it through.
    std::function<bool()> allowClose;
    std::function<void()> cancel;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (allowClose && !allowClose()) {
            // An event left accepted would hide the window while the batch goes on.
            event->ignore();
            // After the close event: Cancel may run the stop confirmation modally.
            QTimer::singleShot(0, this, [this] {
                if (cancel)
                    cancel();
            });
            return;
        }
        DialogWindow::closeEvent(event);
    }
};

} // namespace

// Only a reference is kept: once attached, this view is owned by the core, which therefore
// outlives it.
ProgressStatusWindowConroller::ProgressStatusWindowConroller(ProgressStatusCore& core) : m_core(core) {}

ProgressStatusWindowConroller::~ProgressStatusWindowConroller() = default;

std::unique_ptr<DialogWindow> ProgressStatusWindowConroller::loadWindow() {
    auto window = std::make_unique<ProgressDialogWindow>();
    // The same names serve as the request kinds that openProgress() accepts.
    window->setObjectName(m_core.batch() == ProgressBatch::Convert ? "ProgressStatusWindowConroller"
                          : m_core.batch() == ProgressBatch::Copy  ? "CopyProgressStatusWindowController"
                                                                   : "ImageDeleteProgressWindowController");
    window->setMinimumWidth(420);
    // m_closing is read at the time of the close, not now, so closeWindow() can still switch it.
    window->allowClose = [this] { return m_closing; };
    window->cancel = [this] { m_core.didPushStop(); };
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_status = DialogWindow::makeTextField(window.get());
    m_file = DialogWindow::makeTextField(window.get());
    m_bar = new CustomProgressIndicator(window.get());
    m_count = DialogWindow::makeTextField(window.get());
    m_remaining = DialogWindow::makeTextField(window.get());
    m_folderLabel = DialogWindow::makeTextField(window.get());
    m_folder = DialogWindow::makeTextField(window.get());
    // Shown by setFolderLine() alone. They keep no room while hidden, so a batch without a
    // destination has no gap here.
    m_folderLabel->hide();
    m_folder->hide();
    // The lines that come and go during a batch keep their room, so Cancel stays under the pointer.
    for (QLabel* line : {m_remaining, m_count}) {
        QSizePolicy policy = line->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        line->setSizePolicy(policy);
        line->hide();
    }
    layout->addWidget(m_status);
    layout->addWidget(m_file);
    layout->addWidget(m_folderLabel);
    layout->addWidget(m_folder);
    layout->addWidget(m_bar);
    layout->addWidget(m_remaining);
    layout->addWidget(m_count);
    if (m_core.batch() == ProgressBatch::Convert) {
        auto* box = new QGroupBox(Localizer::text("LABEL_PREVIEW_MODE"), window.get());
        auto* row = new QHBoxLayout(box);
        // Exists for the conversion only; the ids in the group are the tags 0, 1 and 2 that the
        // core uses.
        m_modes = new QButtonGroup(box);
        const char* keys[] = {"MODE_SPEED_LOW", "MODE_SPEED_MID", "MODE_SPEED_HI"};
        for (int tag = 0; tag < 3; ++tag) {
            auto* radio = new QRadioButton(Localizer::text(keys[tag]), box);
            // A click on a radio does not take the keyboard focus away.
            radio->setFocusPolicy(Qt::NoFocus);
            radio->setStyleSheet("color: rgb(211, 211, 211);");
            m_modes->addButton(radio, tag);
            row->addWidget(radio);
        }
        // idClicked comes from user clicks, not from setChecked(), so setPreviewModeChoice() does
        // not echo back into the core.
        QObject::connect(m_modes, &QButtonGroup::idClicked,
                         [this](int tag) { m_core.onPreviewDisplayMode(tag); });
        layout->addWidget(box);
    }
    m_btnCancel = DialogWindow::makeButton(window.get(), DialogResultCancel);
    m_btnCancel->setText(Localizer::text("BUTTON_CANCEL"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
    QObject::connect(m_btnCancel, &QPushButton::clicked, [this] { m_core.didPushStop(); });
    // Escape is the Cancel button, at its release as in every dialog.
    window->onKeyUp = [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        performClick(m_btnCancel);
        return true;
    };
    ApplyDialogColors(window.get(), {m_status, m_file, m_count, m_remaining, m_folderLabel, m_folder});
    return window;
}

// Null for a copy or delete batch, before loading, and for a tag without a button.
QRadioButton* ProgressStatusWindowConroller::radio(int32_t tag) const {
    return m_modes != nullptr ? qobject_cast<QRadioButton*>(m_modes->button(tag)) : nullptr;
}

void ProgressStatusWindowConroller::setWindowTitle(const QString& title) {
    window()->setWindowTitle(title);
}

void ProgressStatusWindowConroller::setStatusLine(const QString& text) {
    // Called for its side effect: it loads the window if needed, without which m_status would
    // still be null. The other setters do the same.
    window();
    m_status->setText(text);
}

void ProgressStatusWindowConroller::setFileLine(const QString& text) {
    window();
    m_file->setText(text);
}

void ProgressStatusWindowConroller::setCountLine(const QString& text, bool visible) {
    window();
    m_count->setText(text);
    m_count->setVisible(visible);
}

void ProgressStatusWindowConroller::setRemainingLine(const QString& text, bool visible) {
    window();
    m_remaining->setText(text);
    m_remaining->setVisible(visible);
}

void ProgressStatusWindowConroller::setBar(int32_t value, int32_t maximum) {
    window();
    // The range goes in before the value, so the value is set against the new maximum.
    m_bar->setMinValue(0);
    m_bar->setMaxValue(maximum);
    m_bar->setDoubleValue(value);
}

void ProgressStatusWindowConroller::setCancelEnabled(bool enabled) {
    window();
    m_btnCancel->setEnabled(enabled);
}

// A choice for a window without radios, or with an unknown tag, is ignored.
void ProgressStatusWindowConroller::setPreviewModeChoice(int32_t radioTag) {
    window();
    if (QRadioButton* chosen = radio(radioTag))
        chosen->setChecked(true);
}

void ProgressStatusWindowConroller::setFolderLine(const QString& label, const QString& folder) {
    window();
    m_folderLabel->setText(label);
    m_folder->setText(folder);
    m_folderLabel->show();
    m_folder->show();
}

void ProgressStatusWindowConroller::closeWindow() {
    // Must come before close(): the close event asks allowClose, and with the flag still false it
    // would be refused and turned into a Cancel.
    m_closing = true;
    close();
}

ScreenRect ProgressStatusWindowConroller::frame() const {
    // Measuring does not build the window; an unloaded one has an empty frame.
    if (!isWindowLoaded())
        return {};
    const QRect shown = loadedWindow()->frameGeometry();
    // y up from the primary screen's bottom edge.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenHeight = screen != nullptr ? screen->geometry().height() : 0.0;
    // Qt's y runs down from the top, so the bottom edge is flipped: on a screen 1080 high, a
    // window at y 100 with height 200 gets 1080 - 100 - 200 = 780.
    return {static_cast<double>(shown.x()), screenHeight - shown.y() - shown.height(),
            static_cast<double>(shown.width()), static_cast<double>(shown.height())};
}
