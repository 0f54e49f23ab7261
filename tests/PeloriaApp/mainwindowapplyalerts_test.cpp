// The alerts of an apply job in the real main window over the real core, the simulated camera and
// the application's own dialogs: closed by their title bars, they bring what their OK brings.
#include "PhotographerWindowTest.h"

#include <QTableWidget>

#include <set>

#include "Controller/CustomTableView.h"
#include "Dialogs/QtDialogService.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"

namespace mainwindowapplyalerts_test {

namespace {

namespace fs = std::filesystem;

class ApplyAlertsWindowTest : public apptest::PhotographerWindowTest {
protected:
    IDialogService& WindowDialogs() override { return real; }
    void WindowMade() override {
        real.setDispatcher(&dispatcher);
        // The attention dialog's OK reaches the window, as the application wires it.
        real.setAttentionClosedHandler(
            [this](int32_t status) { window->delegateAlertWindowControllerClose(status); });
    }

    // A user profile of the camera's settings with OpticAcuity on, which a shot without it gets
    // replaced, shown in the open user list.
    void AddSharpeningProfile() {
        ASSERT_NO_FATAL_FAILURE(AddUserProfile("Sharp", [](std::string& text) {
            const std::string off = "<OpticAcuityOpt>OFF</OpticAcuityOpt>";
            if (const size_t at = text.find(off); at != std::string::npos)
                text.replace(at, off.size(), "<OpticAcuityOpt>ON</OpticAcuityOpt>");
        }));
    }
    static bool Says(QWidget* dialog, const QString& text) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    static bool IsList(QWidget* dialog) {
        const auto* list = dialog->findChild<QTableWidget*>();
        return list != nullptr && list->isVisible();
    }

    QtDialogService real;
};

// An apply job that replaced a file's settings and could not write another's profile shows its
// warnings; closed by the title bar, they bring the write alert held behind them, and that alert
// closed by its title bar leaves the same failure of the next apply to be told.
TEST_F(ApplyAlertsWindowTest, TheTitleBarsCloseBringsTheHeldWriteAlertAndTheNextFailure) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(3, 1));
    ASSERT_NO_FATAL_FAILURE(AddSharpeningProfile());
    ASSERT_TRUE(fs::create_directory(images.path / "P1010003.VQ2"));
    const auto click = [&](int number, Qt::KeyboardModifiers modifiers) {
        ThumbnailItemContentView* cell = Cell(files[static_cast<size_t>(number - 1)]);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, modifiers, cell->rect().center() - QPoint(0, 10));
    };
    // The alert names the profile and says that no file lies in its place.
    const QString writeTitle = Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG");
    const QString locked = QString::fromStdString((images.path / "P1010003.VQ2").string());
    // The second and the third file, by a click and a shift-click.
    std::set<std::string> chosen;
    for (const int number : {2, 3}) {
        ASSERT_NO_FATAL_FAILURE(click(number, chosen.empty() ? Qt::NoModifier : Qt::ShiftModifier));
        chosen.insert(files[static_cast<size_t>(number - 1)]);
        ASSERT_TRUE(WaitUntil([&] {
            const std::vector<std::string> list = Strip().getSelectedFileIDList();
            return std::set<std::string>(list.begin(), list.end()) == chosen && Settled();
        }));
    }
    for (const char* round : {"first apply", "second apply"}) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(ClickUserProfile("Sharp"));
        QWidget* shown = apptest::ActiveAttentionDialog();
        ASSERT_NE(shown, nullptr) << "the job told nothing";
        ASSERT_TRUE(IsList(shown)) << "no warnings";
        ASSERT_TRUE(apptest::CloseByTitleBar(shown));
        const QWidget* list = shown;
        shown = apptest::ActiveAttentionDialog(list);
        ASSERT_NE(shown, nullptr) << "the write alert held behind the warnings did not come";
        EXPECT_TRUE(Says(shown, writeTitle));
        EXPECT_TRUE(Says(shown, locked));
        const QPointer<QWidget> alert(shown);
        ASSERT_TRUE(apptest::CloseByTitleBar(shown));
        ASSERT_TRUE(WaitUntil([&] { return (alert.isNull() || !alert->isVisible()) && Settled(); }));
    }
}

// A camera slot that a file takes only in part: the slot holds OpticAcuity on, which the shot
// without it gets replaced. The job's warning, shown in its window, names the file and says that
// some settings could not be applied; no text of it speaks of pasting, which the job did not do.
TEST_F(ApplyAlertsWindowTest, ASlotTakenInPartWarnsWithoutSpeakingOfPasting) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 2));
    ASSERT_NO_FATAL_FAILURE(AddSharpeningProfile());
    constexpr int64_t kSlot = 4;
    bool adjusted = false;
    ASSERT_EQ(controller.SetCustomSettingsByRegisteredProfile(ProfileLogic().saveProfilePath(), "Sharp",
                                                              kSlot, "Sharp", adjusted),
              0);
    ASSERT_EQ(controller.EnumCustomSettings(), 0);
    ASSERT_EQ(static_cast<int64_t>(controller.GetCustomSettings()[kSlot - 1].lOAQMode), 1)
        << "OpticAcuity off";
    ProfileLogic().reloadData();
    ASSERT_TRUE(PanelSettled(files[1]));
    CustomTableView& slotList = *Profiles().cameraProfileView();
    if (!Profiles().disclosureCameraProfile()->isChecked())
        Click(Profiles().disclosureCameraProfile());
    ASSERT_TRUE(WaitUntil([&] {
        return slotList.isVisible() && slotList.isEnabled() && slotList.model()->rowCount() >= kSlot &&
               Settled();
    }));
    const int row = static_cast<int>(kSlot - 1);
    slotList.scrollTo(slotList.model()->index(row, 1));
    ASSERT_TRUE(slotList.viewport()->rect().contains(RowCenter(slotList, row)))
        << "the slots' list is " << slotList.viewport()->height() << " high";
    QTest::mouseClick(slotList.viewport(), Qt::LeftButton, {}, RowCenter(slotList, row));
    QWidget* shown = apptest::ActiveAttentionDialog();
    ASSERT_NE(shown, nullptr) << "the job told nothing";
    ASSERT_TRUE(IsList(shown)) << "no warnings";
    const auto* list = shown->findChild<QTableWidget*>();
    ASSERT_NE(list, nullptr);
    // The list is filled from the main queue.
    ASSERT_TRUE(WaitUntil([&] { return list->rowCount() == 1; })) << list->rowCount() << " rows";
    EXPECT_TRUE(Says(shown, Localizer::text("WARN_ALERT_TITLE_PROFILE_PASTE_MSG")));
    EXPECT_EQ(list->item(0, 0) != nullptr ? list->item(0, 0)->text() : QString(),
              QString::fromStdString(Name(2)));
    for (QLabel* label : shown->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            EXPECT_FALSE(label->text().contains("past", Qt::CaseInsensitive)) << label->text().toStdString();
        }
    }
    const QPointer<QWidget> warning(shown);
    ASSERT_TRUE(apptest::CloseByTitleBar(shown));
    ASSERT_TRUE(WaitUntil([&] { return (warning.isNull() || !warning->isVisible()) && Settled(); }));
}

} // namespace

} // namespace mainwindowapplyalerts_test
