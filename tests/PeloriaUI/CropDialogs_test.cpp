// The crop dialogs under the offscreen platform: Save and Save As of the confirmation with its
// overwrite question and save panel, the keys, the small-crop warning's answers and placement
// through the dialog service, and the crop tooltips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>

#include "DialogTestSupport.h"
#include "Dialogs/CropDialogs.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/QtDialogService.h"
#include "RCNVTestSupport.h"

namespace CropDialogs_test {

namespace {

using dialogtest::App;

// A window is placed before it is shown, and its frame margins appear only then.
constexpr double kFrameMargins = 4;

// Replaces the dialog's three ways out, saving, the overwrite question and the save panel, with
// handlers that record their arguments. No other window opens, so onSave and onSaveAs can be
// called directly.
class CropConfirmDialogTest : public ::testing::Test {
protected:
    // A real folder, because the number proposed by Save As depends on the files found in it.
    rcnvtest::TempDir folder;
    CropConfirmWindowController dialog;
    std::vector<std::string> saved;
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::string>> panels;
    // Read by the handler at the time of each call, so a test can change its mind between two
    // saves. The default refuses to overwrite.
    int32_t overwriteAnswer = DialogResultCancel;
    // Empty stands for a save panel that was cancelled, after which nothing is saved.
    std::optional<std::string> panelAnswer;

    void SetUp() override {
        App();
        dialog.window();
        dialog.setSourcePath((folder.path / "photo.jpg").string());
        dialog.setSaveHandler([this](const std::string& path) { saved.push_back(path); });
        dialog.setOverwriteQuestion([this](const std::string& name) {
            asked.push_back(name);
            return overwriteAnswer;
        });
        dialog.setSavePanel([this](const std::string& where, const std::string& name) {
            panels.emplace_back(where, name);
            return panelAnswer;
        });
    }
};

// The question gets the bare file name for display, while the save handler gets the full path.
// After a refusal the Save button must still be enabled for another try.
TEST_F(CropConfirmDialogTest, SaveAsksBeforeReplacingTheSource) {
    dialog.onSave();
    EXPECT_EQ(asked, std::vector<std::string>{"photo.jpg"});
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(dialog.btnSave()->isEnabled());

    overwriteAnswer = DialogResultOK;
    dialog.onSave();
    EXPECT_EQ(saved, std::vector<std::string>{(folder.path / "photo.jpg").string()});

    // No source path: nothing is asked or saved.
    saved.clear();
    asked.clear();
    // An empty path stops both actions before their question or panel, although the overwrite
    // answer is now OK.
    dialog.setSourcePath("");
    dialog.onSave();
    dialog.onSaveAs();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(panels.empty());
    EXPECT_TRUE(saved.empty());
}

// The panel is offered the source's folder and a free name, but what gets saved is the path the
// panel returns.
TEST_F(CropConfirmDialogTest, SaveAsProposesTheFirstFreeNumberInTheSourceFolder) {
    dialog.onSaveAs();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0], (std::pair<std::string, std::string>{folder.path.string(), "photo(1).jpg"}));
    EXPECT_TRUE(saved.empty());

    // The temporary stream closes at the end of the statement, so the file exists before the next
    // call. It has another extension and still takes number 1, so the proposal moves on to
    // photo(2).jpg.
    std::ofstream(folder.path / "photo(1).ORW") << "x";
    panelAnswer = (folder.path / "chosen.jpg").string();
    dialog.onSaveAs();
    EXPECT_EQ(panels[1].second, "photo(2).jpg");
    EXPECT_EQ(saved, std::vector<std::string>{*panelAnswer});
}

TEST_F(CropConfirmDialogTest, ReturnOnOpeningChoosesSaveAsAndButtonsFollowSetEnabledUI) {
    panelAnswer = "/tmp/out.jpg";
    // Plays a caller that locks the buttons while it writes. The states are checked in here
    // because they are enabled again before runModal returns.
    dialog.setSaveHandler([this](const std::string& path) {
        saved.push_back(path);
        dialog.setEnabledUI(false);
        EXPECT_FALSE(dialog.btnSave()->isEnabled());
        EXPECT_FALSE(dialog.btnSaveAs()->isEnabled());
        EXPECT_FALSE(dialog.btnCancel()->isEnabled());
        dialog.setEnabledUI(true);
        // Closing the window from the handler is what ends runModal.
        dialog.window()->close();
    });
    // Queued beforehand, since runModal blocks; the key is typed once the dialog's event loop is
    // running. The path in saved comes from the panel answer, which shows that Return chose Save
    // As and not Save.
    QTimer::singleShot(0, [this] { dialogtest::TypeKey(dialog.window(), Qt::Key_Return); });
    // Ends the run if the key has no effect, so the test fails instead of hanging.
    QTimer::singleShot(5000, dialog.window(), [this] { dialog.window()->close(); });
    dialog.runModal();
    EXPECT_EQ(saved, std::vector<std::string>{"/tmp/out.jpg"});
    EXPECT_TRUE(dialog.btnCancel()->isEnabled());

    // Escape cancels.
    QTimer::singleShot(0, [this] { dialogtest::TypeKey(dialog.window(), Qt::Key_Escape); });
    QTimer::singleShot(5000, dialog.window(), [this] { dialog.window()->close(); });
    dialog.runModal();
    EXPECT_FALSE(dialog.window()->isVisible());
    // Still the one path from the first run, so Escape saved nothing.
    EXPECT_EQ(saved.size(), 1u);
}

