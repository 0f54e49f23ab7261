/*
 * Asks what to do with one file and turns the reply into a 64-bit answer word. A button's click
 * runs closeWindow, which has the core build the word from the button and the check box; without a
 * word the window stays open. Otherwise the word is stored and the modal run ends, after which
 * runModal returns it. A close without a button press stores the word for Skip instead.
 */
#include "ImageDeleteORWConfirmWindowController.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Localizer.h"
#include "DialogService.h"
#include "DialogWindow.h"
#include "ProgressStatusCore.h"

namespace {

// An answer word is one choice bit, joined by OR with kToFollowing when the box is ticked. Skip
// alone is 0x2, Skip for the following files 0x10002, and Cancel with the box ticked 0x80010000.
constexpr uint64_t kDelete = 0x1;
constexpr uint64_t kSkip = 0x2;
constexpr uint64_t kToFollowing = 0x10000;
constexpr uint64_t kCancel = 0x80000000;

} // namespace

QString ImageDeleteORWConfirmCore::messageFor(const std::string& fileName) {
    return Localizer::format(LocFormat::RAW_DELETE_MSG, fileName);
}

std::optional<uint64_t> ImageDeleteORWConfirmCore::answer(Button button, bool toFollowing) {
    const uint64_t apply = toFollowing ? kToFollowing : 0;
    switch (button) {
    case Button::Skip:
        return apply | kSkip;
    case Button::Cancel: {
        DialogRequest request;
        request.kind = kConfirmStopKind;
        request.values = {{"isCopyProcess", "0"}, {"isDeleteProcess", "1"}};
        // The confirmation runs while the question is still open. Any result but OK,
        // DialogResultNone included, counts as not confirmed.
        if (m_dialogs.runDialog(request).result != DialogResultOK)
            return std::nullopt;
        return apply | kCancel;
    }
    case Button::Delete:
        break;
    }
    // Only Delete leaves the switch and gets here: 0x1, or 0x10001 with the box ticked.
    return apply | kDelete;
}

// The word has no delete bit, so a window that is merely closed does not ask for a deletion.
uint64_t ImageDeleteORWConfirmCore::closedAnswer(bool toFollowing) {
    return (toFollowing ? kToFollowing : 0) | kSkip;
}

ImageDeleteORWConfirmWindowController::ImageDeleteORWConfirmWindowController(IDialogService& dialogs,
                                                                             const std::string& fileName)
    : m_core(dialogs), m_messageText(ImageDeleteORWConfirmCore::messageFor(fileName)) {}

namespace {

// Return clicks Delete when it has the focus, else Skip; Escape presses Cancel; a close by the
// window manager answers Skip.
class QuestionWindow : public DialogWindow {
public:
    std::function<void()> closedWithoutAnswer;
    // Set before the window is ended by a button, so that a close event cannot replace the chosen
    // word with Skip.
    bool answered = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!answered && closedWithoutAnswer)
            closedWithoutAnswer();
        DialogWindow::closeEvent(event);
    }
};

} // namespace

std::unique_ptr<DialogWindow> ImageDeleteORWConfirmWindowController::loadWindow() {
    auto window = std::make_unique<QuestionWindow>();
    QuestionWindow* question = window.get();
    window->setObjectName("ImageDeleteORWConfirmWindowController");
    window->setWindowTitle(Localizer::text("TITLE_IMAGE_DELETE"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    m_textMessage = DialogWindow::makeTextField(window.get());
    m_textMessage->setText(m_messageText);
    m_chkContinue = new QCheckBox(Localizer::text("TOGGLE_APPLY_SUBSEQUENT_RAW"), window.get());
    m_chkContinue->setChecked(false);
    // These tags are the question's own: 2 is Skip here, not DialogResultCancel, and Cancel is 0.
    // The clicks below choose by Button and do not read the tags.
    m_btnDelete = DialogWindow::makeButton(window.get(), 1);
    m_btnSkip = DialogWindow::makeButton(window.get(), 2);
    m_btnCancel = DialogWindow::makeButton(window.get(), 0);
    m_btnDelete->setText(Localizer::text("BUTTON_DELETE"));
    m_btnSkip->setText(Localizer::text("BUTTON_SKIP"));
    m_btnCancel->setText(Localizer::text("BUTTON_CANCEL"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkContinue);
    buttons->addStretch(1);
    buttons->addWidget(m_btnCancel);
    buttons->addWidget(m_btnSkip);
    buttons->addWidget(m_btnDelete);
    layout->addWidget(m_textMessage, 1);
    layout->addLayout(buttons);
    using Button = ImageDeleteORWConfirmCore::Button;
    QObject::connect(m_btnDelete, &QPushButton::clicked, [this] { closeWindow(Button::Delete); });
    QObject::connect(m_btnSkip, &QPushButton::clicked, [this] { closeWindow(Button::Skip); });
    QObject::connect(m_btnCancel, &QPushButton::clicked, [this] { closeWindow(Button::Cancel); });
    window->onKeyDown = [this](int key) {
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        performClick(m_btnDelete->hasFocus() ? m_btnDelete : m_btnSkip);
        return true;
    };
    window->onKeyUp = [this](int key) {
        if (key != Qt::Key_Escape)
            return false;
        performClick(m_btnCancel);
        return true;
    };
    question->closedWithoutAnswer = [this] {
        // The check box is read at the moment of closing, so a tick made before the close still
        // counts.
        m_answer = ImageDeleteORWConfirmCore::closedAnswer(m_chkContinue->isChecked());
    };
    ApplyDialogColors(window.get(), {m_textMessage});
    m_btnSkip->setFocus();
    return window;
}

void ImageDeleteORWConfirmWindowController::closeWindow(ImageDeleteORWConfirmCore::Button button) {
    const std::optional<uint64_t> word = m_core.answer(button, m_chkContinue->isChecked());
    if (!word)
        return;
    m_answer = word;
    // The cast relies on loadWindow creating a QuestionWindow; another window type there would
    // break it.
    static_cast<QuestionWindow*>(window())->answered = true;
    // This ends exec() in runModal. The 1 is not used there, since the answer travels in m_answer.
    window()->done(1);
}

uint64_t ImageDeleteORWConfirmWindowController::runModal(std::optional<QPoint> origin) {
    DialogWindow* shown = window();
    if (origin)
        shown->move(*origin);
    shown->setWindowModality(Qt::ApplicationModal);
    // With the focus on Skip, a plain Return skips the file; Delete must be focused first to be
    // chosen by Return.
    m_btnSkip->setFocus();
    shown->exec();
    // If the run ended with no word stored, the result is Skip for this file alone, 0x2.
    return m_answer.value_or(ImageDeleteORWConfirmCore::closedAnswer(false));
}
