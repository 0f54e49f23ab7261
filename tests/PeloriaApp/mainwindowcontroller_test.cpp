// The main window controller over the real core, with placeholder panes and a fake window: the
// set-up from the layout record, the teardown, the shared queries and openFiles.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <chrono>
#include <functional>

#include "Common/Localizer.h"
#include "Controller/MainWindowController.h"
#include "Controller/PlaceholderPanes.h"
#include "Views/ThumbnailPain/ThumbnailPainView.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "PathHistory.h"
#include "ThreadObserveFile.h"
#include "Watchdog.h"

namespace mainwindowcontroller_test {

namespace {

namespace fs = std::filesystem;
using maincontrollertest::ProcessHome;

using apptest::FakeWindowView;

class MainWindowControllerTest : public ::testing::Test {
protected:
    ProcessHome& home = ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir images;
    MainController& core = MainController::GetInstance();
    apptest::RecordingMainWindowDelegate delegate;
    apptest::FakeWindowView view;
    uitest::FakeDialogService dialogs;
    PlaceholderThumbnailPain* thumbnails = nullptr;
    PlaceholderPreviewPain* preview = nullptr;
    PlaceholderRawSettingPain* settings = nullptr;
    PlaceholderLeftPain* left = nullptr;
    fs::path traceLog;

    void SetUp() override {
        apptest::OffscreenApp();
        library.AddCamera();
        library.AddCapabilities();
        traceLog = images.path / "PLR.log";
        DebugLogOpen(traceLog.c_str());
        ASSERT_EQ(core.Init(), 0);
        thumbnails = new PlaceholderThumbnailPain;
        preview = new PlaceholderPreviewPain;
        settings = new PlaceholderRawSettingPain;
        left = new PlaceholderLeftPain;
    }
    void TearDown() override {
        core.End();
        DebugLogClose();
        delete thumbnails;
        delete preview;
        delete settings;
        delete left;
    }
    MainWindowPanes Panes() { return {*thumbnails, *preview, *preview, *settings, *left, *left}; }
    PreferenceLayout& Layout() { return *core.GetPreferenceController()->m_preferenceLayout; }
    PreferenceConfig& Config() { return *core.GetPreferenceController()->m_preferenceConfig; }

