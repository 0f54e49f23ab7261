// The conversion, copy and delete batches of the main window over the real library, the simulated
// camera and generated RAW files, with placeholder panes and scripted dialogs. The progress windows
// are the real cores over a view that records what it is told.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <set>
#include <fstream>
#include <thread>

#include "Common/Localizer.h"
#include "Controller/MainWindow.h"
#include "Controller/MainWindowBatches.h"
#include "Controller/MainWindowController.h"
#include "Controller/MainWindowPreview.h"
#include "Controller/MainWindowSplitZoom.h"
#include "Controller/PlaceholderPanes.h"
#include "DebugLog.h"
#include "Dialogs/ImageDeleteORWConfirmWindowController.h"
#include "Dialogs/DialogWindow.h"
#include "Dialogs/ProgressStatusCore.h"
#include "Dialogs/ProgressStatusWindowConroller.h"
#include "Dialogs/QtDialogService.h"
#include "Dispatcher.h"
#include "ImageController.h"
#include "ImageUtility.h"
#include "MainControllerRef.h"
#include "PLRImageInfo.h"
#include "FakeDialogService.h"
#include "Platform/Platform.h"
#include "Views/PreviewPain/PreviewPainWidget.h"
#include "Views/PreviewPain/PreviewView.h"
#include "ThreadObserveFile.h"
#include "Views/LeftPain/HIstogramPain/HIstogramPainView.h"
#include "Views/LeftPain/HIstogramPain/HistogramView.h"
#include "Views/LeftPain/ImageInformationpain/ImageInformationpain.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"

namespace mainwindowbatches_test {

namespace {

namespace fs = std::filesystem;
using maincontrollertest::Notifications;
using maincontrollertest::ProcessHome;

class BatchWindowView : public IMainWindowView {
public:
    void setWindowTitle(const std::string&) override {}
    double minimumWidth() const override { return 900; }
    std::vector<ScreenFrames> screens() const override { return {{{0, 0, 1920, 1080}, {0, 0, 1920, 1055}}}; }
    size_t mainScreenIndex() const override { return 0; }
    ScreenRect frame() const override { return {0, 0, 1200, 800}; }
    void setFrame(const ScreenRect&) override {}
    bool isZoomed() const override { return false; }
    bool isFullScreen() const override { return false; }
    void performZoom() override {}
    void enterFullScreen(const ScreenRect&) override {}
    bool isProgressIndicatorViewHidden() const override { return m_overlayHidden; }
    void setProgressIndicatorViewHidden(bool hidden) override { m_overlayHidden = hidden; }
    void createTooltipWindows() override {}
    void setTitlePainLayout() override {}
    void setViewColor() override {}
    void setCameraName(const std::string&) override {}
    void setBatteryRemain(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t) override {}
    void resetTitlePainView() override {}

private:
    bool m_overlayHidden = true;
};

// The folder tree's monitoring as the batches switch it.
class MonitoringLeftPain : public PlaceholderLeftPain {
public:
    void setFolderMonitoring(bool monitoring) override { monitoringOn = monitoring; }
    bool monitoringOn = true;
};

// The preview pane with a file shown in its active pane.
class ShowingPreviewPain : public PlaceholderPreviewPain {
public:
    std::string activePreviewFileID() const override { return shown; }
    std::string shown;
};

// A progress window view that keeps its lines.
class RecordingProgressView : public IProgressStatusView {
public:
    void setWindowTitle(const QString&) override {}
    void setStatusLine(const QString& text) override { status = text.toStdString(); }
    void setFileLine(const QString&) override {}
    void setCountLine(const QString& text, bool visible) override {
        count = text.toStdString();
        countVisible = visible;
    }
    void setRemainingLine(const QString&, bool) override {}
    void setBar(int32_t, int32_t) override {}
    void setCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    void setPreviewModeChoice(int32_t) override {}
    void setFolderLine(const QString&, const QString&) override {}
    void closeWindow() override { closed = true; }
    ScreenRect frame() const override { return {100, 500, 400, 200}; }
    std::string status, count;
    bool countVisible = false;
    bool cancelEnabled = true;
    bool closed = false;
};

// The real window core; the remaining times it was given are kept.
class RecordingProgress : public ProgressStatusCore {
public:
    using ProgressStatusCore::ProgressStatusCore;
    void setProgressRemainingTime(double seconds) override {
        remaining.push_back(seconds);
        ProgressStatusCore::setProgressRemainingTime(seconds);
    }
    std::vector<double> remaining;
};

// Hands a window to its opener while the test keeps it readable after it was closed.
class KeptProgress : public IProgressWindow {
public:
    explicit KeptProgress(std::shared_ptr<RecordingProgress> core) : m_core(std::move(core)) {}
    void setProgress(int32_t index, int32_t total) override { m_core->setProgress(index, total); }
    void setText(const std::string& role, const std::string& text) override { m_core->setText(role, text); }
    void close() override { m_core->close(); }
    int32_t currentIndex() const override { return m_core->currentIndex(); }
    void setProgressStatus(const std::string& fileName) override { m_core->setProgressStatus(fileName); }
    void updateDoneNum() override { m_core->updateDoneNum(); }
    void updateErrorCount(int32_t count) override { m_core->updateErrorCount(count); }
    void updateSkipCount(int32_t count) override { m_core->updateSkipCount(count); }
    void setProgressRemainingTime(double seconds) override { m_core->setProgressRemainingTime(seconds); }
    void hideRemainingTime() override { m_core->hideRemainingTime(); }
    ScreenRect frame() const override { return m_core->frame(); }

private:
    std::shared_ptr<RecordingProgress> m_core;
};

// Progress windows are real cores; the last one stays readable after it closed.
class BatchDialogs : public uitest::FakeDialogService {
public:
    explicit BatchDialogs(Dispatcher& dispatcher) : m_dispatcher(dispatcher) {}
    std::unique_ptr<IProgressWindow> openProgress(const ProgressRequest& request) override {
        progressRequests.push_back(request);
        const ProgressBatch batch = request.kind == "ProgressStatusWindowConroller" ? ProgressBatch::Convert
                                    : request.kind == "CopyProgressStatusWindowController"
                                        ? ProgressBatch::Copy
                                        : ProgressBatch::Delete;
        auto core = std::make_shared<RecordingProgress>(batch, request, *this, m_dispatcher);
        auto view = std::make_unique<RecordingProgressView>();
        lastView = view.get();
        core->attachView(std::move(view));
        last = core.get();
        kept.push_back(core);
        return std::make_unique<KeptProgress>(core);
    }
    std::vector<std::shared_ptr<RecordingProgress>> kept;
    RecordingProgress* last = nullptr;
    RecordingProgressView* lastView = nullptr;

private:
    Dispatcher& m_dispatcher;
};

class MainWindowBatchesTest : public ::testing::Test {
protected:
    ProcessHome& home = ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir images;
    MainController& core = MainController::GetInstance();
    std::unique_ptr<rcnvtest::CameraControls> camera;
    Notifications notifications;
    apptest::RecordingMainWindowDelegate delegate;
    BatchWindowView view;
    std::unique_ptr<QtDispatcher> dispatcher;
    std::unique_ptr<BatchDialogs> dialogs;
    PlaceholderThumbnailPain* thumbnails = nullptr;
    ShowingPreviewPain* preview = nullptr;
    PlaceholderRawSettingPain* settings = nullptr;
    MonitoringLeftPain* left = nullptr;
    std::unique_ptr<MainWindowController> controller;
    // Every call of the clock moves it on by a quarter second.
    std::chrono::steady_clock::time_point fakeNow{};

    void SetUp() override {
        apptest::OffscreenApp();
        library.AddCamera();
        library.AddCapabilities();
        ASSERT_EQ(core.Init(), 0);
        camera = std::make_unique<rcnvtest::CameraControls>(library.resources.path);
        dispatcher = std::make_unique<QtDispatcher>(4);
        dialogs = std::make_unique<BatchDialogs>(*dispatcher);
        thumbnails = new PlaceholderThumbnailPain;
        preview = new ShowingPreviewPain;
        settings = new PlaceholderRawSettingPain;
        left = new MonitoringLeftPain;
        controller = std::make_unique<MainWindowController>(
            delegate, view, MainWindowPanes{*thumbnails, *preview, *preview, *settings, *left, *left},
            *dispatcher, *dialogs);
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
        batches().setClock([this] { return fakeNow += std::chrono::milliseconds(250); });
        ThreadObserveFile* observer = core.GetThreadObserveFile();
        ASSERT_TRUE(observer->StartObserveThread(core.GetFileController()));
        observer->setFolderPath(images.path.string());
    }
    void TearDown() override {
        controller.reset();
        dispatcher->WaitForBackground();
        Pump(std::chrono::milliseconds(20));
        if (core.GetThreadObserveCamera() != nullptr)
            core.GetThreadObserveCamera()->setCallback(nullptr, nullptr);
        core.End();
        camera.reset();
        delete thumbnails;
        delete preview;
        delete settings;
        delete left;
        dispatcher.reset();
    }

