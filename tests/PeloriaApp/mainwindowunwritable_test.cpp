// The main window over files whose settings cannot be written: each failed write is told once, as
// a write error, and the shot stays shown, intact and selectable, with no mark of a profile it lacks.
#include <gtest/gtest.h>

#include "PhotographerWindowTest.h"

#include "Views/ThumbnailPain/ThumbnailImageView.h"

namespace mainwindowunwritable_test {

namespace {

namespace fs = std::filesystem;

using apptest::PhotographerWindowTest;

class UnwritableWindowTest : public PhotographerWindowTest {
protected:
    // The library writes a profile beside its shot: a folder standing there refuses the write, to
    // root too.
    void BlockProfile(int number) {
        fs::path profile = images.path / Name(number);
        profile.replace_extension(".VQ2");
        ASSERT_TRUE(fs::create_directory(profile));
    }
    std::vector<std::string> AlertsSince(size_t first) {
        std::vector<std::string> titles;
        for (size_t i = first; i < dialogs.shown.size(); ++i)
            if (dialogs.shown[i].kind == "ErrorAlertWindowController")
                titles.push_back(dialogs.shown[i].titleKey + " " + dialogs.shown[i].messageKey);
        return titles;
    }
    std::string WriteAlert(int number) {
        return Localizer::text("ERROR_ALERT_MESSAGE_ERROR_WRITE_MSG").toStdString() + " " +
               (images.path / Name(number)).string();
    }
    // The record as before the write: no profile, no failure kept.
    void ExpectRecordIntact(const std::string& fileID) {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->m_attachedProfile, 0);
        EXPECT_EQ(info->m_firstError.load(), 0);
    }
    void ExpectCellIntact(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->state().profileIcon.empty());
        EXPECT_FALSE(cell->thumbnailImageView()->isErrorPicture());
    }
    void Select(const std::string& fileID) {
        ThumbnailItemContentView* cell = Cell(fileID);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
        ASSERT_TRUE(WaitUntil([&] { return Developed(fileID) && Settled(); }))
            << "the shot is not shown again";
    }
};

// A setting changed on a shot whose profile cannot be written: one write alert, the developed shot
// stays in the pane, and selected again it shows as before, with no profile mark and no failure.
TEST_F(UnwritableWindowTest, AnEditThatCannotBeWrittenKeepsTheShotShown) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    ASSERT_NO_FATAL_FAILURE(BlockProfile(1));
    const size_t first = dialogs.shown.size();
    const long developments = camera->CallCount("CAMKIT_ConvertRAWImage");
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    // The table's reload after the change is the edit's last step.
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(first).empty(); }));
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_EQ(AlertsSince(first), std::vector<std::string>{WriteAlert(1)});
    EXPECT_GT(camera->CallCount("CAMKIT_ConvertRAWImage"), developments) << "the change was not developed";
    EXPECT_TRUE(Developed(files[0])) << "the pane lost the shot";
    ExpectRecordIntact(files[0]);
    ExpectCellIntact(files[0]);

    Owner().indicators().closeAttentionDialog();
    const size_t later = dialogs.shown.size();
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    ASSERT_NO_FATAL_FAILURE(Select(files[0]));
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_TRUE(Developed(files[0]));
    EXPECT_EQ(AlertsSince(later), std::vector<std::string>{});
    ExpectRecordIntact(files[0]);
    ExpectCellIntact(files[0]);
    // The other shot was left alone: the refused settings went nowhere else.
    ExpectRecordIntact(files[1]);
    EXPECT_FALSE(fs::exists(images.path / "P1010002.VQ2"));
}

} // namespace

} // namespace mainwindowunwritable_test