    fs::path Raw(const fs::path& folder, const std::string& name) {
        fs::create_directories(folder);
        return rcnvtest::WriteRaw(folder / name, rcnvtest::Px10File());
    }
    // The trace so far; the log starts anew.
    std::string Trace() const {
        DebugLogClose();
        std::ifstream in(traceLog);
        std::string text(std::istreambuf_iterator<char>(in), {});
        DebugLogOpen(traceLog.c_str());
        return text;
    }
};

// Trace lines are written at nearly every step, on the main thread too: the log's lock is taken
// there without serving the run loop, so no posted work runs inside a trace line (the served mode
// runs it at every entry that serves).
TEST_F(MainWindowControllerTest, ATraceLineOnTheMainThreadRunsNoPostedWork) {
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&ran] { ran = true; }, Qt::QueuedConnection);
    PLR_TRACE_LOG("a free line");
    {
        PLR_TRACE_TEXT("a traced scope");
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(apptest::PumpUntil([&] { return ran; }));
    EXPECT_NE(Trace().find("a traced scope"), std::string::npos);
}

TEST_F(MainWindowControllerTest, SetUpRestoresTheFrameAndTeardownStoresItOnce) {
    Layout().WindowPositionX.store(-40);
    Layout().WindowPositionY.store(100);
    Layout().WindowSizeWidth.store(700);
    Layout().WindowSizeHeight.store(600);
    Layout().WindowZoomed.store(false);
    Layout().WindowMaximized.store(false);
    InlineDispatcher dispatcher;
    MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
    controller.windowDidLoad();
    EXPECT_EQ(view.shown, (ScreenRect{0, 100, 900, 600}));
    EXPECT_EQ(view.title, Localizer::text("WINDOW_TITLE").toStdString());
    EXPECT_TRUE(controller.isFolderSearching());
    EXPECT_EQ(controller.sortOrder.load(), Layout().SortCondition.load());

    view.shown = {12.8, 34.2, 1000.5, 700.9};
    view.zoomed = true;
    EXPECT_TRUE(controller.windowShouldClose());
    EXPECT_TRUE(core.IsClosing());
    EXPECT_EQ(delegate.closes.load(), 1);
    EXPECT_EQ(Layout().WindowPositionX.load(), 12);
    EXPECT_EQ(Layout().WindowPositionY.load(), 34);
    EXPECT_EQ(Layout().WindowSizeWidth.load(), 1000);
    EXPECT_EQ(Layout().WindowSizeHeight.load(), 700);
    EXPECT_TRUE(Layout().WindowZoomed.load());
    // The second close (the close button after Quit) stores and stops nothing.
    view.shown = {1, 2, 3, 4};
    controller.closeMainWindow();
    EXPECT_EQ(delegate.closes.load(), 1);
    EXPECT_EQ(Layout().WindowPositionX.load(), 12);
}

TEST_F(MainWindowControllerTest, PreviewImageModeIsQualityWhenZoomedOrComparing) {
    InlineDispatcher dispatcher;
    MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
    struct Case {
        int32_t scale, split, mode;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 2}, Case{0, 2, 2}, Case{0, 3, 0}, Case{0, 4, 0},
                          Case{0, 5, 0}, Case{4, 0, 2}, Case{4, 3, 2}}) {
        preview->setScaleValue(c.scale);
        preview->setSplitMode(c.split);
        EXPECT_EQ(controller.getPreviewImageMode(), c.mode) << c.scale << " " << c.split;
    }
}

TEST_F(MainWindowControllerTest, QueriesOfTheListedFiles) {
    InlineDispatcher dispatcher;
    MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
    const fs::path orw = Raw(images.path / "q", "P1.ORW");
    ASSERT_EQ(core.Inspect(orw.parent_path().string(), "P1.ORW", 0), 0);
    const std::string id = MakeFileID(orw.parent_path().string(), "P1.ORW");
    // No camera is connected: nothing can be converted, yet the list holds an ORW.
    EXPECT_FALSE(controller.isContainsSupportOrw({id}));
    EXPECT_TRUE(controller.isContainsOrw({"unknown", id}));
    EXPECT_FALSE(controller.isContainsOrw({"unknown"}));
    controller.procFileIDListMember = {id};
    thumbnails->setSelectedFileIDList({id});
    EXPECT_TRUE(controller.selectedSupportOrwFileIDList().empty());
    EXPECT_TRUE(controller.procFileIDListMember.empty());
}

// The strip and the panes of the put-off input: each arrow carried out and the press taken are
// recorded in turn. The strip's step serves the event loop (hook), where another step's end may come.
class PutOffStrip : public PlaceholderThumbnailPain {
public:
    explicit PutOffStrip(std::vector<std::string>& log) : taken(log) {}
    void takeArrow(uint16_t, bool, bool down) override {
        taken.push_back(down ? "arrow begins" : "key-up begins");
        if (hook)
            hook();
        taken.push_back(down ? "arrow ends" : "key-up ends");
    }
    std::function<void()> hook;
    std::vector<std::string>& taken;
};

class PutOffPanes : public PlaceholderPreviewPain {
public:
    explicit PutOffPanes(std::vector<std::string>& log) : taken(log) {}
    std::optional<PanePress> paneAt(double, double) const override { return PanePress{0, 3, 1, 1}; }
    bool takePress(const PanePress&) override {
        taken.push_back("press");
        return true;
    }
    std::vector<std::string>& taken;
};

// A step that is busy until the test says it ended, and a load that holds the presses.
class StepStandIn : public PreviewCommands {
public:
    bool stepBusy() const override { return busy; }
    bool previewBusy() const override { return loading; }
    bool busy = true;
    bool loading = false;
};

