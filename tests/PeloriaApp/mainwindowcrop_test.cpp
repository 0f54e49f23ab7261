// Crop mode of the main window controller over the real core and conversion library: a rawgen
// preview JPEG cropped by Save As and by Save, a Save As into a missing folder, and the folder
// observer paused while crop mode lasts.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "ObserveFileTestSupport.h"
#include "WindowTestSupport.h"

#include <QImage>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "Controller/MainWindowController.h"
#include "Controller/MainWindowCrop.h"
#include "Controller/PlaceholderPanes.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "FileController.h"
#include "PLRFileInfo.h"
#include "ThreadObserveFile.h"

namespace mainwindowcrop_test {

namespace {

namespace fs = std::filesystem;
using observetest::Recorder;
using namespace std::chrono_literals;

// The preview pane showing one file at its size, rotated by the angle.
class ShownPreview : public PlaceholderPreviewPain {
public:
    // The tests set these members directly. setRotate writes the same angle that
    // activePreviewAngle reports, so a test can both turn the image beforehand and see what
    // rotation the controller leaves behind.
    std::string fileID;
    double width = 0, height = 0, angle = 0;
    std::string activePreviewFileID() const override { return fileID; }
    double activePreviewAngle() const override { return angle; }
    void setRotate(double value) override { angle = value; }
    double activePreviewImageWidth() const override { return width; }
    double activePreviewImageHeight() const override { return height; }
};

std::string ReadAll(const fs::path& path) {
    // Binary mode keeps the bytes as they are on disk, so two reads compare exactly. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds a window controller over the base fixture's core, with one real JPEG registered and shown
// in the preview pane. Tests drive it through crop(), with dialogs answered from a prepared queue,
// and then look at the files, the processing status and the dialogs recorded.
class MainWindowCropCoreTest : public maincontrollertest::ControllerTest {
protected:
    // Before the panes, which are widgets.
    QApplication& app = apptest::OffscreenApp();
    apptest::RecordingMainWindowDelegate delegate;
    apptest::FakeWindowView view;
    uitest::FakeDialogService dialogs;
    InlineDispatcher dispatcher;
    PlaceholderThumbnailPain thumbnails;
    ShownPreview preview;
    PlaceholderRawSettingPain settings;
    PlaceholderLeftPain left;
    // Held by pointer because it is built only after the base set-up has run and has to go before
    // the base teardown. It works on the delegate, view, panes, dispatcher and dialogs declared
    // above, which must outlive it.
    std::unique_ptr<MainWindowController> window;
    // Handed to the folder observer by address in StartObserver, so it has to stay alive as long
    // as the observer may call back.
    Recorder recorder;
    fs::path source;
    QSize sourceSize;

    void SetUp() override {
        ControllerTest::SetUp();
        window = std::make_unique<MainWindowController>(
            delegate, view, MainWindowPanes{thumbnails, preview, preview, settings, left, left}, dispatcher,
            dialogs);
        // Crop mode is toggled, not set, so every test needs a known status to start from.
        delegate.status.setProcessingStatus(ProcessingStatusIdle);

        source = images.path / "P1.jpg";
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.width = 960;
        recipe.height = 640;
        const rawgen::Bytes jpeg = rawgen::PreviewJpeg(recipe);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when QImage reads it back below.
        std::ofstream(source, std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        sourceSize = QImage(QString::fromStdString(source.string())).size();
        // The least size that holds the frames used below. The rotated one ends at 10.9 + 100.5 =
        // 111.4 across and 20.2 + 99.5 = 119.7 down, within 160 by 240 once the sides are swapped.
        ASSERT_GE(sourceSize.width(), 240);
        ASSERT_GE(sourceSize.height(), 160);
        preview.fileID = Register("P1.jpg");
        preview.width = sourceSize.width();
        preview.height = sourceSize.height();
    }
    void TearDown() override {
        window.reset();
        ControllerTest::TearDown();
    }

    void StartObserver() {
        ThreadObserveFile& observer = *controller.GetThreadObserveFile();
        observer.SetObserveInterval(50);
        observer.SetObserveCallback(Recorder::Callback, &recorder);
        observer.setFolderPath(images.path.string());
        ASSERT_TRUE(observer.StartObserveThread(controller.GetFileController()));
        // Waits for the first search to end, so a file a test adds afterwards can only be found by
        // a later one.
        ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
    }
    bool Registered(const std::string& name) {
        PLRFileInfo* info =
            controller.GetFileController()->GetFileInfo(MakeFileID(images.path.string(), name));
        if (info == nullptr)
            return false;
        // Only the presence of the entry matters here, so the reference obtained by the lookup is
        // given back at once.
        info->Release();
        return true;
    }
    // Polls until the name is registered or the limit has passed. The last look after the loop
    // catches a file registered during the final sleep. Tests also use the false result, to show
    // that nothing was found in that time.
    bool WaitRegistered(const std::string& name, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Registered(name))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return Registered(name);
    }
    // Crop mode on, then Return with the frame; the confirmation answers with the path.
    void ConfirmWith(const CropRect& frame, const std::string& savePath) {
        MainWindowCrop& crop = window->crop();
        // This call toggles, so crop mode must be off when the helper is entered; the status check
        // below catches the opposite case.
        crop.didChangePreviewPainCropMode();
        ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
        // Answers are used up in order. This one is for the confirmation, so the warning's OK has
        // to be pushed in front of it. A 120.4 by 80.6 frame needs both answers.
        dialogs.answers = {{DialogResultNone, {{"fileID", preview.fileID}, {"savePath", savePath}}}};
        // A small frame is confirmed after the warning's OK.
        if (frame.width < 240 || frame.height < 240)
            dialogs.answers.push_front({DialogResultOK, {}});
        crop.delegatePreviewPainConfirmCropArea(frame);
    }
};

TEST_F(MainWindowCropCoreTest, SaveAsOfARotatedFrameWritesANewJpegFoundAfterCropMode) {
    StartObserver();
    const std::string before = ReadAll(source);
    preview.angle = 90;
    const fs::path output = images.path / "P1(1).jpg";
    // In the turned image the width and height swap: the frame fits the shorter side.
    ConfirmWith({10.9, 20.2, 100.5, 99.5}, output.string());
    ASSERT_TRUE(fs::exists(output));
    // The frame's sides are rounded to whole pixels: 100.5 becomes 101 and 99.5 becomes 100.
    EXPECT_EQ(QImage(QString::fromStdString(output.string())).size(), QSize(101, 100));
    EXPECT_EQ(ReadAll(source), before);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    // Leaving crop mode after the save has also put the pane's rotation back to zero.
    EXPECT_EQ(preview.angle, 0.0);
    EXPECT_TRUE(WaitRegistered("P1(1).jpg", 10s));
}

TEST_F(MainWindowCropCoreTest, SaveReplacesTheSource) {
    ConfirmWith({0, 0, 120.4, 80.6}, source.string());
    // Rounded to the nearest pixel: 120.4 goes down to 120 and 80.6 up to 81.
    EXPECT_EQ(QImage(QString::fromStdString(source.string())).size(), QSize(120, 81));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    // Nothing but the source is left in the folder.
    std::vector<std::string> names;
    // Log files are passed over; a temporary file left by the replacement would show up as an
    // extra name.
    for (const auto& entry : fs::directory_iterator(images.path))
        if (entry.path().extension() != ".log")
            names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"P1.jpg"});
}

TEST_F(MainWindowCropCoreTest, SaveAsIntoAMissingFolderKeepsCropModeAndTheSource) {
    const std::string before = ReadAll(source);
    const fs::path output = images.path / "missing" / "P1(1).jpg";
    ConfirmWith({0, 0, 100, 100}, output.string());
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(ReadAll(source), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].titleKey, "ERROR_ALERT_MESSAGE_ERROR_WRITE_FOLDER_GONE_MSG");
    EXPECT_EQ(dialogs.shown[0].texts, std::vector<std::string>{output.string()});
    // A failed save closes the confirmation but not crop mode, so the frame can be confirmed again
    // with another path.
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);
    EXPECT_FALSE(window->isConfirmCropOpen());
    EXPECT_EQ(dialogs.closed, std::vector<std::string>{"CropConfirmWindowController"});
    // Toggles crop mode off again, as the failed save left it on.
    window->crop().didChangePreviewPainCropMode();
}