// No overwrite handler is set here, so onSave opens the dialog's real question window.
TEST(CropConfirmDialog, OverwriteQuestionOpensOffsetFromTheConfirmation) {
    App();
    rcnvtest::TempDir folder;
    CropConfirmWindowController dialog;
    dialog.setSourcePath((folder.path / "photo.jpg").string());
    std::vector<std::string> saved;
    dialog.setSaveHandler([&](const std::string& path) { saved.push_back(path); });
    dialog.window()->show();
    MoveWindowToOrigin(dialog.window(), {300, 500});
    // Read back after the move, so the offset is measured from where the window really stands and
    // not from the requested point.
    const ScreenRect own = WindowFrameYUp(dialog.window());
    std::optional<ScreenRect> question;
    QString fileName;
    // The question blocks inside onSave, so its frame and label are read from a timer that fires
    // in the question's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        question = WindowFrameYUp(modal);
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->text() == "photo.jpg")
                fileName = label->text();
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (DialogWindow::buttonTag(button) == DialogResultOK)
                button->click();
    });
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    dialog.onSave();
    // A failed assertion inside the timer leaves only the lambda. This check stops the test itself
    // when no question was seen.
    ASSERT_TRUE(question.has_value());
    // Placed before it is shown: its frame margins appear only then.
    EXPECT_NEAR(question->x, own.x + 50, kFrameMargins);
    // The y axis points upwards, so 25 less places the question lower on the screen, while 50 more
    // in x moves it right.
    EXPECT_NEAR(question->y, own.y - 25, kFrameMargins);
    EXPECT_EQ(fileName, "photo.jpg");
    EXPECT_EQ(saved, std::vector<std::string>{(folder.path / "photo.jpg").string()});
    dialog.close();
}

// Geometry travels as text with y pointing upwards. The preview spans 400 to 1200 across and 200
// to 800 up, so its centre is (800, 500); the visible frame runs from 40 to 1055 in height. The
// confirmation test reuses this request with another kind and extra values.
DialogRequest WarningRequest() {
    DialogRequest request;
    request.kind = "CropSizeAlertWindowController";
    request.windowTitleKey = "CROP_CONFIRM_TITLE";
    request.texts = {"P1.JPG", "239 x 500"};
    request.values = {{"previewX", "400"},      {"previewY", "200"},      {"previewWidth", "800"},
                      {"previewHeight", "600"}, {"screenX", "0"},         {"screenY", "0"},
                      {"screenWidth", "1920"},  {"screenHeight", "1080"}, {"visibleX", "0"},
                      {"visibleY", "40"},       {"visibleWidth", "1920"}, {"visibleHeight", "1015"}};
    return request;
}

// The result equals the tag of the clicked button, and closing the window without one gives 0.
TEST(CropSizeWarning, AnswersByButtonAndOpensCentredOverThePreview) {
    App();
    struct Case {
        const char* name;
        int tag; // 0: the window is closed without a button
        int32_t result;
    };
    for (const Case& c : {Case{"OK", DialogResultOK, DialogResultOK},
                          Case{"Cancel", DialogResultCancel, DialogResultCancel}, Case{"close", 0, 0}}) {
        QtDialogService service;
        std::optional<ScreenRect> frame;
        QStringList texts;
        // Set before runDialog, which blocks until the warning is answered. The frame and texts
        // have to be read before the window is closed.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            frame = WindowFrameYUp(modal);
            for (QLabel* label : modal->findChildren<QLabel*>())
                texts << label->text();
            if (c.tag == 0) {
                modal->close();
                return;
            }
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (DialogWindow::buttonTag(button) == c.tag)
                    button->click();
        });
        QTimer::singleShot(5000, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        EXPECT_EQ(service.runDialog(WarningRequest()).result, c.result) << c.name;
        ASSERT_TRUE(frame.has_value());
        // The window's centre is compared and not its origin, so the check does not depend on the
        // window's size: 400 + 800 / 2 = 800 across and 200 + 600 / 2 = 500 up.
        EXPECT_NEAR(frame->x + frame->width / 2, 800, kFrameMargins) << c.name;
        EXPECT_NEAR(frame->y + frame->height / 2, 500, kFrameMargins) << c.name;
        EXPECT_TRUE(texts.contains("P1.JPG"));
        EXPECT_TRUE(texts.contains("239 x 500"));
    }
}