// A controller over those stand-ins, its step busy.
class PutOffInputTest : public MainWindowControllerTest {
protected:
    void SetUp() override {
        MainWindowControllerTest::SetUp();
        // Widgets: made once the application is.
        strip = std::make_unique<PutOffStrip>(taken);
        panes = std::make_unique<PutOffPanes>(taken);
        controller = std::make_unique<MainWindowController>(
            delegate, view, MainWindowPanes{*strip, *panes, *panes, *settings, *left, *left}, dispatcher,
            dialogs);
        auto owned = std::make_unique<StepStandIn>();
        step = owned.get();
        controller->setPreviewCommands(std::move(owned));
    }
    void TearDown() override {
        controller.reset();
        strip.reset();
        panes.reset();
        MainWindowControllerTest::TearDown();
    }
    std::vector<std::string> taken;
    std::unique_ptr<PutOffStrip> strip;
    std::unique_ptr<PutOffPanes> panes;
    InlineDispatcher dispatcher;
    std::unique_ptr<MainWindowController> controller;
    StepStandIn* step = nullptr;
};

// An arrow and then a press put off during a step: at the step's end the arrow is carried out first,
// and a second end of the step that comes inside the arrow's step (its waits serve the event loop)
// does not take the press ahead of it; the press comes once, after the arrow.
TEST_F(PutOffInputTest, AStepsEndInsideAPutOffArrowKeepsThePressAfterIt) {
    controller->arrowInput(ThumbnailPainView::kKeyRight, false, true);
    controller->putOffPanePress(10, 10);
    EXPECT_TRUE(taken.empty());
    step->busy = false;
    strip->hook = [&] { controller->takePutOffInput(); };
    controller->takePutOffInput();
    EXPECT_EQ(taken, (std::vector<std::string>{"arrow begins", "arrow ends", "press"}));
    EXPECT_FALSE(controller->inputsBusy());
}

// Inputs made during a step are carried out in the order made, one at a time; an input made while
// they are carried out comes after them. Arrows go on during a load, a press waits for its end.
TEST_F(PutOffInputTest, AreCarriedOutInTheOrderMade) {
    controller->putOffPanePress(10, 10);
    controller->arrowInput(ThumbnailPainView::kKeyRight, false, true);
    controller->arrowInput(ThumbnailPainView::kKeyRight, false, false);
    controller->putOffPanePress(10, 10);
    controller->arrowInput(ThumbnailPainView::kKeyLeft, false, true);
    EXPECT_TRUE(taken.empty());
    step->busy = false;
    // The key-up asks for a file, whose load then holds the press after it.
    strip->hook = [&] {
        if (taken.back() == "key-up begins") {
            step->loading = true;
            // Made while the inputs are carried out: last in turn.
            controller->arrowInput(ThumbnailPainView::kKeyLeft, false, false);
        }
    };
    controller->takePutOffInput();
    EXPECT_EQ(taken, (std::vector<std::string>{"press", "arrow begins", "arrow ends", "key-up begins",
                                               "key-up ends"}));
    EXPECT_TRUE(controller->inputsBusy());
    strip->hook = nullptr;
    step->loading = false;
    controller->takePutOffInput();
    EXPECT_EQ(taken, (std::vector<std::string>{"press", "arrow begins", "arrow ends", "key-up begins",
                                               "key-up ends", "press", "arrow begins", "arrow ends",
                                               "key-up begins", "key-up ends"}));
    EXPECT_FALSE(controller->inputsBusy());
}

