// The main window widget offscreen over the real core: it builds, restores its frame and divider
// positions from the layout record and stores them again at close, keeps the frame it had before
// it was maximised, moves the folder divider as the left outlines' sections open and close, and opens
// a strip closed at the last start once the preview empties.
#include <gtest/gtest.h>

// Before any Qt header: Qt defines "slots" as a keyword.
#include "MainControllerTestSupport.h"
#include "WindowTestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QTest>

#include "Controller/CustomSplitView.h"
#include "Controller/MainWindow.h"
#include "Controller/TitlePainView.h"
#include "Views/LeftPain/LeftPainOutlineWidgets.h"
#include "Views/RawSettingPain/RawSettingPainView.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "Views/ThumbnailPain/ThumbnailSelectedPathView.h"
#include "Views/ThumbnailPain/ThumbnailSplitView.h"
#include "WidgetTestSupport.h"
#include "XvfbAppSupport.h"

#include <QHeaderView>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace mainwindow_test {

namespace {

using maincontrollertest::ProcessHome;

class MainWindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::OffscreenApp();
        ProcessHome::Get();
        library.AddCamera();
        library.AddCapabilities();
        ASSERT_EQ(core.Init(), 0);
        PreferenceLayout& layout = Layout();
        layout.WindowPositionX.store(100);
        layout.WindowPositionY.store(120);
        layout.WindowSizeWidth.store(1300);
        layout.WindowSizeHeight.store(860);
        layout.WindowZoomed.store(false);
        layout.WindowMaximized.store(false);
        layout.OpenStateFolderPain.store(1);
        layout.OpenStateHistgramPain.store(1);
        layout.OpenStateImageInformationPain.store(1);
        layout.SplitFolderPainPosition.store(0);
    }
    void TearDown() override { core.End(); }
    PreferenceLayout& Layout() { return *core.GetPreferenceController()->m_preferenceLayout; }

    rcnvtest::LibraryFolder library;
    MainController& core = MainController::GetInstance();
    InlineDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    apptest::RecordingMainWindowDelegate delegate;
};