    MainWindowBatches& batches() { return controller->batches(); }

    void Connect() {
        const fs::path ini = images.path / "camera.ini";
        rcnvtest::WriteText(ini, rcnvtest::Px10Camera());
        ASSERT_EQ(camera->Reset(ini), 0);
        ThreadObserveCamera& monitor = *core.GetThreadObserveCamera();
        PreferenceConfig* config = core.GetPreferenceController()->m_preferenceConfig;
        config->CameraConnectionMonitoringInterval = 20;
        config->CameraConnectedMonitoringInterval = 20;
        monitor.setPreferenceConfig(config);
        monitor.setCallback(&Notifications::Callback, &notifications);
        ASSERT_TRUE(monitor.start());
        ASSERT_TRUE(notifications.WaitFor(NOTIFY_CAMERA_CONNECTED));
    }
    // Registered RAW files P01.ORW.. that the connected camera develops.
    std::vector<std::string> AddRaws(int count, const std::string& prefix = "P") {
        rawgen::OrwRecipe recipe = rcnvtest::Px10File();
        recipe.shooting.makerShorts[0x1438] = 17;
        std::vector<std::string> ids;
        for (int i = 1; i <= count; ++i) {
            const std::string name = prefix + (i < 10 ? "0" : "") + std::to_string(i) + ".ORW";
            rcnvtest::WriteRaw(images.path / name, recipe);
            EXPECT_EQ(core.Inspect(images.path.string(), name, 0), 0) << name;
            ids.push_back(MakeFileID(images.path.string(), name));
        }
        return ids;
    }
    std::string AddJpeg(const std::string& name) {
        rcnvtest::WriteText(images.path / name, std::string("\xFF\xD8\xFF\xD9", 4));
        core.Inspect(images.path.string(), name, 0);
        return MakeFileID(images.path.string(), name);
    }
    static void Pump(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            Platform::RunFor(0.005);
    }
    // Serves the main thread until the condition holds; false after the limit.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Platform::RunFor(0.005);
        }
        return true;
    }
    // The batch has run to its end and its last display updates are shown.
    bool Finished() {
        // The window posts the start: let it run first.
        Pump(std::chrono::milliseconds(50));
        const bool done = PumpUntil([this] {
            return !batches().isWorkerRunning() &&
                   delegate.status.getProcessingStatus() == ProcessingStatusIdle;
        });
        Pump(std::chrono::milliseconds(30));
        return done;
    }
    bool Exists(const std::string& name) const { return fs::exists(images.path / name); }
    // The registry knows the file.
    bool Known(const fs::path& path) {
        PLRFileInfo* info = core.GetFileController()->GetFileInfoByPath(path.string());
        if (info == nullptr)
            return false;
        info->Release();
        return true;
    }
    bool ObserverFree() const {
        ThreadObserveFile* observer = core.GetThreadObserveFile();
        return !observer->IsObservePaused() && !observer->IsObserveHeld();
    }
};

// Twelve files: each is sent and developed once and its output registered beside it; the remaining
// time shows from the eleventh file on as files left times the mean of the last ten durations.
TEST_F(MainWindowBatchesTest, ConvertsTwelveFilesEachFromItsOwnSource) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(12);
    thumbnails->setSelectedFileIDList(ids);
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    batches().startConvertImage();
    EXPECT_TRUE(core.GetThreadObserveFile()->IsObserveHeld());
    EXPECT_TRUE(core.GetThreadObserveFile()->IsObservePaused());
    ASSERT_TRUE(Finished());

    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC") - sendsBefore, 12);
    for (int i = 1; i <= 12; ++i) {
        const std::string stem = std::string("P") + (i < 10 ? "0" : "") + std::to_string(i);
        EXPECT_TRUE(Exists(stem + ".jpg")) << stem;
        EXPECT_TRUE(Known(images.path / (stem + ".jpg"))) << stem;
    }
    ASSERT_NE(dialogs->last, nullptr);
    EXPECT_EQ(dialogs->last->getDoneNum(), 12);
    EXPECT_EQ(dialogs->last->getCurrentIndex(), 12);
    EXPECT_TRUE(dialogs->lastView->closed);
    // Each duration: a quarter second from the file's start to its conversion's end.
    ASSERT_EQ(dialogs->last->remaining.size(), 2u);
    EXPECT_DOUBLE_EQ(dialogs->last->remaining[0], 2 * 0.25);
    EXPECT_DOUBLE_EQ(dialogs->last->remaining[1], 1 * 0.25);
    EXPECT_TRUE(dialogs->shown.empty()) << "no failure to list";
    EXPECT_TRUE(left->monitoringOn);
    EXPECT_TRUE(ObserverFree());
    EXPECT_EQ(controller->assertionID, 0u);
}

// A failed send and a file that is gone are handled apart: the failure is listed once, the gone file
// passed over silently.
TEST_F(MainWindowBatchesTest, FailuresAreListedOnce) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(3);
    // The second file can no longer be read by the camera's send.
    fs::resize_file(images.path / "P02.ORW", 100);
    thumbnails->setSelectedFileIDList(ids);
    batches().startConvertImage();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02.jpg"));
    EXPECT_TRUE(Exists("P03.jpg"));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].texts, std::vector<std::string>{"P02.ORW"});
    EXPECT_EQ(dialogs->last->errorCount(), 1);
    EXPECT_EQ(dialogs->last->getDoneNum(), 3);
    EXPECT_TRUE(controller->indicators().errorList().empty());
}

// A file whose profile cannot be read is left out, asked afresh at its send, and listed with the
// reason; its profile stays as it was.
TEST_F(MainWindowBatchesTest, AFileWhoseProfileCannotBeReadIsLeftOutWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(2);
    const std::string cut = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ConversionProfile applic";
    rcnvtest::WriteText(images.path / "P02.VQ2", cut);
    thumbnails->setSelectedFileIDList(ids);
    batches().startConvertImage();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02.jpg"));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].texts,
              std::vector<std::string>{"P02.ORW (" +
                                       Localizer::text("ERROR_LIST_PROFILE_UNREADABLE").toStdString() + ")"});
    EXPECT_EQ(dialogs->last->errorCount(), 1);
    EXPECT_EQ(rcnvtest::ReadText(images.path / "P02.VQ2"), cut);
}

// The folder of the batch's files removed while the camera develops the first: every file the batch
// could not convert is listed with that reason.
TEST_F(MainWindowBatchesTest, FilesOfAFolderRemovedMidBatchAreListedWithTheReason) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const fs::path shots = images.path / "shots";
    fs::create_directory(shots);
    rawgen::OrwRecipe recipe = rcnvtest::Px10File();
    recipe.shooting.makerShorts[0x1438] = 17;
    std::vector<std::string> ids;
    for (const char* name : {"S01.ORW", "S02.ORW", "S03.ORW"}) {
        rcnvtest::WriteRaw(shots / name, recipe);
        ASSERT_EQ(core.Inspect(shots.string(), name, 0), 0) << name;
        ids.push_back(MakeFileID(shots.string(), name));
    }
    thumbnails->setSelectedFileIDList(ids);
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    batches().startConvertImage();
    ASSERT_TRUE(PumpUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    fs::remove_all(shots);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(Finished());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const std::string reason = " (" + Localizer::text("ERROR_LIST_WRITE_FOLDER_GONE").toStdString() + ")";
    const std::vector<std::string>& listed = dialogs->shown[0].texts;
    EXPECT_GE(listed.size(), 2u);
    for (const std::string& line : listed)
        EXPECT_TRUE(line.ends_with(reason)) << line;
}

