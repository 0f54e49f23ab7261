// The settings panel's redisplay in the real window over the real core and the simulated camera:
// each flag attaches the settings to the shown RAW file or develops it again, a file developed on
// request gets its button instead, and leaving crop mode on a JPEG keeps the RAW-only controls off.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowControllerTest.h"
#include "WindowTestSupport.h"

#include <QPushButton>
#include <QElapsedTimer>

#include <functional>

#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/MainWindowPreview.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "JpegFixture.h"
#include "MainControllerRef.h"
#include "PLRFileInfo.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "Views/RawSettingPain/RawProfileViewWidget.h"
#include "Views/RawSettingPain/RawSettingPainView.h"

namespace mainwindowredisplay_test {

namespace {

using maincontrollertest::ControllerTest;

// The simulated camera counts its calls under this name. The count only grows, so the tests note
// it beforehand and compare the difference, which leaves out a development caused by selecting the
// file.
constexpr char kDevelop[] = "CAMKIT_ConvertRAWImage";

// Open() has to come before the other helpers, since Select(), Settled() and Redisplay() go
// through the window or the pointers it fills in.
class RedisplayTest : public apptest::WindowControllerTest {
protected:
    void TearDown() override {
        // A test that fails before Open() gets here with no window, and Settled() would then
        // dereference null.
        if (window) {
            // Running work has to finish while the window still exists; the result is ignored
            // because teardown goes on either way.
            Settled();
            window.reset();
        }
        ControllerTest::TearDown();
    }

    void Open() { ShowIdleWindow(window, delegate, dispatcher, dialogs, commands, pane); }
    void Select(const std::string& fileID) { apptest::SelectFile(window->controller(), *commands, fileID); }
    static bool WaitUntil(const std::function<bool()>& done, int msecs = 20000) {
        return apptest::PumpUntil(done, msecs);
    }
    // No sequence runs, the executor is idle and the main thread has shown what it posted.
    bool Settled() { return apptest::SettleWindow(window->controller(), *commands, dispatcher); }
    // The panel's report, as it reaches the main thread; its work then runs.
    void Redisplay(bool attach, bool preview) {
        // The arguments are passed straight through as the panel's two flags. One round of events
        // does not wait for a development, so callers still need Settled() before they count
        // anything.
        window->delegateRawSettingPainRedisplay(nullptr, attach, preview);
        QCoreApplication::processEvents();
    }
    bool Attached(const std::string& fileID) {
        // A file without info reads as not attached, so a false result alone does not prove that
        // the file is known.
        HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(fileID));
        return info && info->m_attachedProfile == 1;
    }

    QtDispatcher dispatcher{2};
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
    // Declared after the dispatcher, dialogs and delegate, so it would be destroyed before them
    // even without the reset in TearDown().
    std::unique_ptr<MainWindow> window;
    // Both pointers are unowned and stay null until Open().
    MainWindowPreviewCommands* commands = nullptr;
    PreviewView* pane = nullptr;
};

TEST_F(RedisplayTest, EachFlagAttachesOrDevelopsTheShownRawFile) {
    Connect();
    const std::string raw = AddRaw("P1000001.ORW");
    Open();
    Select(raw);
    ASSERT_TRUE(WaitUntil([&] { return pane->currentfileID() == raw && pane->isShowEnableImage(); }));
    ASSERT_TRUE(Settled());

    struct Row {
        bool attach;
        bool preview;
        int developments;
        bool attaches;
    };
    // The two flags act independently: attach alone decides whether the settings are attached,
    // preview alone whether there is a development. So {true, false} expects 0 developments and an
    // attached profile.
    const Row rows[] = {
        {true, true, 1, true}, {true, false, 0, true}, {false, true, 1, false}, {false, false, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "attach " << row.attach << " preview " << row.preview);
        // Each row must start unattached. Otherwise the profile left by {true, false} would still
        // be there for {false, true}, which expects none.
        ASSERT_EQ(controller.DeleteAttachedProfile(raw), 0);
        ASSERT_FALSE(Attached(raw));
        const long developed = camera->CallCount(kDevelop);
        const int menus = delegate.menuUpdates.load();
        Redisplay(row.attach, row.preview);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(camera->CallCount(kDevelop) - developed, row.developments);
        EXPECT_EQ(Attached(raw), row.attaches);
        // Only rows without a development demand a menu update; the others make no claim about it.
        if (!row.preview) {
            EXPECT_GT(delegate.menuUpdates.load(), menus);
        }
    }

    // A picker's live tick: the menus follow, then one development.
    const long developed = camera->CallCount(kDevelop);
    // Nothing settles between the two reports, so the total covers both: 0 from the first plus 1
    // from the second.
    Redisplay(false, false);
    Redisplay(false, true);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop) - developed, 1);
}

TEST_F(RedisplayTest, AFileDevelopedOnRequestGetsItsButtonInsteadOfADevelopment) {
    Connect();
    rawgen::OrwRecipe recipe = Convertible();
    recipe.hdr = 0x80;
    const std::string hdr = AddRaw("P1000002.ORW", recipe);
    Open();
    Select(hdr);
    // Waits for the file ID only, not for an enabled image as the other tests do.
    ASSERT_TRUE(WaitUntil([&] { return pane->currentfileID() == hdr; }));
    ASSERT_TRUE(Settled());
    // The button is already visible before the report, so the last check shows that it stays,
    // while the unchanged count shows that nothing was developed.
    ASSERT_FALSE(pane->overlays().updatePreviewButtonHidden);
    const long developed = camera->CallCount(kDevelop);
    // The same flags cost an ordinary RAW file one development in the first row of the test above.
    Redisplay(true, true);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(camera->CallCount(kDevelop), developed);
    EXPECT_FALSE(pane->overlays().updatePreviewButtonHidden);
}

TEST_F(RedisplayTest, LeavingCropModeOnAJpegKeepsTheRawControlsOff) {
    const testsupport::Bytes bytes = testsupport::EncodeJpeg({.width = 320, .height = 240});
    // Building the string from iterators keeps zero bytes inside the JPEG.
    rcnvtest::WriteText(images.path / "P1000003.JPG", std::string(bytes.begin(), bytes.end()));
    const std::string jpeg = Register("P1000003.JPG");
    Open();
    Select(jpeg);
    ASSERT_TRUE(WaitUntil([&] { return pane->currentfileID() == jpeg && pane->isShowEnableImage(); }));
    ASSERT_TRUE(Settled());
    MainWindowCrop& crop = window->controller().crop();
    // The same call enters and leaves crop mode. The status check in between proves that the mode
    // was really entered, so the second call is a true exit.
    crop.didChangePreviewPainCropMode();
    ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
    crop.didChangePreviewPainCropMode();
    ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    // Lets work posted on leaving crop mode run first, so the buttons are read in their final
    // state.
    QCoreApplication::processEvents();
    RawSettingPainView* panel = window->rawSettingPainView();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->convertImageButton()->isEnabled());
    EXPECT_FALSE(panel->saveCustomProfileBtn()->isEnabled());
    EXPECT_FALSE(panel->profileWidget()->reflectPhotographingConditionsBtn()->isEnabled());
    EXPECT_FALSE(panel->profileWidget()->customSettingsCopyBtn()->isEnabled());
}

} // namespace

} // namespace mainwindowredisplay_test
