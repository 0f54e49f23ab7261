// The main window over files whose settings cannot be written: each failed write is told once, as
// a write error, and the shot stays shown, intact and selectable, with no mark of a profile it lacks.
#include <gtest/gtest.h>

#include <set>

#include "PhotographerWindowTest.h"

#include "ImageController.h"
#include "ImageUtility.h"
#include "PLRImageInfo.h"
#include "Unwritable.h"
#include "Views/PreviewPain/PreviewModes.h"
#include "Views/ThumbnailPain/ThumbnailImageView.h"

namespace mainwindowunwritable_test {

namespace {

namespace fs = std::filesystem;

using apptest::PhotographerWindowTest;

class UnwritableWindowTest : public PhotographerWindowTest {
protected:
    fs::path ProfileOf(int number) { return (images.path / Name(number)).replace_extension(".VQ2"); }
    // The library writes a profile beside its shot: a folder standing there refuses the write, to
    // root too.
    void BlockProfile(int number) { ASSERT_TRUE(fs::create_directory(ProfileOf(number))); }
    // The refusal names the profile and says why: by default, that something that is no file lies
    // in its place.
    std::string WriteAlert(int number,
                           const char* reason = "ERROR_ALERT_MESSAGE_ERROR_WRITE_NOT_A_FILE_MSG") {
        return Localizer::text(reason).toStdString() + " " + ProfileOf(number).string();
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

// A refused edit stays with its shot: told once, written when the shot is left once its place is
// free again. Left while the place stays blocked, it goes: the next shot keeps its own profile and
// the table shows that shot's settings.
TEST_F(UnwritableWindowTest, ARefusedEditIsWrittenWhenItsShotIsLeftOnceThePlaceIsFree) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const fs::path firstProfile = images.path / "P1010001.VQ2";
    const fs::path secondProfile = images.path / "P1010002.VQ2";
    const QString incandescent = Localizer::text("RawSetting_WhiteBalance_INCANDESCENT");
    auto shownBalance = [&] { return apptest::SettingValue(*window, RawSettingKindWhiteBalance); };
    ASSERT_NO_FATAL_FAILURE(BlockProfile(1));
    const size_t first = dialogs.shown.size();
    ChooseValue(RawSettingKindWhiteBalance, incandescent);
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(first).empty(); }));
    // The table's reload after the change is the edit's last step.
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_EQ(AlertsSince(first), std::vector<std::string>{WriteAlert(1)});
    EXPECT_EQ(shownBalance(), incandescent);
    Owner().indicators().closeAttentionDialog();

    // The place is free again: leaving the shot writes the edit, with no second alert.
    fs::remove(firstProfile);
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    EXPECT_EQ(AlertsSince(first), std::vector<std::string>{WriteAlert(1)});
    EXPECT_TRUE(fs::is_regular_file(firstProfile)) << "the edit was not written";
    EXPECT_EQ(RecordOf(files[0]).attachedProfile, 1);
    EXPECT_FALSE(fs::exists(secondProfile));
    // The table follows the second shot a moment after its development.
    ASSERT_TRUE(PanelSettled(files[1]));
    const QString secondBalance = shownBalance();
    EXPECT_NE(secondBalance, incandescent);

    // An edit of the second shot, refused and left with its place still blocked.
    const std::string written = rcnvtest::ReadText(firstProfile);
    ASSERT_NO_FATAL_FAILURE(BlockProfile(2));
    const size_t second = dialogs.shown.size();
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_SHADE"));
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(second).empty() && Settled(); }));
    EXPECT_EQ(AlertsSince(second), std::vector<std::string>{WriteAlert(2)});
    Owner().indicators().closeAttentionDialog();
    ASSERT_NO_FATAL_FAILURE(Select(files[0]));
    EXPECT_EQ(AlertsSince(second), std::vector<std::string>{WriteAlert(2)});
    EXPECT_EQ(rcnvtest::ReadText(firstProfile), written) << "the refused edit reached the other shot";
    ASSERT_TRUE(WaitUntil([&] { return shownBalance() == incandescent; })) << shownBalance().toStdString();
    // Back on the second shot: it shows what it holds, the refused edit is gone.
    ASSERT_NO_FATAL_FAILURE(Select(files[1]));
    ASSERT_TRUE(WaitUntil([&] { return shownBalance() == secondBalance; })) << shownBalance().toStdString();
    EXPECT_EQ(AlertsSince(second), std::vector<std::string>{WriteAlert(2)});
    EXPECT_TRUE(fs::is_directory(secondProfile));
    ExpectRecordIntact(files[1]);
}