// Stop while a development is held: it completes and stays; no further file starts.
TEST_F(MainWindowBatchesTest, StopDuringADevelopmentKeepsItsOutput) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    thumbnails->setSelectedFileIDList(AddRaws(3));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    batches().startConvertImage();
    ASSERT_TRUE(PumpUntil([this] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    batches().delegateAlertWindowControllerConfirmStop(ProgressBatch::Convert);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(PumpUntil([this] { return dialogs->last->getDoneNum() == 1; }));
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(batches().isWorkerRunning()) << "paused before the next file";
    batches().delegateAlertWindowControllerStop(ProgressBatch::Convert);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02.jpg"));
    EXPECT_FALSE(Exists("P03.jpg"));
    EXPECT_EQ(dialogs->last->getDoneNum(), 1);
    EXPECT_TRUE(ObserverFree());
}

// Stop asked while a file is sent: there is no pause between a file's send and its conversion, so
// that file is converted and no further one starts. Continue instead lets every file convert.
TEST_F(MainWindowBatchesTest, StopDuringASendConvertsThatFileAndContinueGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(2);
    thumbnails->setSelectedFileIDList(ids);
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_SendRAWFromPC"), 0);
    batches().startConvertImage();
    ASSERT_TRUE(PumpUntil([this] { return camera->WaitUntilHeld("CAMKIT_SendRAWFromPC", 1) == 0; }));
    batches().delegateAlertWindowControllerConfirmStop(ProgressBatch::Convert);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_SendRAWFromPC"), 0);
    Pump(std::chrono::milliseconds(300));
    batches().delegateAlertWindowControllerStop(ProgressBatch::Convert);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02.jpg"));
    EXPECT_EQ(dialogs->last->getDoneNum(), 1);
    EXPECT_EQ(dialogs->last->errorCount(), 0);

    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    batches().startConvertImage();
    ASSERT_TRUE(PumpUntil([this] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    batches().delegateAlertWindowControllerConfirmStop(ProgressBatch::Convert);
    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    Pump(std::chrono::milliseconds(200));
    batches().delegateAlertWindowControllerContinue(ProgressBatch::Convert);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P02.jpg"));
    EXPECT_EQ(dialogs->last->getDoneNum(), 2);
    EXPECT_EQ(dialogs->last->errorCount(), 0);
}

// A start refused when the window is set up (the status changed meanwhile) gives back the observer
// and the tree's monitoring; so does a start without anything to convert, which touches nothing.
TEST_F(MainWindowBatchesTest, RefusedStartsLeaveTheObserverRunning) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(1);
    thumbnails->setSelectedFileIDList(ids);
    batches().startConvertImage();
    EXPECT_TRUE(core.GetThreadObserveFile()->IsObserveHeld());
    delegate.status.setProcessingStatus(ProcessingStatusLoadingPreview);
    Pump(std::chrono::milliseconds(50));
    EXPECT_FALSE(batches().isWorkerRunning());
    EXPECT_TRUE(dialogs->lastView->closed);
    EXPECT_TRUE(ObserverFree());
    EXPECT_TRUE(left->monitoringOn);
    EXPECT_FALSE(Exists("P01.jpg"));

    // A preview request for a file that cannot be converted: refused, and the one-time list is gone.
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    const std::string jpeg = AddJpeg("J.JPG");
    batches().delegatePreviewPainConvertImage(jpeg);
    EXPECT_TRUE(controller->procFileIDListMember.empty());
    EXPECT_EQ(dialogs->progressRequests.size(), 1u);
    EXPECT_TRUE(ObserverFree());
}

// The active pane's file is sent too when the camera holds another file (here the one an earlier
// batch left there), so that its output is developed from its own source.
TEST_F(MainWindowBatchesTest, TheActivePanesFileIsSentWhenTheCameraHoldsAnother) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(2);
    thumbnails->setSelectedFileIDList({ids[1]});
    batches().startConvertImage();
    ASSERT_TRUE(Finished());
    ASSERT_TRUE(Exists("P02.jpg"));
    EXPECT_EQ(camera->SentRAWSize(), static_cast<long>(fs::file_size(images.path / "P02.ORW")));

    // A file of another size, so that the camera's record tells the two apart.
    rawgen::OrwRecipe wider = rcnvtest::Px10File();
    wider.shooting.makerShorts[0x1438] = 17;
    wider.width += 16;
    rcnvtest::WriteRaw(images.path / "P01.ORW", wider);
    ASSERT_EQ(core.Inspect(images.path.string(), "P01.ORW", 0), 0);
    preview->shown = ids[0];
    thumbnails->setSelectedFileIDList({ids[0]});
    const long sendsBefore = camera->CallCount("CAMKIT_SendRAWFromPC");
    batches().startConvertImage();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(camera->CallCount("CAMKIT_SendRAWFromPC") - sendsBefore, 1);
    EXPECT_EQ(camera->SentRAWSize(), static_cast<long>(fs::file_size(images.path / "P01.ORW")));
    EXPECT_TRUE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02(1).jpg"));
}

// A preview pane's request converts only that pane's file, whatever the selection.
TEST_F(MainWindowBatchesTest, PreviewRequestConvertsThePanesFile) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(3);
    thumbnails->setSelectedFileIDList({ids[0], ids[1]});
    batches().delegatePreviewPainConvertImage(ids[2]);
    ASSERT_TRUE(Finished());
    EXPECT_FALSE(Exists("P01.jpg"));
    EXPECT_FALSE(Exists("P02.jpg"));
    EXPECT_TRUE(Exists("P03.jpg"));
    EXPECT_EQ(dialogs->progressRequests.back().total, 1);
}

// Copies: two files without a window, three with one; each copy keeps its profile, one that cannot
// be read stays behind and is listed; a failure is listed; the observer finds the copies in the
// watched folder afterwards.
TEST_F(MainWindowBatchesTest, CopiesWithAndWithoutWindow) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<std::string> ids = AddRaws(3);
    rcnvtest::WriteText(images.path / "P01.VQ2", "<profile/>");
    ASSERT_EQ(core.PreSendImage(ids[1]), 0);
    ASSERT_EQ(core.AttachProfile(ids[1]), 0);
    const std::string whole = rcnvtest::ReadText(images.path / "P02.VQ2");
    const fs::path target = images.path / "copies";
    fs::create_directories(target);
    const std::string notCopied =
        "P01.VQ2 (" + Localizer::text("ERROR_LIST_PROFILE_NOT_COPIED").toStdString() + ")";

    thumbnails->setSelectedFileIDList({ids[0], ids[1]});
    dialogs->paths.push_back(target.string());
    batches().startSaveCopyImage();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(dialogs->progressRequests.empty()) << "no window for two files";
    EXPECT_TRUE(fs::exists(target / "P01.ORW"));
    EXPECT_TRUE(fs::exists(target / "P02.ORW"));
    EXPECT_EQ(rcnvtest::ReadText(target / "P02.VQ2"), whole) << "the attached profile goes along";
    EXPECT_FALSE(fs::exists(target / "P01.VQ2")) << "one that cannot be read stays behind";
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].texts, std::vector<std::string>{notCopied});
    EXPECT_EQ(core.GetPreferenceController()->m_preferenceConfig->CopyImageFolderPath.Get(), target.string());
    EXPECT_TRUE(ObserverFree());

    // Three files into the watched folder itself, one of them gone meanwhile.
    thumbnails->setSelectedFileIDList(ids);
    fs::rename(images.path / "P03.ORW", images.path / "gone.bin");
    dialogs->paths.push_back(images.path.string());
    batches().startSaveCopyImage();
    ASSERT_TRUE(Finished());
    ASSERT_EQ(dialogs->progressRequests.size(), 1u);
    EXPECT_EQ(dialogs->progressRequests[0].kind, "CopyProgressStatusWindowController");
    EXPECT_EQ(dialogs->last->getDoneNum(), 3);
    EXPECT_EQ(dialogs->last->errorCount(), 2);
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1].texts, (std::vector<std::string>{notCopied, "P03.ORW"}));
    EXPECT_TRUE(ObserverFree());
    // The copies are found once the observer runs again.
    core.GetThreadObserveFile()->SetObserveCallback(&Notifications::Callback, &notifications);
    core.GetThreadObserveFile()->ResumeObserve();
    std::string copyName;
    for (const auto& entry : fs::directory_iterator(images.path)) {
        const std::string name = entry.path().filename().string();
        if (name != "P01.ORW" && name.rfind("P01", 0) == 0 && entry.path().extension() == ".ORW")
            copyName = name;
    }
    ASSERT_FALSE(copyName.empty());
    EXPECT_TRUE(PumpUntil([&] { return Known(images.path / copyName); }, std::chrono::seconds(20)));
    EXPECT_EQ(dialogs->shown.size(), 2u) << "no read-error alert for the copies";
}

// A copy cancelled in the folder chooser, or without a selection, starts nothing and leaves no
// one-time list behind; a missing destination starts the chooser in the Pictures folder.
TEST_F(MainWindowBatchesTest, CopyChooserCancelled) {
    const std::vector<std::string> ids = AddRaws(1);
    controller->copyFolderPathMember = (images.path / "missing").string();
    batches().delegatePreviewPainSaveCopyImage(ids[0]);
    ASSERT_EQ(dialogs->pathRequests.size(), 1u);
    EXPECT_EQ(dialogs->pathRequests[0].directory, Platform::PicturesFolder());
    EXPECT_TRUE(controller->procFileIDListMember.empty());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_FALSE(batches().isWorkerRunning());
}

DialogAnswer Flags(uint64_t word) {
    return {DialogResultOK, {{"flags", std::to_string(word)}}};
}