TEST_F(MainWindowLayoutTest, BuildsRestoresAndSavesItsLayout) {
    PreferenceLayout& layout = Layout();
    layout.WindowPositionX.store(40);
    layout.WindowPositionY.store(40);
    layout.WindowSizeWidth.store(1400);
    layout.WindowSizeHeight.store(900);
    layout.SplitLeftPainPosition.store(520);
    layout.SplitRightPainWidth.store(300);
    layout.SplitThumbnailHeight.store(200);

    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.frame().width, 1400);
        EXPECT_EQ(window.frame().height, 900);
        auto* mainSplit = window.findChild<MainSplitView*>("MainSplitView");
        auto* thumbnailSplit = window.findChild<CustomSplitView*>("ThumbnailSplitView");
        ASSERT_NE(mainSplit, nullptr);
        ASSERT_NE(thumbnailSplit, nullptr);
        EXPECT_NEAR(mainSplit->sizes().value(0), 520, 1);
        EXPECT_NEAR(mainSplit->sizes().value(2), 300, 1);
        EXPECT_NEAR(thumbnailSplit->sizes().value(1), 200, 6);
        EXPECT_NE(window.titlePainView(), nullptr);

        // The panel buttons sit on the dividers.
        EXPECT_NEAR(mainSplit->btnOpenPanelLeft()->x(),
                    mainSplit->geometry().x() + mainSplit->sizes().value(0), 1);
        EXPECT_NEAR(mainSplit->btnOpenPanelRight()->x(),
                    mainSplit->geometry().x() + mainSplit->width() - mainSplit->sizes().value(2) -
                        mainSplit->dividerThickness(),
                    1);

        // The panel buttons close a side panel, remembering its size, and open it again at that size.
        for (const int pane : {0, 2}) {
            OpenPanelButton* button =
                pane == 0 ? mainSplit->btnOpenPanelLeft() : mainSplit->btnOpenPanelRight();
            ASSERT_NE(button, nullptr);
            const int open = mainSplit->sizes().value(pane);
            button->click();
            EXPECT_EQ(mainSplit->sizes().value(pane), 0) << pane;
            EXPECT_EQ(pane == 0 ? layout.OpenStateLeftPain.load() : layout.OpenStateRightPain.load(), 0);
            EXPECT_EQ(pane == 0 ? layout.SplitLeftPainPosition.load() : layout.SplitRightPainWidth.load(),
                      open);
            button->click();
            EXPECT_NEAR(mainSplit->sizes().value(pane), open, 1) << pane;
            EXPECT_EQ(pane == 0 ? layout.OpenStateLeftPain.load() : layout.OpenStateRightPain.load(), 1);
        }

        // The strip's button closes it down to a wide divider with the folder path beside the button,
        // remembering its height, and opens it again at that height.
        auto* strip = window.findChild<ThumbnailSplitView*>("ThumbnailSplitView");
        ASSERT_NE(strip, nullptr);
        OpenPanelButton* stripButton = strip->btnOpenPanelThumbnail();
        ASSERT_NE(stripButton, nullptr);
        const int stripOpen = strip->sizes().value(1);
        stripButton->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(strip->isExpandThumbnailPanel());
        EXPECT_EQ(strip->sizes().value(1), 0);
        EXPECT_DOUBLE_EQ(strip->dividerThickness(), 22);
        EXPECT_EQ(layout.OpenStateThumbnailPain.load(), 0);
        EXPECT_EQ(layout.SplitThumbnailHeight.load(), stripOpen);
        EXPECT_EQ(stripButton->y(), strip->height() - 22);
        EXPECT_FALSE(strip->viewSelectedPath()->isHidden());
        EXPECT_EQ(strip->viewSelectedPath()->folderPath(),
                  core.GetPreferenceController()->m_preferenceConfig->FolderPath.Get());
        uitest::SaveWidgetPicture(window, "mainwindow-strip-closed");
        stripButton->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(strip->isExpandThumbnailPanel());
        EXPECT_NEAR(strip->sizes().value(1), stripOpen, 6);
        EXPECT_DOUBLE_EQ(strip->dividerThickness(), 5);
        EXPECT_EQ(layout.OpenStateThumbnailPain.load(), 1);
        EXPECT_TRUE(strip->viewSelectedPath()->isHidden());

        // The user moves the left divider; the close stores it with the frame.
        mainSplit->setPosition(560, 0);
        const int left = mainSplit->sizes().value(0);
        // The frame, title bar and borders included, becomes 1300 by 850.
        window.resize(1300 - (window.frameGeometry().width() - window.width()),
                      850 - (window.frameGeometry().height() - window.height()));
        QCoreApplication::processEvents();
        window.closeMainWindow();
        EXPECT_EQ(delegate.closes.load(), 1);
        EXPECT_EQ(layout.WindowSizeWidth.load(), 1300);
        EXPECT_EQ(layout.WindowSizeHeight.load(), 850);
        EXPECT_EQ(layout.SplitLeftPainPosition.load(), mainSplit->sizes().value(0));
        EXPECT_GE(left, 303);
    }
}

using apptest::PumpUntil;

// A strip closed at the last start has no button while nothing is shown: the first emptying of the
// preview opens it, here from inside a list rebuild. The rebuild runs on the pool as in the
// application: run inline, it would hold the strip's lock on the main thread, where a core wait
// that serves events runs the posted opening, whose own rebuild takes that lock again.
TEST_F(MainWindowLayoutTest, AStripClosedBeforeTheStartOpensWhenThePreviewEmpties) {
    Layout().OpenStateThumbnailPain.store(0);
    QtDispatcher background{2};
    MainWindow window(delegate, background, dialogs);
    window.showWindow();
    ASSERT_TRUE(apptest::SettleBackground(background));
    auto* strip = window.findChild<ThumbnailSplitView*>("ThumbnailSplitView");
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(strip->isExpandThumbnailPanel());
    EXPECT_TRUE(strip->btnOpenPanelThumbnail()->isHidden());

    window.controller().thumbnailListCommands().updateThumbnailPain(false);
    EXPECT_TRUE(PumpUntil([&] { return strip->isExpandThumbnailPanel(); }));
    EXPECT_EQ(Layout().OpenStateThumbnailPain.load(), 1);
    EXPECT_TRUE(strip->btnOpenPanelThumbnail()->isHidden());
    // The rebuild the opening started ends before the window goes.
    EXPECT_TRUE(apptest::SettleBackground(background));
    window.closeMainWindow();
}