// Two shots side by side: a refused edit of the left one goes when the right pane takes another
// shot. The user is told once that the edit was not stored, and the left pane shows the shot as its
// file holds it, not the development of the edit that went; nothing is written for either shot.
TEST_F(UnwritableWindowTest, ARefusedEditDroppedForAnotherPaneIsToldAndItsPaneShowsTheFile) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    Click(ToolbarControl(&ToolbarControls::splitRightAndLeftBtn));
    ASSERT_TRUE(
        WaitUntil([&] { return Container().splitMode() == kPreviewSplitTwoHorizontal && Settled(); }));
    ASSERT_TRUE(Shows(files[0], 0));
    const auto slotBytes = [&](int32_t slot) {
        HeldRef<PLRImageInfo> image(controller.GetImageController()->GetSlotImage(slot));
        return image ? std::string(reinterpret_cast<const char*>(image->GetImageBuffer()),
                                   static_cast<size_t>(image->GetImageBufferSize()))
                     : std::string();
    };
    const std::string ownPicture = [&] {
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(files[0]));
        HeldRef<PLRImageInfo> image(new PLRImageInfo);
        if (!info ||
            !::LoadImage(info->getFilePath().c_str(), image.get(), info->m_readLimit, info.get(), true))
            return std::string();
        return std::string(reinterpret_cast<const char*>(image->GetImageBuffer()),
                           static_cast<size_t>(image->GetImageBufferSize()));
    }();
    ASSERT_FALSE(ownPicture.empty());
    ASSERT_NO_FATAL_FAILURE(BlockProfile(1));
    const size_t first = dialogs.shown.size();
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(first).empty(); }));
    ASSERT_TRUE(PanelSettled(files[0]));
    ASSERT_EQ(AlertsSince(first), std::vector<std::string>{WriteAlert(1)});
    Owner().indicators().closeAttentionDialog();
    ASSERT_NE(slotBytes(0), ownPicture) << "the left pane does not show the development of the edit";

    PreviewPaneWidget* right = window->previewPainWidget()->paneWidget(1);
    ASSERT_NE(right, nullptr);
    // The click lands on what the pane shows at its centre, as a pointer's would.
    const QPoint centre = right->rect().center();
    QWidget* under = right->childAt(centre) != nullptr ? right->childAt(centre) : right;
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(right, centre));
    ASSERT_TRUE(WaitUntil([&] { return Container().activePreviewIndex() == 1 && Settled(); }));
    ThumbnailItemContentView* cell = Cell(files[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center() - QPoint(0, 10));
    ASSERT_TRUE(WaitUntil([&] { return Shows(files[1], 1) && Settled(); }))
        << "the right pane did not take the shot";
    ASSERT_TRUE(PanelSettled(files[1]));
    const std::string notStored =
        Localizer::text("ERROR_ALERT_MESSAGE_ERROR_CHANGE_NOT_STORED_MSG").toStdString() + " " +
        (images.path / Name(1)).string();
    EXPECT_TRUE(WaitUntil([&] { return AlertsSince(first).size() > 1 && Settled(); }))
        << "the drop was not told";
    EXPECT_EQ(AlertsSince(first), (std::vector<std::string>{WriteAlert(1), notStored}));
    EXPECT_TRUE(WaitUntil([&] { return slotBytes(0) == ownPicture && Settled(); }))
        << "the left pane still shows the edit that went";
    EXPECT_TRUE(Shows(files[0], 0));
    EXPECT_TRUE(fs::is_directory(images.path / "P1010001.VQ2"));
    EXPECT_FALSE(fs::exists(images.path / "P1010002.VQ2"));
    ExpectRecordIntact(files[0]);
}

// A setting changed on a shot in a folder that refuses writes: the alert names the shot's profile
// and says that there is no permission to write it; nothing is left in the folder.
TEST_F(UnwritableWindowTest, AnEditInAFolderThatRefusesWritesNamesTheProfileAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenFolder(2, 1));
    const std::set<fs::path> before = Listing();
    testsupport::Unwritable shut(images.path);
    ASSERT_FALSE(shut.Writable());
    const size_t first = dialogs.shown.size();
    ChooseValue(RawSettingKindWhiteBalance, Localizer::text("RawSetting_WhiteBalance_INCANDESCENT"));
    ASSERT_TRUE(WaitUntil([&] { return !AlertsSince(first).empty(); }));
    ASSERT_TRUE(PanelSettled(files[0]));
    EXPECT_EQ(AlertsSince(first),
              std::vector<std::string>{WriteAlert(1, "ERROR_ALERT_MESSAGE_ERROR_WRITE_NO_PERMISSION_MSG")});
    EXPECT_TRUE(Developed(files[0]));
    EXPECT_EQ(Listing(), before);
}

} // namespace

} // namespace mainwindowunwritable_test