// Delete: JPEG files go without a question; an ORW asks; Skip with "following" keeps the later ORW
// files without asking; the skip count and the done count follow.
TEST_F(MainWindowBatchesTest, DeleteAsksForOrwFilesAndSkipsTheFollowing) {
    const std::vector<std::string> raws = AddRaws(3);
    const std::string jpeg = AddJpeg("J1.JPG");
    thumbnails->setSelectedFileIDList({jpeg, raws[0], raws[1], raws[2]});
    dialogs->answers.push_back({DialogResultOK, {}});
    dialogs->answers.push_back(Flags(ApplyContinueDelete));
    dialogs->answers.push_back(Flags(ApplyContinueSkip | ApplyContinueToFollowing));
    batches().startDeleteImage();
    ASSERT_TRUE(Finished());
    ASSERT_EQ(dialogs->ran.size(), 3u) << "the confirmation and two questions";
    EXPECT_EQ(dialogs->ran[0].messageKey, "IMAGE_DELETE_MSG");
    EXPECT_EQ(dialogs->ran[1].kind, kDeleteQuestionKind);
    EXPECT_EQ(dialogs->ran[1].texts, std::vector<std::string>{"P01.ORW"});
    // At the progress window's origin plus a fifth of its width, half its height down.
    EXPECT_EQ(dialogs->ran[1].values.at("originX"), "180");
    EXPECT_EQ(dialogs->ran[1].values.at("originY"), "400");
    EXPECT_FALSE(Exists("J1.JPG"));
    EXPECT_FALSE(Exists("P01.ORW"));
    EXPECT_TRUE(Exists("P02.ORW"));
    EXPECT_TRUE(Exists("P03.ORW"));
    EXPECT_EQ(dialogs->last->skipCount(), 2);
    EXPECT_EQ(dialogs->last->getDoneNum(), 4);
    EXPECT_TRUE(fs::exists(fs::path(Platform::DataHome()) / "Trash" / "files" / "P01.ORW"));
    EXPECT_TRUE(ObserverFree());
    EXPECT_TRUE(left->monitoringOn);
}

// A delete or copy window whose start finds the status changed meanwhile runs nothing: it closes,
// and the status and the observer are given back.
TEST_F(MainWindowBatchesTest, WindowsStartedAfterAStatusChangeCloseAgain) {
    const std::vector<std::string> raws = AddRaws(3);
    thumbnails->setSelectedFileIDList(raws);
    dialogs->answers.push_back({DialogResultOK, {}});
    batches().startDeleteImage();
    delegate.status.setProcessingStatus(ProcessingStatusLoadingPreview);
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(dialogs->lastView->closed);
    EXPECT_FALSE(batches().isWorkerRunning());
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_TRUE(ObserverFree());
    EXPECT_TRUE(left->monitoringOn);
    EXPECT_TRUE(Exists("P01.ORW"));

    dialogs->paths.push_back((images.path / "out").string());
    fs::create_directories(images.path / "out");
    batches().startSaveCopyImage();
    delegate.status.setProcessingStatus(ProcessingStatusLoadingPreview);
    Pump(std::chrono::milliseconds(50));
    EXPECT_TRUE(dialogs->lastView->closed);
    EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_TRUE(ObserverFree());
    EXPECT_TRUE(fs::is_empty(images.path / "out"));
}

// The confirmation decides: Cancel or a close keeps every file; a Cancel confirmed in the question
// stops before the file; a file that cannot be trashed is reported at the end.
TEST_F(MainWindowBatchesTest, DeleteRefusalsAndFailures) {
    const std::vector<std::string> raws = AddRaws(2);
    thumbnails->setSelectedFileIDList(raws);
    for (int32_t answer : {int32_t(DialogResultCancel), int32_t(DialogResultNone)}) {
        dialogs->answers.push_back({answer, {}});
        batches().startDeleteImage();
        ASSERT_TRUE(Finished());
        EXPECT_TRUE(Exists("P01.ORW")) << answer;
        EXPECT_TRUE(Exists("P02.ORW")) << answer;
        EXPECT_TRUE(ObserverFree());
    }
    EXPECT_TRUE(dialogs->progressRequests.empty());

    dialogs->answers.push_back({DialogResultOK, {}});
    dialogs->answers.push_back(Flags(ApplyContinueCancel));
    batches().startDeleteImage();
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P01.ORW"));
    EXPECT_TRUE(Exists("P02.ORW"));

    // The Trash folder is a plain file: nothing can be moved there.
    const fs::path trash = fs::path(Platform::DataHome()) / "Trash";
    fs::remove_all(trash);
    rcnvtest::WriteText(trash, "not a folder");
    const std::string jpeg = AddJpeg("J2.JPG");
    thumbnails->setSelectedFileIDList({jpeg});
    dialogs->answers.push_back({DialogResultOK, {}});
    batches().startDeleteImage();
    ASSERT_TRUE(Finished());
    fs::remove(trash);
    EXPECT_TRUE(Exists("J2.JPG"));
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.back().texts, std::vector<std::string>{"J2.JPG"});
    EXPECT_EQ(dialogs->ran[dialogs->ran.size() - 1].messageKey, "IMAGE_DELETE_MSG_1");
}

// The real conversion window half way through a batch, pictured from the X server when there is
// one (as a test of its own under xvfb), else as it paints itself.
TEST_F(MainWindowBatchesTest, ProgressWindowMidBatchIsPictured) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    QtDialogService qtDialogs;
    qtDialogs.setDispatcher(dispatcher.get());
    controller.reset();
    controller = std::make_unique<MainWindowController>(
        delegate, view, MainWindowPanes{*thumbnails, *preview, *preview, *settings, *left, *left},
        *dispatcher, qtDialogs);
    thumbnails->setSelectedFileIDList(AddRaws(3));
    ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
    batches().startConvertImage();
    ASSERT_TRUE(PumpUntil([this] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
    Pump(std::chrono::milliseconds(300));
    auto* core =
        dynamic_cast<ProgressStatusCore*>(controller->indicators().progressWindow(ProgressBatch::Convert));
    ASSERT_NE(core, nullptr);
    auto* widget = dynamic_cast<ProgressStatusWindowConroller*>(core->view());
    ASSERT_NE(widget, nullptr);
    QWidget* window = widget->window();
    ASSERT_TRUE(PumpUntil(
        [window] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); },
        std::chrono::seconds(5)));
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(widget->alertTitleText()->text(), Localizer::format(LocFormat::STATUS_ALERT_TITLE_MSG, 1, 3));
    const QImage image =
        (QGuiApplication::platformName() == "xcb" ? window->screen()->grabWindow(window->winId())
                                                  : window->grab())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const char* buildDir = std::getenv("PELORIA_BUILD_DIR");
    const QString folder = QString::fromUtf8(buildDir != nullptr ? buildDir : ".") + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/convert-progress-" + QGuiApplication::platformName() + ".png"));
    std::set<QRgb> colours;
    int bright = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
            bright += QColor(image.pixel(x, y)).lightness() > 170 ? 1 : 0;
        }
    EXPECT_GE(colours.size(), 3u) << "the window is blank";
    EXPECT_GT(bright, 20) << "no text on the window";

    // The remaining time coming in moves nothing: its line kept its room.
    QPushButton* cancel = widget->btnCancelProgress();
    const QPoint cancelAt = cancel->mapTo(window, QPoint(0, 0));
    ASSERT_FALSE(widget->textRemainingTime()->isVisible());
    core->setProgressRemainingTime(90.0);
    Pump(std::chrono::milliseconds(100));
    ASSERT_TRUE(widget->textRemainingTime()->isVisible());
    EXPECT_EQ(cancel->mapTo(window, QPoint(0, 0)), cancelAt);

    ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(Exists("P03.jpg"));
    EXPECT_EQ(controller->indicators().progressWindow(ProgressBatch::Convert), nullptr);
    controller.reset();
}

// The display-sleep assertion: its cookie is kept while a batch runs and given back once.
TEST_F(MainWindowBatchesTest, DisplaySleepAssertion) {
    struct CountingInhibitor : DisplaySleepInhibitor {
        uint32_t cookie = 7;
        std::vector<uint32_t>* released;
        uint32_t inhibit(const std::string&, const std::string& reason) override {
            EXPECT_EQ(reason, "During development processing");
            return cookie;
        }
        bool uninhibit(uint32_t value) override {
            released->push_back(value);
            return true;
        }
    };
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        // Without a session bus there is no assertion, and the batch runs anyway.
        EXPECT_FALSE(batches().notSleepEnable());
        EXPECT_EQ(controller->assertionID, 0u);
        EXPECT_TRUE(batches().notSleepDisable());
    }
    std::vector<uint32_t> released;
    auto inhibitor = std::make_unique<CountingInhibitor>();
    inhibitor->released = &released;
    batches().setInhibitor(std::move(inhibitor));
    EXPECT_TRUE(batches().notSleepEnable());
    EXPECT_EQ(controller->assertionID, 7u);
    EXPECT_TRUE(batches().notSleepDisable());
    EXPECT_TRUE(batches().notSleepDisable());
    EXPECT_EQ(released, std::vector<uint32_t>{7});
    EXPECT_EQ(controller->assertionID, 0u);
}