// Files of two folders: only the first folder's are opened and selected; a first file that cannot
// be inspected lets the next one settle the folder.
TEST_F(MainWindowControllerTest, OpenFilesSettlesOnTheFirstUsableFolder) {
    const fs::path a1 = Raw(images.path / "A", "a1.ORW");
    const fs::path a2 = Raw(images.path / "A", "A2.ORW");
    const fs::path b = Raw(images.path / "B", "b.ORW");
    fs::create_directories(images.path / "0");
    const fs::path broken = images.path / "0" / "0.ORW"; // first in order, gone before it is inspected
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        fs::path folder;
        std::vector<std::string> selected;
        std::vector<std::string> traced;
    };
    const std::string folderA = (images.path / "A").string();
    const std::string folderB = (images.path / "B").string();
    const Case cases[] = {
        {"two folders",
         {b.string(), a2.string(), (images.path / "A" / "notes.txt").string(),
          (images.path / "A" / "gone.JPG").string(), a1.string()},
         images.path / "A",
         {MakeFileID(folderA, "a1.ORW"), MakeFileID(folderA, "A2.ORW")},
         {"skip diffrent folder path. [" + b.string() + "]"}},
        {"first inspection fails",
         {b.string(), broken.string()},
         images.path / "B",
         {MakeFileID(folderB, "b.ORW")},
         {"open files inspect error. [" + broken.string() + "]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineDispatcher dispatcher;
        MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
        Config().FolderPath.Set(home.home.path.string());
        controller.openFiles(c.paths);
        EXPECT_EQ(Config().FolderPath.Get(), c.folder.string());
        EXPECT_TRUE(controller.isChangedFolder());
        EXPECT_EQ(thumbnails->getSelectedFileIDList(), c.selected);
        EXPECT_EQ(controller.copySelectedList(), c.selected);
        EXPECT_EQ(PathHistory::GetInstance()->GetList().front().FullPath, c.folder.string());
        const std::string trace = Trace();
        for (const std::string& line : c.traced)
            EXPECT_NE(trace.find(line), std::string::npos) << line;
    }
}

TEST_F(MainWindowControllerTest, FolderChosenInTheTreeBecomesTheWatchedFolder) {
    const fs::path a = Raw(images.path / "A", "a.ORW");
    const std::string folderB = (images.path / "B").string();
    fs::create_directories(folderB);
    InlineDispatcher dispatcher;
    MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
    Config().FolderPath.Set(home.home.path.string());
    controller.openFiles({a.string()});
    ASSERT_FALSE(controller.copySelectedList().empty());
    ASSERT_TRUE(thumbnails->isExistValidData());
    controller.favoritesfileIDList = {"favourite"};
    controller.currentProcessingFileID = "processing";
    controller.setIsChangedFolder(false);

    controller.didSelectFolderInTree(folderB);
    EXPECT_EQ(Config().FolderPath.Get(), folderB);
    EXPECT_TRUE(controller.isChangedFolder());
    EXPECT_TRUE(controller.copySelectedList().empty());
    EXPECT_TRUE(thumbnails->getSelectedFileIDList().empty());
    EXPECT_FALSE(thumbnails->isExistValidData());
    EXPECT_TRUE(controller.favoritesfileIDList.empty());
    EXPECT_TRUE(controller.currentProcessingFileID.empty());
    EXPECT_NE(Trace().find("clear favorites fileIDList"), std::string::npos);
}

// The list work holds the controller's lock, which the main thread's display steps take too; the
// step on the main thread runs after the lock is left, so both finish.
TEST_F(MainWindowControllerTest, OpenFilesFinishesWhileTheMainThreadTakesTheLock) {
    const fs::path a1 = Raw(images.path / "W", "w1.ORW");
    const fs::path a2 = Raw(images.path / "W", "w2.ORW");
    QtDispatcher dispatcher;
    MainWindowController controller(delegate, view, Panes(), dispatcher, dialogs);
    {
        testsupport::Watchdog watchdog(std::chrono::seconds(30), "openFiles");
        controller.openFiles({a1.string(), a2.string()});
        while (!thumbnails->isExistValidData()) {
            {
                // A display step of a developed preview.
                std::lock_guard lock(controller.objectLock());
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    EXPECT_TRUE(dispatcher.WaitForBackground(10000));
    EXPECT_EQ(thumbnails->getSelectedFileIDList().size(), 2u);
}

} // namespace

} // namespace mainwindowcontroller_test