TEST_F(MainWindowCropCoreTest, FolderObserverWaitsWhileCropModeLasts) {
    StartObserver();
    window->crop().didChangePreviewPainCropMode();
    fs::copy_file(source, images.path / "P2.jpg");
    // Here the timeout is the expected result, so a passing run spends the full 500 ms.
    EXPECT_FALSE(WaitRegistered("P2.jpg", 500ms));
    window->crop().didChangePreviewPainCropMode();
    EXPECT_TRUE(WaitRegistered("P2.jpg", 10s));
}

TEST_F(MainWindowCropCoreTest, CropConfirmingFollowsTheDialogsOfTheController) {
    // Runs while each dialog is up: exactly the flag that belongs to the dialog's kind must be set
    // at that moment.
    dialogs.duringRun = [this](const DialogRequest& request) {
        EXPECT_TRUE(window->isCropSizeAlertOpen() || window->isConfirmCropOpen()) << request.kind;
        EXPECT_EQ(window->isCropSizeAlertOpen(), request.kind == "CropSizeAlertWindowController");
    };
    // OK passes the small-frame warning, then Cancel ends the confirmation, so nothing is written.
    dialogs.answers = {{DialogResultOK, {}}, {DialogResultCancel, {}}};
    window->crop().delegatePreviewPainConfirmCropArea({0, 0, 100, 100});
    EXPECT_EQ(dialogs.ran.size(), 2u);
    EXPECT_FALSE(window->isCropSizeAlertOpen());
    EXPECT_FALSE(window->isConfirmCropOpen());
    ASSERT_FALSE(dialogs.ran.empty());
    EXPECT_EQ(dialogs.ran[0].texts[0], "P1.jpg");
}

// The camera monitor started while crop mode lasts finds the attached camera only once it is left.
TEST_F(MainWindowCropCoreTest, CameraMonitorWaitsWhileCropModeLasts) {
    window->crop().didChangePreviewPainCropMode();
    ASSERT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusCropMode);

    Attach(rcnvtest::Px10Camera());
    Monitor().setPreferenceConfig(controller.GetPreferenceController()->m_preferenceConfig);
    // The callback is set before the start, so no notification can be missed.
    Monitor().setCallback(&maincontrollertest::Notifications::Callback, &notifications);
    ASSERT_TRUE(Monitor().start());
    // Gives the running monitor time to report the camera if crop mode did not hold it back.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(notifications.Count(NOTIFY_CAMERA_CONNECTED), 0u);
    EXPECT_FALSE(Monitor().isConnected());

    window->crop().didChangePreviewPainCropMode();
    EXPECT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED));
}

} // namespace

} // namespace mainwindowcrop_test