TEST(MainWindowBatchesNearestOrw, ChoosesTheLastOrwBeforeTheSelection) {
    // O: an ORW, J: a JPEG; files the registry does not know are passed over.
    const auto isOrw = [](const std::string& fileID) -> std::optional<bool> {
        if (fileID.empty() || fileID[0] == 'X')
            return std::nullopt;
        return fileID[0] == 'O';
    };
    struct Case {
        uint32_t filter;
        std::vector<std::string> selection, display;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {0x408002, {"J2"}, {"O1", "J1", "J2", "O2"}, "O1"},
        {0x408002, {"J2"}, {"J1", "J2", "O2", "O3"}, "O2"},
        {0x408002, {"J2"}, {"O1", "X1", "J2", "O2"}, "O1"},
        {0x408002, {"J2"}, {"X1", "J2", "X2"}, std::nullopt},
        {0x408002, {"J2"}, {"O0", "O1", "J2"}, "O1"},
        {0x408002, {"J2", "O1"}, {"O1", "J2"}, std::nullopt},
        {0x408003, {"J2"}, {"O1", "J2"}, std::nullopt},
        {0x408002, {}, {"O1", "J2"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextSelectNearyORW(c.filter, c.selection, c.display, isOrw), c.expected)
            << c.display.size() << " " << c.filter;
}

// A refresh empties the registry and lets the observer find the folder's files again.
TEST_F(MainWindowBatchesTest, RefreshFindsTheFolderAgain) {
    const std::vector<std::string> ids = AddRaws(2);
    core.GetPreferenceController()->m_preferenceConfig->FolderPath.Set(images.path.string());
    core.GetThreadObserveFile()->SetObserveCallback(&Notifications::Callback, &notifications);
    controller->favoritesfileIDList = {ids[0]};
    batches().doRefreshThumbnail();
    EXPECT_TRUE(PumpUntil([this] { return delegate.status.getProcessingStatus() == ProcessingStatusIdle; }));
    EXPECT_TRUE(controller->favoritesfileIDList.empty());
    EXPECT_TRUE(controller->isThumbnailRefresh.load());
    EXPECT_TRUE(ObserverFree());
    EXPECT_TRUE(PumpUntil([this] { return Known(images.path / "P01.ORW") && Known(images.path / "P02.ORW"); },
                          std::chrono::seconds(20)));
    EXPECT_TRUE(controller->lockThumbnailPain().try_lock());
    controller->lockThumbnailPain().unlock();
}

// The real main window with the application's dialogs: the conversion runs through its progress
// window, and the preview returns to the selection afterwards.
class MainWindowBatchesWindow : public maincontrollertest::ControllerTest {
protected:
    void SetUp() override {
        apptest::OffscreenApp();
        ControllerTest::SetUp();
    }
    // No batch runs, and the window's sequence, preview jobs and posted work have ended and stay so
    // with the status idle.
    bool Settled(MainWindow& window) {
        auto* commands = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
        return commands != nullptr &&
               apptest::PumpUntil([&] { return !window.controller().batches().isWorkerRunning(); }, 60000) &&
               apptest::SettleWindowIdle(window.controller(), *commands, dispatcher, 60000);
    }

    QtDispatcher dispatcher{2};
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(MainWindowBatchesWindow, ConvertsThroughTheRealWindow) {
    Connect();
    const std::string first = AddRaw("P1000001.ORW");
    const std::string second = AddRaw("P1000002.ORW");
    controller.GetPreferenceController()->m_preferenceConfig->PreviewDisplayMode.store(0);
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    QtDialogService dialogs;
    dialogs.setDispatcher(&dispatcher);
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        window.controller().thumbnailPainView().setSelectedFileIDList({first, second});
        window.controller().batches().startConvertImage();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Platform::RunFor(0.05);
        while ((window.controller().batches().isWorkerRunning() ||
                delegate.status.getProcessingStatus() != ProcessingStatusIdle) &&
               std::chrono::steady_clock::now() < end)
            Platform::RunFor(0.01);
        ASSERT_TRUE(Settled(window));
        EXPECT_TRUE(fs::exists(images.path / "P1000001.jpg"));
        EXPECT_TRUE(fs::exists(images.path / "P1000002.jpg"));
        PreviewView* pane = window.previewPainWidget()->container().getPreviewAtIndex(0);
        ASSERT_NE(pane, nullptr);
        // After the batch the preview goes back to the selection's active file.
        EXPECT_EQ(pane->currentfileID(), first);
        EXPECT_EQ(window.controller().indicators().progressWindow(ProgressBatch::Convert), nullptr);
        apptest::SettleBackground(dispatcher);
        Platform::RunFor(0.05);
    }
}

// Escape typed into the conversion's progress window is its Cancel: the stop question comes, titled
// with the question; its Cancel lets the batch go on; Escape again and its OK stop the batch after
// the file in hand.
TEST_F(MainWindowBatchesWindow, EscapeInTheProgressWindowAsksWhetherToStop) {
    Connect();
    std::vector<std::string> ids;
    for (const char* name : {"P1000001.ORW", "P1000002.ORW", "P1000003.ORW"})
        ids.push_back(AddRaw(name));
    delegate.status.storeProcessingStatus(ProcessingStatusIdle);
    QtDialogService dialogs;
    dialogs.setDispatcher(&dispatcher);
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        window.controller().thumbnailPainView().setSelectedFileIDList(ids);
        ASSERT_EQ(camera->HoldNextCall("CAMKIT_ConvertRAWImage"), 0);
        window.controller().batches().startConvertImage();
        QWidget* progress = nullptr;
        ASSERT_TRUE(apptest::PumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == "ProgressStatusWindowConroller" && top->isVisible())
                    progress = top;
            return progress != nullptr;
        })) << "no progress window";
        ASSERT_TRUE(
            apptest::PumpUntil([&] { return camera->WaitUntilHeld("CAMKIT_ConvertRAWImage", 1) == 0; }));
        progress->activateWindow();
        ASSERT_TRUE(apptest::PumpUntil([&] { return progress->isActiveWindow(); }));

        std::vector<std::string> asked;
        std::vector<QString> titles;
        for (const char* answer : {"BUTTON_CANCEL", "BUTTON_OK"}) {
            SCOPED_TRACE(answer);
            const size_t before = asked.size();
            // Answered by a click while the question's modal run lasts.
            QTimer::singleShot(50, [&asked, &titles, answer] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "ConfirmAlertWindowController" && top->isVisible())
                        for (QPushButton* button : top->findChildren<QPushButton*>())
                            if (button->isVisible() && button->text() == Localizer::text(answer)) {
                                asked.push_back(answer);
                                titles.push_back(top->windowTitle());
                                QTest::mouseClick(button, Qt::LeftButton);
                                return;
                            }
            });
            QTest::keyClick(progress->windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(apptest::PumpUntil([&] { return asked.size() > before; }, 3000))
                << "no stop question";
            EXPECT_TRUE(window.controller().batches().isWorkerRunning());
        }
        // The title bar asks the question.
        EXPECT_EQ(titles, std::vector<QString>(2, Localizer::text("CONFIRM_STOP_TITLE_CONVERT")));
        ASSERT_EQ(camera->ReleaseCall("CAMKIT_ConvertRAWImage"), 0);
        ASSERT_TRUE(Settled(window));
        EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
        EXPECT_TRUE(fs::exists(images.path / "P1000001.jpg"));
        EXPECT_FALSE(fs::exists(images.path / "P1000002.jpg")) << "the batch ran on after the stop";
        EXPECT_FALSE(fs::exists(images.path / "P1000003.jpg"));
        EXPECT_EQ(window.controller().indicators().progressWindow(ProgressBatch::Convert), nullptr);
        apptest::SettleBackground(dispatcher);
        Platform::RunFor(0.05);
    }
}

