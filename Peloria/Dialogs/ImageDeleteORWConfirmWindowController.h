// The question asked before each ORW file of a delete batch: Delete, Skip, or Cancel the batch,
// optionally for the following ORW files too. Cancel asks the batch's stop confirmation first and
// answers only when the stop is confirmed; a close by the window manager counts as Skip.
#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "DialogController.h"

class IDialogService;
class QCheckBox;
class QLabel;
class QPushButton;

inline constexpr const char* kDeleteQuestionKind = "ImageDeleteORWConfirmWindowController";

// The question's decisions, without a window.
class ImageDeleteORWConfirmCore {
public:
    enum class Button { Delete, Skip, Cancel };

    explicit ImageDeleteORWConfirmCore(IDialogService& dialogs) : m_dialogs(dialogs) {}
    // The message for the file.
    static QString messageFor(const std::string& fileName);
    // The answer word for a pressed button and the check box; nothing when Cancel was not
    // confirmed and the question stays open.
    std::optional<uint64_t> answer(Button button, bool toFollowing);
    // A close by the window manager.
    static uint64_t closedAnswer(bool toFollowing);

private:
    IDialogService& m_dialogs;
};

class ImageDeleteORWConfirmWindowController : public DialogController {
public:
    ImageDeleteORWConfirmWindowController(IDialogService& dialogs, const std::string& fileName);
    // Runs the question modally at the origin (top left, screen coordinates) and returns the word.
    uint64_t runModal(std::optional<QPoint> origin);

    QPushButton* btnDelete() const { return m_btnDelete; }
    QPushButton* btnSkip() const { return m_btnSkip; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QCheckBox* chkContinue() const { return m_chkContinue; }
    QLabel* textMessage() const { return m_textMessage; }
    // The answer given so far; nothing while the question waits.
    std::optional<uint64_t> answer() const { return m_answer; }
    // The action of the three buttons.
    void closeWindow(ImageDeleteORWConfirmCore::Button button);

protected:
    std::unique_ptr<DialogWindow> loadWindow() override;

private:
    ImageDeleteORWConfirmCore m_core;
    QString m_messageText;
    std::optional<uint64_t> m_answer;
    QLabel* m_textMessage = nullptr;
    QCheckBox* m_chkContinue = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnSkip = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