// Maximised by the window manager, closed, opened again maximised and then made normal: the window
// is back at the frame it had before it was maximised.
TEST_F(MainWindowLayoutTest, AMaximisedWindowReturnsToItsFrameAfterARestart) {
    ScreenRect before{};
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        before = window.frame();
        ASSERT_EQ(before.width, 1300);
        window.setWindowState(Qt::WindowMaximized);
        ASSERT_TRUE(PumpUntil([&] { return window.frame().width > 1300; }));
        EXPECT_EQ(Layout().UserFrameWindowPosX.load(), static_cast<int64_t>(before.x));
        EXPECT_EQ(Layout().UserFrameWindowPosY.load(), static_cast<int64_t>(before.y));
        EXPECT_EQ(Layout().UserFrameWindowWidth.load(), 1300);
        EXPECT_EQ(Layout().UserFrameWindowHeight.load(), 860);
        // Maximised already: a second zoom keeps the user frame.
        window.controller().windowShouldZoom(true, window.frame());
        EXPECT_EQ(Layout().UserFrameWindowWidth.load(), 1300);
        window.closeMainWindow();
        EXPECT_TRUE(Layout().WindowZoomed.load());
    }
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    ASSERT_TRUE(PumpUntil([&] { return window.isMaximized(); }));
    window.showNormal();
    ASSERT_TRUE(PumpUntil([&] { return window.frame().width == before.width; }));
    EXPECT_EQ(window.frame(), before);
}

// The folder divider dragged in the maximised window is where it was after a restart, zoomed again:
// the dividers are put back against the zoomed size, not the frame before.
TEST_F(MainWindowLayoutTest, AZoomedRestartPutsTheFolderDividerBack) {
    int tree = 0;
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        window.setWindowState(Qt::WindowMaximized);
        ASSERT_TRUE(PumpUntil([&] { return window.frame().width > 1300; }));
        auto* folderSplit = window.findChild<CustomSplitView*>("FolderSelectSplitView");
        ASSERT_NE(folderSplit, nullptr);
        QSplitterHandle* handle = folderSplit->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(0, 30));
        QTest::mouseMove(handle, grip + QPoint(0, 60));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 60));
        tree = folderSplit->sizes().value(0);
        ASSERT_GT(tree, 0);
        window.closeMainWindow();
        ASSERT_TRUE(Layout().WindowZoomed.load());
        ASSERT_EQ(Layout().SplitFolderPainPosition.load(), tree);
    }
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    ASSERT_TRUE(PumpUntil([&] { return window.frame().width > 1300; }));
    auto* folderSplit = window.findChild<CustomSplitView*>("FolderSelectSplitView");
    ASSERT_NE(folderSplit, nullptr);
    PumpUntil([&] { return folderSplit->sizes().value(0) == tree; }, 3000);
    EXPECT_EQ(folderSplit->sizes().value(0), tree);
    window.closeMainWindow();
}

// A frame larger than the screen is fitted with its title bar and borders: the whole window stays
// on the screen, at the first start and after a restart.
TEST_F(MainWindowLayoutTest, TheFittedFrameHoldsTheWindowsDecorations) {
    Layout().WindowPositionX.store(0);
    Layout().WindowPositionY.store(0);
    Layout().WindowSizeWidth.store(4000);
    Layout().WindowSizeHeight.store(3000);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "restart");
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        const QRect screen = window.screen()->availableGeometry();
        ASSERT_NE(window.frameGeometry(), window.geometry()) << "the window has no decorations here";
        EXPECT_TRUE(screen.contains(window.frameGeometry()))
            << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        window.closeMainWindow();
    }
}