// A batch started while comparing before/after gives both panes, their buttons and the layout
// back at its end, and the after pane is developed again; while the panes are kept no other
// development replaces them.
// One file leaves the layout alone; with two the batch shows them in a single pane meanwhile.
TEST_F(MainWindowBatchesWindow, BeforeAfterPanesComeBackAfterAConversion) {
    Connect();
    const std::string first = AddRaw("P1000001.ORW");
    const std::string second = AddRaw("P1000002.ORW");
    controller.GetPreferenceController()->m_preferenceConfig->PreviewDisplayMode.store(0);
    QtDialogService dialogs;
    dialogs.setDispatcher(&dispatcher);
    for (const std::vector<std::string>& batch :
         {std::vector<std::string>{first}, std::vector<std::string>{first, second}}) {
        SCOPED_TRACE(batch.size());
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        // The selection's own display has ended before the panes are set up.
        window.controller().thumbnailPainView().setSelectedFileIDList(batch);
        ASSERT_TRUE(Settled(window));
        PreviewPainView& container = window.previewPainWidget()->container();
        ImageController& imageSlots = *controller.GetImageController();
        container.setSplitMode(1);
        ASSERT_NE(container.getPreviewAtIndex(1), nullptr);
        // Both panes show the file's own image.
        {
            HeldRef<PLRFileInfo> info(controller.GetFileController()->GetFileInfo(first));
            ASSERT_TRUE(info);
            HeldRef<PLRImageInfo> own(LoadImageInfo(info.get(), false));
            ASSERT_TRUE(own);
            imageSlots.SetImageInfo(0, own.get());
        }
        ASSERT_TRUE(imageSlots.CopySlotImage(0, 1));
        for (int32_t slot = 0; slot < 2; ++slot) {
            HeldRef<PLRImageInfo> image(imageSlots.GetSlotImage(slot));
            ASSERT_TRUE(image);
            container.setImageDataAtIndex(
                image.get(), slot, first,
                DecodePreviewPicture(container.services(), image.get(), first, slot));
        }
        container.getPreviewAtIndex(1)->setUpdatePreviewButtonHidden(false);
        HeldRef<PLRImageInfo> before(imageSlots.GetSlotImage(0));
        HeldRef<PLRImageInfo> after(imageSlots.GetSlotImage(1));

        window.controller().batches().startConvertImage();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Platform::RunFor(0.05);
        while ((window.controller().batches().isWorkerRunning() ||
                delegate.status.getProcessingStatus() != ProcessingStatusIdle) &&
               std::chrono::steady_clock::now() < end)
            Platform::RunFor(0.01);
        ASSERT_TRUE(Settled(window));
        EXPECT_TRUE(fs::exists(images.path / "P1000001.jpg"));
        // With their profiles, which would keep the names taken for the next round's conversions.
        for (const char* written : {"P1000001.jpg", "P1000001.VQ3", "P1000002.jpg", "P1000002.VQ3"})
            fs::remove(images.path / written);
        EXPECT_EQ(window.controller().beforeSplitMode, 0);
        EXPECT_EQ(container.splitMode(), 1);
        HeldRef<PLRImageInfo> beforeNow(imageSlots.GetSlotImage(0));
        HeldRef<PLRImageInfo> afterNow(imageSlots.GetSlotImage(1));
        // The before pane has its own picture back; the after pane was developed once more.
        EXPECT_EQ(beforeNow.get(), before.get());
        ASSERT_TRUE(afterNow);
        EXPECT_NE(afterNow.get(), after.get());
        ASSERT_NE(container.getPreviewAtIndex(1), nullptr);
        EXPECT_EQ(container.getPreviewAtIndex(0)->currentfileID(), first);
        EXPECT_EQ(container.getPreviewAtIndex(1)->currentfileID(), first);
        EXPECT_TRUE(container.getPreviewAtIndex(0)->overlays().updatePreviewButtonHidden);
        // Given back shown, then the development made the after pane's picture current.
        EXPECT_TRUE(container.getPreviewAtIndex(1)->overlays().updatePreviewButtonHidden);
        EXPECT_EQ(delegate.status.getProcessingStatus(), ProcessingStatusIdle);
    }
}

TEST_F(MainWindowBatchesWindow, NothingIsDevelopedWhileThePanesAreKept) {
    Connect();
    const std::string first = AddRaw("P1000001.ORW");
    QtDialogService dialogs;
    dialogs.setDispatcher(&dispatcher);
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        auto* preview = dynamic_cast<MainWindowPreviewCommands*>(&window.controller().previewCommands());
        ASSERT_NE(preview, nullptr);
        ImageController& imageSlots = *controller.GetImageController();
        window.controller().thumbnailPainView().setSelectedFileIDList({first});
        preview->delegateThumbnailPainActiveThumbnail(nullptr, first);
        ASSERT_TRUE(Settled(window));
        HeldRef<PLRImageInfo> shown(imageSlots.GetSlotImage(0));
        ASSERT_TRUE(shown);
        window.previewPainWidget()->container().setSplitMode(1);
        preview->savePreviewInfo();
        EXPECT_TRUE(preview->hasPreviewBackup());
        preview->doPreviewImageIfNessary();
        ASSERT_TRUE(Settled(window));
        HeldRef<PLRImageInfo> kept(imageSlots.GetSlotImage(0));
        EXPECT_EQ(kept.get(), shown.get());
        // Once given back, the panes are developed again on request.
        preview->restorePreviewInfo();
        EXPECT_FALSE(preview->hasPreviewBackup());
        preview->doPreviewImageIfNessary();
        ASSERT_TRUE(Settled(window));
        HeldRef<PLRImageInfo> again(imageSlots.GetSlotImage(0));
        EXPECT_NE(again.get(), shown.get()) << "the panes given back were not developed again";
    }
}

// Before/after over the real window and the camera's developments, then a conversion batch whose
// progress window is a real core; alerts are counted by the scripted dialogs.
class RestoredPanesAfterABatch : public MainWindowBatchesWindow {
protected:
    static constexpr char kDevelop[] = "CAMKIT_ConvertRAWImage";