TEST(CropTooltips, FollowThePointerAndClose) {
    App();
    QtDialogService service;
    DialogRequest request;
    request.kind = "CropAreaInfo";
    request.texts = {"300 px", "200 px", "0.0\u00B0"};
    // The tooltip hangs right of and below the pointer by the offset: left edge 500 + 12 = 512,
    // top edge 600 - 12 = 588.
    request.values = {{"mouseX", "500"},        {"mouseY", "600"},        {"offset", "12"},
                      {"screenX", "0"},         {"screenY", "0"},         {"screenWidth", "1920"},
                      {"screenHeight", "1080"}, {"visibleX", "0"},        {"visibleY", "40"},
                      {"visibleWidth", "1920"}, {"visibleHeight", "1015"}};
    // Returns while the tooltip stays on the screen, so no timer is needed to inspect it.
    service.showDialog(request);
    QWidget* tooltip = nullptr;
    // Only a visible window counts, because a hidden one with the same name could still be in the
    // list.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "CropAreaInfo" && widget->isVisible())
            tooltip = widget;
    ASSERT_NE(tooltip, nullptr);
    const ScreenRect frame = WindowFrameYUp(tooltip);
    EXPECT_EQ(frame.x, 512);
    EXPECT_EQ(frame.top(), 588);
    // Mouse events pass through the tooltip, so it does not get in the way of the pointer it
    // follows.
    EXPECT_TRUE(tooltip->testAttribute(Qt::WA_TransparentForMouseEvents));
    QStringList texts;
    for (QLabel* label : tooltip->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("300 px"));

    // Near the bottom it moves up onto the visible frame.
    request.values["mouseY"] = "45";
    // Showing the same kind again moves the existing window, so the pointer found above is still
    // the one to check.
    service.showDialog(request);
    EXPECT_EQ(WindowFrameYUp(tooltip).y, 40);

    service.closeDialog("CropAreaInfo");
    EXPECT_FALSE(tooltip->isVisible());
}

} // namespace

namespace {

// Returns the first button with the tag, or null. The callers click the result unchecked, so they
// rely on the button being there.
QPushButton* ButtonTagged(QWidget* window, int tag) {
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (DialogWindow::buttonTag(button) == tag)
            return button;
    return nullptr;
}

// The confirmation as the service runs it: Save asks, then reports the source path with the file
// ID; the caller disables the buttons while it writes and closes the dialog, which ends the run.
TEST(CropConfirmService, SaveReportsTheSourceAndTheCallerClosesTheDialog) {
    App();
    QtDialogService service;
    DialogRequest request = WarningRequest();
    request.kind = "CropConfirmWindowController";
    request.messageKey = "CROP_CONFIRM_MSG";
    request.buttonKeys = {"BUTTON_SAVE", "BUTTON_SAVE_AS", "BUTTON_CANCEL"};
    request.values["fileID"] = "42";
    request.values["sourcePath"] = "/pics/P42.jpg";
    std::vector<std::map<std::string, std::string>> actions;
    bool disabledWhileWriting = false;
    QWidget* confirmation = nullptr;
    // Two modal windows open in turn. The outer timer fires in the confirmation's loop and must
    // queue the inner one before it clicks, because the click blocks in the overwrite question;
    // the inner timer then fires in that question's loop.
    QTimer::singleShot(0, [&] {
        confirmation = QApplication::activeModalWidget();
        ASSERT_NE(confirmation, nullptr);
        // The overwrite question opens next: its OK agrees.
        QTimer::singleShot(0, [&] {
            QWidget* question = QApplication::activeModalWidget();
            // Makes sure the question has really opened; otherwise the OK click would go to the
            // confirmation.
            ASSERT_NE(question, confirmation);
            ButtonTagged(question, DialogResultOK)->click();
        });
        // Tag 3 is the Save button here: its click brings up the question and then reports the
        // unchanged source path.
        ButtonTagged(confirmation, 3)->click();
    });
    // Closes modal windows until none is left, since both the question and the confirmation may be
    // open when the test hangs.
    QTimer::singleShot(5000, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Runs while the confirmation is still open. The button state is sampled between disabling and
    // enabling, and closeDialog then lets runActionDialog return.
    service.runActionDialog(request, [&](const std::map<std::string, std::string>& values) {
        actions.push_back(values);
        service.setDialogEnabled("CropConfirmWindowController", false);
        disabledWhileWriting = !ButtonTagged(confirmation, 3)->isEnabled();
        service.setDialogEnabled("CropConfirmWindowController", true);
        service.closeDialog("CropConfirmWindowController");
    });
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].at("fileID"), "42");
    // The path equals the requested source path, so Save passes it on as it is; the dialog leaves
    // the writing to this handler.
    EXPECT_EQ(actions[0].at("savePath"), "/pics/P42.jpg");
    EXPECT_TRUE(disabledWhileWriting);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

} // namespace CropDialogs_test