// The condition holds and keeps holding while the window manager and the window's own settling
// have time to answer: a frame set with the margins of the state the window is leaving looks right
// until the window manager's answer comes.
template <class Condition> bool PumpUntilSteady(Condition condition) {
    QElapsedTimer held;
    return PumpUntil(
        [&] {
            if (!condition()) {
                held.invalidate();
                return false;
            }
            if (!held.isValid())
                held.start();
            return held.elapsed() >= 1500;
        },
        30000);
}

// A window manager that frames windows on the test's X server, for as long as the suite runs.
// Started with posix_spawn rather than QProcess: QProcess's child runs in this process's memory
// until it executes the program, and under ThreadSanitizer the calls it makes there overwrite the
// starting thread's record of its locks, so that every later hand-off of that thread looks unlocked.
class FramingWindowManager {
public:
    // Started before the application connects, so that it sees the manager's features.
    FramingWindowManager() {
        const std::string openbox = QStandardPaths::findExecutable("openbox").toStdString();
        if (openbox.empty())
            return;
        // Openbox runs the start-up command once it manages the screen.
        const std::filesystem::path ready = m_folder / "ready";
        const std::string touch = "touch " + ready.string();
        char* const arguments[] = {const_cast<char*>(openbox.c_str()), const_cast<char*>("--sm-disable"),
                                   const_cast<char*>("--startup"), const_cast<char*>(touch.c_str()), nullptr};
        if (posix_spawn(&m_pid, openbox.c_str(), nullptr, nullptr, arguments, environ) != 0) {
            m_pid = -1;
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (!std::filesystem::exists(ready) && !ended(50) && waited.elapsed() < 20000) {
        }
        m_running = std::filesystem::exists(ready) && !ended(0);
    }
    ~FramingWindowManager() {
        if (m_pid <= 0 || ended(0))
            return;
        kill(m_pid, SIGTERM);
        if (!ended(5000)) {
            kill(m_pid, SIGKILL);
            ended(5000);
        }
    }
    FramingWindowManager(const FramingWindowManager&) = delete;
    FramingWindowManager& operator=(const FramingWindowManager&) = delete;
    bool running() const { return m_running; }

private:
    // True once the manager has ended (and was reaped), waiting up to `msecs` for that.
    bool ended(int msecs) {
        if (m_pid <= 0)
            return true;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (waitpid(m_pid, nullptr, WNOHANG) != 0) {
                m_pid = -1;
                return true;
            }
            if (waited.elapsed() >= msecs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    testsupport::TempDir m_folder;
    pid_t m_pid = -1;
    bool m_running = false;
};

// Maximises or restores the window the way its title bar's button does: the window manager acts,
// and the window learns its new state from it.
void AskWindowManagerToZoom(QWidget& window, bool zoom) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const auto atom = [connection](const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom("_NET_WM_STATE");
    message.data.data32[0] = zoom ? 1 : 0; // add or remove
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[3] = 2; // asked for by the user
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Under a window manager whose title bar and borders differ between the normal and the maximised
// window, and which frames a window without moving it: the frame asked for, title bar and borders
// included, is where the window stands at the start, after it was maximised and made normal again,
// and after a zoomed restart made normal.
class MainWindowFrameOnXServer : public MainWindowLayoutTest {
protected:
    static void SetUpTestSuite() {
        if (xvfbapp::HasXServer())
            manager = new FramingWindowManager;
    }
    static void TearDownTestSuite() {
        delete manager;
        manager = nullptr;
    }
    void SetUp() override {
        if (!xvfbapp::HasXServer())
            GTEST_SKIP() << "needs an X server (run under xvfb-run with QT_QPA_PLATFORM=xcb)";
        if (manager == nullptr || !manager->running())
            GTEST_SKIP() << "needs openbox";
        MainWindowLayoutTest::SetUp();
    }
    static inline FramingWindowManager* manager = nullptr;
};

TEST_F(MainWindowFrameOnXServer, TheFrameStaysWhereItWasAskedFor) {
    // The frame at the bottom left corner of the screen.
    Layout().WindowPositionX.store(0);
    Layout().WindowPositionY.store(0);
    Layout().WindowSizeWidth.store(1100);
    Layout().WindowSizeHeight.store(741);
    const auto framed = [](MainWindow& window) {
        const QRect screen = window.screen()->availableGeometry();
        return QRect(screen.left(), screen.bottom() + 1 - 741, 1100, 741);
    };
    // Framed by the window manager, and at the frame asked for.
    const auto standsAt = [](MainWindow& window, const QRect& asked) {
        return !window.isMaximized() && window.frameGeometry() != window.geometry() &&
               window.frameGeometry() == asked;
    };
    const auto describe = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        const QRect asked = framed(window);
        EXPECT_TRUE(PumpUntilSteady([&] { return standsAt(window, asked); }))
            << "first start: " << describe(window.frameGeometry()) << " for " << describe(asked);

        AskWindowManagerToZoom(window, true);
        ASSERT_TRUE(
            PumpUntilSteady([&] { return window.isMaximized() && window.frameGeometry().width() > 1100; }));
        AskWindowManagerToZoom(window, false);
        EXPECT_TRUE(PumpUntilSteady([&] { return standsAt(window, asked); }))
            << "made normal: " << describe(window.frameGeometry()) << " for " << describe(asked);

        AskWindowManagerToZoom(window, true);
        ASSERT_TRUE(
            PumpUntilSteady([&] { return window.isMaximized() && window.frameGeometry().width() > 1100; }));
        window.closeMainWindow();
        ASSERT_TRUE(Layout().WindowZoomed.load());
    }
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    ASSERT_TRUE(
        PumpUntilSteady([&] { return window.isMaximized() && window.frameGeometry().width() > 1100; }));
    AskWindowManagerToZoom(window, false);
    const QRect asked = framed(window);
    EXPECT_TRUE(PumpUntilSteady([&] { return standsAt(window, asked); }))
        << "zoomed restart made normal: " << describe(window.frameGeometry()) << " for " << describe(asked);
    window.closeMainWindow();
}

// Launched and closed again and again under a window manager that frames the window after it was
// shown, the dividers untouched: every close stores what the launch put back.
TEST_F(MainWindowFrameOnXServer, LaunchesAndClosesKeepTheDividers) {
    // Within the test's screen.
    Layout().WindowSizeWidth.store(1100);
    Layout().WindowSizeHeight.store(741);
    Layout().SplitLeftPainPosition.store(310);
    Layout().SplitRightPainWidth.store(275);
    Layout().SplitThumbnailHeight.store(160);
    Layout().SplitFolderPainPosition.store(150);
    Layout().SplitRawInfoPosition.store(300);
    const auto dividers = [this] {
        const PreferenceLayout& layout = Layout();
        return std::vector<int64_t>{layout.SplitLeftPainPosition.load(), layout.SplitRightPainWidth.load(),
                                    layout.SplitThumbnailHeight.load(), layout.SplitFolderPainPosition.load(),
                                    layout.SplitRawInfoPosition.load()};
    };
    const std::vector<int64_t> saved = dividers();
    for (int launch = 1; launch <= 3; ++launch) {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        ASSERT_TRUE(PumpUntilSteady([&] {
            return window.frameGeometry() != window.geometry() &&
                   window.frameGeometry().size() == QSize(1100, 741);
        })) << "launch "
            << launch;
        window.closeMainWindow();
        EXPECT_EQ(dividers(), saved) << "launch " << launch;
        // The application's end stores the record, the next launch reads it.
        window.hide();
        core.GetPreferenceController()->saveLayout();
        core.End();
        ASSERT_EQ(core.Init(), 0);
    }
}

// At a first start the information panes get the height they are drawn for (the information table
// shows more than a few rows); a saved folder divider is put back instead.
TEST_F(MainWindowLayoutTest, TheInformationPanesStartAtTheirOwnHeight) {
    for (const int64_t saved : {0, 300}) {
        Layout().SplitFolderPainPosition.store(saved);
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        auto* folderSplit = window.findChild<CustomSplitView*>("FolderSelectSplitView");
        ASSERT_NE(folderSplit, nullptr);
        PhotoInfoOutLineView& information = window.photoInfoOutLineView()->list();
        if (saved == 0) {
            EXPECT_EQ(folderSplit->sizes().value(1), 440);
            EXPECT_EQ(information.getPainSize("ImageInformationpain"), 275);
        } else {
            EXPECT_EQ(folderSplit->sizes().value(0), saved);
        }
    }
}

// The folder divider follows the left outlines: a collapsed folder section keeps the tree at its
// header's height, and with the histogram closed the information panes may shrink to 100.
TEST_F(MainWindowLayoutTest, TheFolderDividerFollowsTheOutlinesSections) {
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    QCoreApplication::processEvents();
    auto* folderSplit = window.findChild<CustomSplitView*>("FolderSelectSplitView");
    ASSERT_NE(folderSplit, nullptr);
    FolderSelectOutLineView& folders = window.folderSelectOutLineView()->list();
    PhotoInfoOutLineView& information = window.photoInfoOutLineView()->list();
    ASSERT_TRUE(folders.isFoloderSelectExpanded());

    folders.expandCollapseItem("FolderSelectPainHeader");
    ASSERT_TRUE(PumpUntil([&] { return !folders.isFoloderSelectExpanded(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(folderSplit->sizes().value(0), 20);
    window.resize(window.width(), window.height() - 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(folderSplit->sizes().value(0), 20) << "after a resize";
    folderSplit->setPosition(200, 0);
    EXPECT_EQ(folderSplit->sizes().value(0), 20) << "after a drag";
    folders.expandCollapseItem("FolderSelectPainHeader");
    ASSERT_TRUE(PumpUntil([&] { return folders.isFoloderSelectExpanded(); }));

    struct Case {
        bool histogramOpen;
        int informationHeight;
    };
    for (const Case c : {Case{true, 225}, Case{false, 100}}) {
        if ((information.minSplitPosition() == 225.0) != c.histogramOpen) {
            information.expandCollapseItem("histogramPainHeader");
            ASSERT_TRUE(
                PumpUntil([&] { return (information.minSplitPosition() == 225.0) == c.histogramOpen; }));
        }
        folderSplit->setPosition(folderSplit->height(), 0);
        EXPECT_EQ(folderSplit->sizes().value(1), c.informationHeight) << c.histogramOpen;
    }
}

// The left outlines' columns are as wide as the left panel may become: set when its divider is
// dragged, and when a panel closed at the start opens, whose width of 0 they had until then.
TEST_F(MainWindowLayoutTest, TheLeftOutlinesColumnsFollowTheLeftPanelsWidestWidth) {
    const auto headers = [](MainWindow& window) {
        return std::vector<QHeaderView*>{window.folderSelectOutLineView()->outlineView()->header(),
                                         window.photoInfoOutLineView()->outlineView()->header()};
    };
    const auto columnMaxima = [&](MainWindow& window) {
        std::vector<int> maxima;
        for (QHeaderView* header : headers(window))
            maxima.push_back(header->maximumSectionSize());
        return maxima;
    };
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        auto* mainSplit = window.findChild<MainSplitView*>("MainSplitView");
        ASSERT_NE(mainSplit, nullptr);
        ASSERT_TRUE(mainSplit->isExpandLeftPanel());
        mainSplit->setPosition(mainSplit->sizes().value(0) + 40, 0);
        // The centre's right end less the centre's least width, at least the left panel's own.
        const QList<int> sizes = mainSplit->sizes();
        const int widest = std::max(303, sizes.value(0) + sizes.value(1) - 450);
        EXPECT_EQ(columnMaxima(window), (std::vector<int>{widest, widest}));
    }

    Layout().OpenStateLeftPain.store(0);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    QCoreApplication::processEvents();
    auto* mainSplit = window.findChild<MainSplitView*>("MainSplitView");
    ASSERT_NE(mainSplit, nullptr);
    ASSERT_FALSE(mainSplit->isExpandLeftPanel());
    QTest::mouseClick(mainSplit->btnOpenPanelLeft(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(mainSplit->isExpandLeftPanel());
    for (QHeaderView* header : headers(window)) {
        EXPECT_GE(header->maximumSectionSize(), 303);
        EXPECT_GT(header->sectionSize(0), 0) << "a column 0 wide";
    }
}

// Made as small as it goes, the window squeezes the strip, the profile lists and the panes beside
// them; made large again, it gives every pane back the size it had, and the close stores those.
TEST_F(MainWindowLayoutTest, AWindowMadeSmallAndLargeAgainLaysThePanesOutAsBefore) {
    Layout().SplitThumbnailHeight.store(220);
    Layout().SplitRawInfoPosition.store(420);
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    QCoreApplication::processEvents();
    auto* mainSplit = window.findChild<MainSplitView*>("MainSplitView");
    auto* strip = window.findChild<ThumbnailSplitView*>("ThumbnailSplitView");
    auto* folderSplit = window.findChild<CustomSplitView*>("FolderSelectSplitView");
    CustomSplitView* settings = window.rawSettingPainView()->splitView();
    ASSERT_TRUE(mainSplit != nullptr && strip != nullptr && folderSplit != nullptr && settings != nullptr);
    const std::vector<CustomSplitView*> splits{mainSplit, strip, folderSplit, settings};
    const auto lengths = [&] {
        std::vector<QList<int>> all;
        for (CustomSplitView* split : splits)
            all.push_back(split->sizes());
        return all;
    };
    const QSize large = window.size();
    const std::vector<QList<int>> before = lengths();
    ASSERT_EQ(before[1].value(1), 220);
    ASSERT_EQ(before[3].value(0), 420);

    window.resize(640, 480);
    ASSERT_TRUE(PumpUntil([&] { return window.size() == window.minimumSize(); }));
    EXPECT_LT(strip->sizes().value(1), 130) << "the preview area keeps its least height";
    EXPECT_LT(settings->sizes().value(0), 420);
    window.resize(large);
    ASSERT_TRUE(PumpUntil([&] { return window.size() == large; }));
    EXPECT_EQ(lengths(), before);

    window.closeMainWindow();
    EXPECT_EQ(Layout().SplitThumbnailHeight.load(), 220);
    EXPECT_EQ(Layout().SplitRawInfoPosition.load(), 420);
    EXPECT_EQ(Layout().SplitLeftPainPosition.load(), before[0].value(0));
    EXPECT_EQ(Layout().SplitRightPainWidth.load(), before[0].value(2));
    EXPECT_EQ(Layout().SplitFolderPainPosition.load(), before[2].value(0));
}

// The settings panel's divider is stored at close and put back at the next start.
TEST_F(MainWindowLayoutTest, TheSettingsDividerSurvivesARestart) {
    int upper = 0;
    {
        MainWindow window(delegate, dispatcher, dialogs);
        window.showWindow();
        QCoreApplication::processEvents();
        CustomSplitView* settings = window.rawSettingPainView()->splitView();
        ASSERT_NE(settings, nullptr);
        settings->setPosition(settings->sizes().value(0) + 60, 0);
        upper = settings->sizes().value(0);
        ASSERT_GT(upper, 0);
        window.closeMainWindow();
        EXPECT_EQ(Layout().SplitRawInfoPosition.load(), upper);
    }
    MainWindow window(delegate, dispatcher, dialogs);
    window.showWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.rawSettingPainView()->splitView()->sizes().value(0), upper);
}

} // namespace

} // namespace mainwindow_test