    void TearDown() override {
        // A failed test may leave a development held in the camera.
        camera->SetFailure(kDevelop, 0);
        camera->ReleaseHolds();
        if (window) {
            apptest::SettleBackground(dispatcher);
            window.reset();
        }
        MainWindowBatchesWindow::TearDown();
    }
    void Open() {
        if (window) {
            apptest::SettleBackground(dispatcher);
            window.reset();
        }
        controller.GetPreferenceController()->m_preferenceConfig->PreviewDisplayMode.store(0);
        delegate.status.storeProcessingStatus(ProcessingStatusIdle);
        window = std::make_unique<MainWindow>(delegate, dispatcher, dialogs);
        window->showWindow();
        commands = dynamic_cast<MainWindowPreviewCommands*>(&window->controller().previewCommands());
        ASSERT_NE(commands, nullptr);
    }
    MainWindowController& Owner() { return window->controller(); }
    PreviewPainView& Container() { return window->previewPainWidget()->container(); }
    // No sequence runs, the preview executor is idle and the main thread has shown what it posted.
    bool Settled() { return apptest::SettleWindow(Owner(), *commands, dispatcher); }
    // The file developed by the camera in the single pane, then before/after entered on it: the
    // after pane is developed for quality and copied into the before pane.
    void CompareBeforeAfter(const std::string& fileID) {
        Owner().thumbnailPainView().setSelectedFileIDList({fileID});
        commands->delegateThumbnailPainActiveThumbnail(nullptr, fileID);
        ASSERT_TRUE(apptest::PumpUntil([&] {
            HeldRef<PLRImageInfo> shown(controller.GetImageController()->GetSlotImage(0));
            return shown && shown->m_imageKind != PLR_FILE_ORW;
        }));
        ASSERT_TRUE(Settled());
        const long developments = camera->CallCount(kDevelop);
        window->splitZoom().setSplitMode(1);
        ASSERT_TRUE(apptest::PumpUntil([&] { return camera->CallCount(kDevelop) > developments; }));
        ASSERT_TRUE(Settled());
        ASSERT_EQ(Container().splitMode(), 1);
    }
    void StartConversion(const std::vector<std::string>& files) {
        Owner().thumbnailPainView().setSelectedFileIDList(files);
        Owner().batches().startConvertImage();
        ASSERT_TRUE(apptest::PumpUntil([&] { return Owner().batches().isWorkerRunning(); }));
    }
    void WaitForTheBatchEnd() {
        ASSERT_TRUE(apptest::PumpUntil(
            [&] {
                return !Owner().batches().isWorkerRunning() &&
                       delegate.status.getProcessingStatus() == ProcessingStatusIdle;
            },
            60000));
        ASSERT_TRUE(Settled());
    }
    // A new black JPEG image of the given size, for a HeldRef to take; null when it cannot be made.
    static PLRImageInfo* NewBlackImage(const QSize& size) {
        QImage black(size, QImage::Format_RGB32);
        black.fill(Qt::black);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        HeldRef<PLRImageInfo> image(new PLRImageInfo);
        if (!black.save(&buffer, "JPG") || !image->SetImageBuffer(reinterpret_cast<uint8_t*>(bytes.data()),
                                                                  static_cast<uint64_t>(bytes.size()), true))
            return nullptr;
        image->m_width = size.width();
        image->m_height = size.height();
        image->AddRef();
        return image.get();
    }
    // A black JPEG of the slot image's own size takes its place in the slot and the pane.
    void BlackenSlot(int32_t index, const std::string& fileID) {
        ImageController& imageSlots = *controller.GetImageController();
        HeldRef<PLRImageInfo> image(imageSlots.GetSlotImage(index));
        ASSERT_TRUE(image);
        const QImage decoded =
            QImage::fromData(image->GetImageBuffer(), static_cast<int>(image->GetImageBufferSize()));
        ASSERT_FALSE(decoded.isNull());
        HeldRef<PLRImageInfo> replaced(NewBlackImage(decoded.size()));
        ASSERT_TRUE(replaced);
        replaced->m_width = image->m_width;
        replaced->m_height = image->m_height;
        replaced->m_orientation = image->m_orientation;
        replaced->m_previewMode = image->m_previewMode;
        replaced->m_imageKind = image->m_imageKind;
        imageSlots.SetImageInfo(index, replaced.get());
        Container().setImageDataAtIndex(
            replaced.get(), index, fileID,
            DecodePreviewPicture(Container().services(), replaced.get(), fileID, index));
    }
    static std::vector<uint64_t> Bins(const HistogramView& view) {
        return {&view.m_histogram[0][0], &view.m_histogram[0][0] + 5 * 256};
    }
    // The histogram of the image, or of its picture, as a pane of its own computes it.
    static std::vector<uint64_t> HistogramOf(PLRImageInfo* image, const QImage& picture = QImage()) {
        HIstogramPainView own;
        own.setHistogramImageInfo(image, picture);
        apptest::PumpUntil(
            [&] { return own.histogramView().imageWidth != 0 && !own.isAnalyzingHistogramData(); });
        return Bins(own.histogramView());
    }
    // How far apart two histograms are, each channel's bins taken as shares of its pixels: near 0 for
    // one picture decoded at two sizes, 2 for pictures without a value in common.
    static double Apart(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
        double apart = 0;
        for (size_t channel = 0; channel < 5; ++channel) {
            double totalA = 0, totalB = 0;
            for (size_t bin = 0; bin < 256; ++bin) {
                totalA += double(a[channel * 256 + bin]);
                totalB += double(b[channel * 256 + bin]);
            }
            if (totalA == 0 || totalB == 0) {
                apart = std::max(apart, totalA == totalB ? 0.0 : 2.0);
                continue;
            }
            double sum = 0;
            for (size_t bin = 0; bin < 256; ++bin)
                sum += std::abs(double(a[channel * 256 + bin]) / totalA - double(b[channel * 256 + bin]) / totalB);
            apart = std::max(apart, sum);
        }
        return apart;
    }
    // The mean difference of the red, green and blue values of a picture and another scaled to it.
    static double MeanError(const QImage& picture, const QImage& other) {
        const QImage a = picture.convertToFormat(QImage::Format_RGB32);
        const QImage b = other.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
        if (a.isNull() || b.isNull())
            return 255.0;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        return sum / (3.0 * a.width() * a.height());
    }
    size_t Alerts() const { return dialogs.shown.size() + dialogs.ran.size(); }
    // Compares before/after on one file, converts it and a second file of the recipe, and checks
    // the panes, the histogram and the information pane afterwards.
    void ConvertWhileComparing(const std::string& prefix, const rawgen::OrwRecipe& last) {
        const std::string first = AddRaw(prefix + "0001.ORW");
        const std::string second = AddRaw(prefix + "0002.ORW", last);
        Open();
        CompareBeforeAfter(first);
        BlackenSlot(1, first);
        ImageController& imageSlots = *controller.GetImageController();
        HeldRef<PLRImageInfo> older(imageSlots.GetSlotImage(1));
        const size_t alerts = Alerts();

        StartConversion({first, second});
        WaitForTheBatchEnd();
        EXPECT_TRUE(fs::exists(images.path / (prefix + "0002.jpg")));
        EXPECT_EQ(Container().splitMode(), 1);
        EXPECT_EQ(Owner().beforeSplitMode, 0);
        HeldRef<PLRImageInfo> after(imageSlots.GetSlotImage(1));
        ASSERT_TRUE(after);
        EXPECT_NE(after.get(), older.get());
        EXPECT_EQ(after->m_previewMode, 1) << "developed for quality";
        PreviewView* afterPane = Container().getPreviewAtIndex(1);
        ASSERT_NE(afterPane, nullptr);
        EXPECT_EQ(afterPane->currentfileID(), first);
        const QImage developed =
            QImage::fromData(after->GetImageBuffer(), static_cast<int>(after->GetImageBufferSize()));
        // Laid out at the development's size, shown decoded at the size of a pane (the panes may
        // have been arranged since): close to the development scaled to that size.
        EXPECT_EQ(afterPane->picture().wholeSize, developed.size());
        EXPECT_LT(MeanError(afterPane->shownImage(), developed), 4.0);

        // The pane may take a larger decode of the development once it is arranged again, after the
        // histogram was given the picture of that moment: the histogram is compared by its shares.
        const std::vector<uint64_t> expected = HistogramOf(after.get(), afterPane->shownImage());
        ASSERT_GT(Apart(expected, HistogramOf(older.get())), 1.0);
        const HistogramView& shown =
            window->photoInfoOutLineView()->list().histogramPainView()->histogramView();
        apptest::PumpUntil([&] { return Apart(Bins(shown), expected) < 0.5; }, 5000);
        EXPECT_LT(Apart(Bins(shown), expected), 0.5) << "the histogram shows the after pane's new development";
        // The after pane came back while the batch still held the status; the information pane
        // shows the compared file all the same.
        const ImageInformationpain& information =
            *window->photoInfoOutLineView()->list().imageInformationPain();
        EXPECT_TRUE(apptest::PumpUntil([&] { return !information.tableValueList().empty(); }, 5000))
            << "the information pane stays empty";
        EXPECT_EQ(Alerts(), alerts);
    }

    BatchDialogs dialogs{dispatcher};
    std::unique_ptr<MainWindow> window;
    MainWindowPreviewCommands* commands = nullptr;
};

// Two files converted while comparing before/after (the batch shows them in a single pane
// meanwhile): the layout comes back, and the after pane's new development replaces the older after
// picture in the pane and in the histogram. The last converted file, which the camera holds when the
// layout comes back, may have another RAW size or orientation than the compared one.
TEST_F(RestoredPanesAfterABatch, TheAfterPaneDevelopedAgainFeedsItsPaneAndTheHistogram) {
    rawgen::OrwRecipe larger = Convertible();
    larger.width = 96;
    larger.height = 64;
    rawgen::OrwRecipe turned = Convertible();
    turned.orientation = 6;
    const struct {
        const char* last;
        rawgen::OrwRecipe recipe;
    } rows[] = {{"of the same shape", Convertible()}, {"of another RAW size", larger}, {"turned", turned}};
    Connect();
    int row = 0;
    for (const auto& [last, recipe] : rows) {
        SCOPED_TRACE(last);
        ConvertWhileComparing("P10" + std::to_string(++row), recipe);
    }
}

// Each converted file's step on the main thread leaves before/after while the batch runs. Its wait
// for the image slots serves the event loop, where the batch's end, posted behind it by a worker
// running ahead, gives the before/after panes back: the step must then leave them alone.
TEST_F(RestoredPanesAfterABatch, AFileStepWhoseWaitServedTheEndKeepsTheRestoredPanes) {
    Connect();
    const std::string first = AddRaw("P1200001.ORW");
    const std::string second = AddRaw("P1200002.ORW");
    Open();
    CompareBeforeAfter(first);
    // The panes are only cleared while the batch runs: the worker needs no image slot.
    controller.GetPreferenceController()->m_preferenceConfig->PreviewDisplayMode.store(2);
    const long developments = camera->CallCount(kDevelop);
    ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
    StartConversion({first, second});
    ASSERT_TRUE(apptest::PumpUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_EQ(camera->WaitUntilHeld(kDevelop, 10000), 0);

    // Another thread holds the slots from before the first file's step until the end has run in
    // the main thread's wait for them.
    struct SlotHolder {
        std::mutex lock;
        std::condition_variable changed;
        bool holding = false;
        bool release = false;
        bool timedOut = false;
    } holder;
    std::thread holderThread([&] {
        ImageController::Hold held(*controller.GetImageController());
        std::unique_lock lock(holder.lock);
        holder.holding = true;
        holder.changed.notify_all();
        holder.timedOut =
            !holder.changed.wait_for(lock, std::chrono::seconds(60), [&] { return holder.release; });
    });
    {
        std::unique_lock lock(holder.lock);
        holder.changed.wait(lock, [&] { return holder.holding; });
    }
    // Fires inside the nested waits too.
    QTimer endSeen;
    QObject::connect(&endSeen, &QTimer::timeout, [&] {
        if (Owner().beforeSplitMode != 0)
            return;
        std::lock_guard lock(holder.lock);
        holder.release = true;
        holder.changed.notify_all();
    });
    endSeen.start(5);
    ASSERT_EQ(camera->ReleaseCall(kDevelop), 0);
    const bool ended = apptest::PumpUntil(
        [&] {
            std::lock_guard lock(holder.lock);
            return holder.release || holder.timedOut;
        },
        60000);
    holderThread.join();
    endSeen.stop();
    ASSERT_TRUE(ended);
    ASSERT_FALSE(holder.timedOut) << "the batch's end did not run while the slots were held";
    WaitForTheBatchEnd();
    EXPECT_TRUE(fs::exists(images.path / "P1200002.jpg"));
    EXPECT_EQ(Container().splitMode(), 1);
    EXPECT_EQ(Owner().beforeSplitMode, 0);
    EXPECT_NE(Container().getPreviewAtIndex(1), nullptr);
}

// A converted file's image waits for the registry, held by a reader thread, before its pane takes
// it; the wait serves what the batch posted meanwhile, which shows another image in the pane and
// the histogram. The converted image then takes neither, as a display of either kind.
TEST_F(RestoredPanesAfterABatch, AConvertedImageOvertakenWhileItWaitsLeavesThePaneAndTheHistogram) {
    const std::string converted = AddRaw("P1100001.ORW");
    const std::string other = AddRaw("P1100002.ORW");
    Open();
    ASSERT_TRUE(Settled());
    HeldRef<PLRImageInfo> meanwhile(NewBlackImage(QSize(64, 48)));
    ASSERT_TRUE(meanwhile);
    const std::vector<uint64_t> expected = HistogramOf(meanwhile.get());
    const HistogramView& shown = window->photoInfoOutLineView()->list().histogramPainView()->histogramView();
    PreviewView* pane = Container().getPreviewAtIndex(0);
    ASSERT_NE(pane, nullptr);
    for (const bool thumbnail : {false, true}) {
        SCOPED_TRACE(thumbnail ? "thumbnail quality" : "full quality");
        // Queues the display step, as the batch's worker does.
        ASSERT_EQ(thumbnail ? Owner().batches().doLoadThumbnailImage(converted, 0)
                            : Owner().batches().doLoadImageForConvert(converted, 0),
                  0);
        apptest::RegistryHold hold(*controller.GetFileController());
        dispatcher.PostToMain([&] {
            Container().setImageDataAtIndex(
                meanwhile.get(), 0, other,
                DecodePreviewPicture(Container().services(), meanwhile.get(), other, 0));
            commands->showHistogramImage(meanwhile.get());
        });
        dispatcher.PostToMain([&hold] { hold.release(); });
        ASSERT_TRUE(Settled());
        EXPECT_EQ(pane->currentfileID(), other);
        apptest::PumpUntil([&] { return Bins(shown) == expected; }, 5000);
        Platform::RunFor(0.2);
        EXPECT_TRUE(Bins(shown) == expected) << "the histogram keeps the image shown meanwhile";
        // The next case starts from the converted file's own image.
        Container().setImageDataAtIndex(
            meanwhile.get(), 0, converted,
            DecodePreviewPicture(Container().services(), meanwhile.get(), converted, 0));
    }
}

// Putting the panes back waits for the registry while pane 0 is given its picture; the wait serves
// what was posted meanwhile. A split change there frees that pane (its widget goes, then the retire
// timer frees it): the pane now at position 0 keeps what it showed. A batch start there saves the
// panes anew: the restore leaves that backup for the batch's end. Meanwhile nothing is developed.
TEST_F(RestoredPanesAfterABatch, WhatTheRestoresWaitServesKeepsItsOwnPanesAndBackup) {
    const std::string kept = AddRaw("P1200001.ORW");
    const std::string converted = AddRaw("P1200002.ORW");
    Open();
    ASSERT_TRUE(Settled());
    HeldRef<PLRImageInfo> compared(NewBlackImage(QSize(64, 48)));
    HeldRef<PLRImageInfo> meanwhile(NewBlackImage(QSize(48, 64)));
    ASSERT_TRUE(compared && meanwhile);
    ImageController& imageSlots = *controller.GetImageController();
    const struct {
        const char* served;
        bool splitChange;
    } rows[] = {{"a split change", true}, {"a batch start", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.served);
        // Before/after on one file, the after pane active, kept as a batch start keeps it; the batch
        // then shows another file in pane 0.
        Container().setSplitMode(0);
        imageSlots.SetImageInfo(0, compared.get());
        Container().setImageDataAtIndex(
            compared.get(), 0, kept, DecodePreviewPicture(Container().services(), compared.get(), kept, 0));
        Container().setSplitMode(1);
        Container().setActivePreviewIndex(1);
        ASSERT_EQ(Container().getPreviewAtIndex(1)->currentfileID(), kept);
        commands->savePreviewInfo();
        imageSlots.SetImageInfo(0, meanwhile.get());
        Container().setImageDataAtIndex(
            meanwhile.get(), 0, converted,
            DecodePreviewPicture(Container().services(), meanwhile.get(), converted, 0));
        ASSERT_TRUE(Settled());
        PreviewView* afterPane = Container().getPreviewAtIndex(1);

        struct Served {
            bool ran = false;
            bool keptMeanwhile = false;
            bool stop = false;
        };
        auto served = std::make_shared<Served>();
        apptest::RegistryHold hold(*controller.GetFileController());
        // Runs once pane 0 has taken its file back and waits for the registry.
        std::function<void()> serve = [&, served] {
            if (served->stop)
                return;
            PreviewView* pane = Container().getPreviewAtIndex(0);
            if (pane == nullptr || pane->currentfileID() != kept) {
                dispatcher.PostToMain(serve);
                return;
            }
            served->ran = true;
            served->keptMeanwhile = commands->hasPreviewBackup();
            if (row.splitChange) {
                Container().setSplitMode(0);
                Platform::RunFor(1.2);
            } else {
                commands->savePreviewInfo();
            }
            hold.release();
        };
        dispatcher.PostToMain(serve);
        commands->restorePreviewInfo();
        served->stop = true;
        hold.release();
        ASSERT_TRUE(Settled());
        EXPECT_TRUE(served->ran);
        EXPECT_TRUE(served->keptMeanwhile);
        if (row.splitChange) {
            EXPECT_EQ(Container().splitMode(), 0);
            ASSERT_EQ(Container().getPreviewAtIndex(0), afterPane);
            EXPECT_EQ(afterPane->currentfileID(), kept);
            EXPECT_FALSE(commands->hasPreviewBackup());
        } else {
            EXPECT_EQ(Container().splitMode(), 1);
            EXPECT_EQ(Container().getPreviewAtIndex(0)->currentfileID(), kept);
            EXPECT_EQ(Container().getPreviewAtIndex(1)->currentfileID(), kept);
            HeldRef<PLRImageInfo> restored(imageSlots.GetSlotImage(0));
            EXPECT_EQ(restored.get(), compared.get());
            EXPECT_TRUE(commands->hasPreviewBackup()) << "the new batch's backup";
        }
    }
}

// The after pane's development failing at the end of a batch shows no alert (the batch reports its
// own errors) and leaves no busy overlay.
TEST_F(RestoredPanesAfterABatch, AFailedDevelopmentOfTheAfterPaneIsSilent) {
    Connect();
    const std::string first = AddRaw("P1000001.ORW");
    Open();
    CompareBeforeAfter(first);
    const size_t alerts = Alerts();
    const long developments = camera->CallCount(kDevelop);

    // The conversion's own development gets through; the after pane's one after it fails.
    ASSERT_EQ(camera->HoldNextCall(kDevelop), 0);
    StartConversion({first});
    // The worker reaches the camera through main-thread steps.
    ASSERT_TRUE(apptest::PumpUntil([&] { return camera->CallCount(kDevelop) > developments; }));
    ASSERT_EQ(camera->WaitUntilHeld(kDevelop, 10000), 0);
    ASSERT_EQ(camera->SetFailure(kDevelop, 0x2004), 0);
    ASSERT_EQ(camera->ReleaseCall(kDevelop), 0);
    WaitForTheBatchEnd();
    ASSERT_EQ(camera->SetFailure(kDevelop, 0), 0);
    EXPECT_TRUE(fs::exists(images.path / "P1000001.jpg"));
    EXPECT_EQ(camera->CallCount(kDevelop), developments + 2);
    EXPECT_EQ(Alerts(), alerts);
    EXPECT_TRUE(window->isProgressIndicatorViewHidden());
    EXPECT_TRUE(Owner().currentProcessingFileID.empty());
    EXPECT_EQ(Container().splitMode(), 1);
}

} // namespace

} // namespace mainwindowbatches_test
