// The application delegate over the real core and the simulated camera, with a fake desktop: the
// launch and its failures, the folder choice and crash recovery, the open-files queue, the tooltips
// closed when the application stops being active, and the shutdown order.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "Common/Localizer.h"
#include "Dispatcher.h"
#include "FakeDialogService.h"
#include "MainControllerTestSupport.h"
#include "PathHistory.h"
#include "PropertyList.h"
// After the core's headers: Qt defines "slots" as a keyword.
#include "WindowTestSupport.h"

#include <QGuiApplication>

#include "Controller/AppDelegateMenu.h"

namespace appdelegate_test {

namespace {

namespace fs = std::filesystem;
using maincontrollertest::ProcessHome;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> OperationLog() {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(ProcessHome::Get().ovdbg))
        if (entry.path().filename().string().rfind("TestLog", 0) == 0) {
            std::istringstream text(ReadAll(entry.path()));
            for (std::string line; std::getline(text, line);)
                lines.push_back(line);
        }
    return lines;
}

size_t CountLines(const std::string& text) {
    size_t count = 0;
    for (const std::string& line : OperationLog())
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

int64_t ApplicationRunning() {
    PlistPtr dict = ReadPlistDictionary(PreferenceController::ConfigFilePath());
    plist_t node = dict ? plist_dict_get_item(dict.get(), "ApplicationRunning") : nullptr;
    uint64_t value = 0;
    if (node != nullptr)
        plist_get_uint_val(node, &value);
    return static_cast<int64_t>(value);
}

class AppDelegateTest : public ::testing::Test {
protected:
    ProcessHome& home = ProcessHome::Get();
    rcnvtest::LibraryFolder library;
    rcnvtest::TempDir folders;
    InlineDispatcher dispatcher;
    uitest::FakeDialogService dialogs;
    apptest::FakeAppHost host;
    std::unique_ptr<AppDelegate> delegate;

    void SetUp() override {
        library.AddCamera();
        library.AddCapabilities();
        fs::create_directories(folders.path / "Pictures");
        fs::create_directories(folders.path / "app");
        fs::create_directories(folders.path / "lock");
        host.desktop = home.desktop.string();
        host.pictures = (folders.path / "Pictures").string();
        host.application = (folders.path / "app").string();
        host.lockRoot = (folders.path / "lock").string();
        delegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
    }
    void TearDown() override {
        delegate->willTerminate();
        PathHistory::DeleteInstance();
    }

    // The saved configuration's folder.
    static void SetSavedFolder(const std::string& folder, bool crashed) {
        PreferenceController store;
        store.loadConfig();
        store.m_preferenceConfig->FolderPath.Set(folder);
        store.saveConfig();
        PlistPtr dict = ReadPlistDictionary(PreferenceController::ConfigFilePath());
        ASSERT_TRUE(dict);
        PlistSetInteger(dict.get(), "ApplicationRunning", crashed ? 1 : 0);
        ASSERT_TRUE(WritePlistFile(PreferenceController::ConfigFilePath(), dict.get()));
    }
    static PreferenceConfig& Config() {
        return *MainController::GetInstance().GetPreferenceController()->m_preferenceConfig;
    }
};

// Preferences and layout that cannot be read are kept aside and reset: the launch says so once,
// naming each and where its old file lies; a launch after it says nothing.
TEST_F(AppDelegateTest, ALaunchSaysWhichDamagedStoresWereReset) {
    SetSavedFolder(host.pictures, false);
    const std::string config = PreferenceController::ConfigFilePath();
    const std::string layout = PreferenceController::LayoutFilePath();
    for (const std::string& path : {config, layout})
        std::ofstream(path, std::ios::trunc) << "<plist><dict><key>cut";
    TakeKeptStores();
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(dialogs.ran.size(), 1u);
    const DialogRequest& told = dialogs.ran[0];
    EXPECT_EQ(told.kind, "PLRAlertWindowController");
    EXPECT_EQ(told.messageKey, "ERROR_ALERT_MESSAGE_STORES_RESET");
    const std::vector<std::string> expected = {
        Localizer::text("STORE_NAME_LAYOUT").toStdString() + ": " + layout + ".damaged",
        Localizer::text("STORE_NAME_PREFERENCES").toStdString() + ": " + config + ".damaged"};
    EXPECT_EQ(told.texts, expected);
    for (const std::string& path : {config, layout}) {
        EXPECT_EQ(ReadAll(path + ".damaged"), "<plist><dict><key>cut");
        fs::remove(path + ".damaged");
    }
    EXPECT_EQ(host.events.back(), "menus on");

    delegate->willTerminate();
    delegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(dialogs.ran.size(), 1u) << dialogs.ran.back().messageKey;
}

TEST_F(AppDelegateTest, LaunchesWithTheFolderSearchedAndTheMenusEnabled) {
    SetSavedFolder(host.pictures, false);
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(MainController::GetInstance().IsInitialized());
    EXPECT_TRUE(host.windowCreated);
    EXPECT_TRUE(delegate->isOSAlertClosed());
    EXPECT_EQ(delegate->processingStatus().getProcessingStatus(), ProcessingStatusIdle);
    EXPECT_EQ(host.window.folderPanes, 1);
    EXPECT_EQ(host.events.back(), "menus on");
    EXPECT_EQ(ApplicationRunning(), 1);
    EXPECT_GE(CountLines("APP_START,OK"), 1u);
}

// Once the window exists, its attention dialogs are its own: closing one hands the status to the
// window and leaves the application running.
TEST_F(AppDelegateTest, TheWindowsAttentionDialogIsTheWindows) {
    SetSavedFolder(host.pictures, false);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(host.windowCreated);
    delegate->delegateAlertWindowControllerClose(3);
    EXPECT_EQ(host.window.attentionClosed, std::vector<int32_t>{3});
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "terminate"), 0);
}

// Another application taking the focus closes the window's tooltips; a change between the states
// of an application that is not active closes nothing.
TEST_F(AppDelegateTest, LeavingTheActiveStateClosesTheTooltips) {
    apptest::OffscreenApp();
    SetSavedFolder(host.pictures, false);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(host.windowCreated);
    AppDelegateMenu menu(*delegate, dispatcher, dialogs);
    struct Step {
        Qt::ApplicationState state;
        int closes;
    };
    const Step steps[] = {{Qt::ApplicationActive, 0},
                          {Qt::ApplicationInactive, 1},
                          {Qt::ApplicationHidden, 1},
                          {Qt::ApplicationActive, 1},
                          {Qt::ApplicationHidden, 2}};
    for (const Step& step : steps) {
        emit qGuiApp->applicationStateChanged(step.state);
        EXPECT_EQ(host.window.tooltipCloses, step.closes) << step.state;
    }
}

// Two requests half a second apart are opened together, one second after the second.
TEST_F(AppDelegateTest, OpenFilesRequestsWithinASecondAreOpenedTogether) {
    SetSavedFolder(host.pictures, false);
    delegate->applicationDidFinishLaunching();
    delegate->applicationOpenFiles({"/photos/b.ORW"});
    EXPECT_TRUE(delegate->isExistOpenFiles());
    host.advanceTo(0.5);
    delegate->applicationOpenFiles({"/photos/a.ORW", "/photos/c.JPG"});
    host.advanceTo(1.45);
    EXPECT_TRUE(host.window.opened.empty());
    host.advanceTo(1.5);
    ASSERT_EQ(host.window.opened.size(), 1u);
    EXPECT_EQ(host.window.opened[0],
              (std::vector<std::string>{"/photos/b.ORW", "/photos/a.ORW", "/photos/c.JPG"}));
    EXPECT_FALSE(delegate->isExistOpenFiles());
}

// Files the desktop hands over before the window exists wait for it; meanwhile no remembered
// image is restored.
TEST_F(AppDelegateTest, FilesQueuedBeforeTheWindowAreOpenedWithIt) {
    SetSavedFolder(host.pictures, false);
    delegate->applicationOpenFiles({"/photos/a.ORW"});
    host.advanceTo(1.0);
    EXPECT_TRUE(host.window.opened.empty());
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(host.window.opened.size(), 1u);
    EXPECT_EQ(host.window.opened[0], std::vector<std::string>{"/photos/a.ORW"});
    EXPECT_TRUE(host.window.restored.empty());
}

// A second copy leaves the first one's lock, running flag and stores alone.
TEST_F(AppDelegateTest, ASecondCopyShowsTheLaunchFailedDialogAndTerminatesOnOK) {
    const std::string lockFile = apptest::LockFilePath(host.lockRoot);
    const int made = AcquireTetherLock(host.lockRoot);
    ASSERT_GE(made, 0);
    ReleaseTetherLock(made);
    close(made);
    apptest::LockHolder firstCopy(lockFile);
    ASSERT_TRUE(firstCopy.took);
    SetSavedFolder(host.pictures, true);
    const std::string configBefore = ReadAll(PreferenceController::ConfigFilePath());
    const size_t endsBefore = CountLines("APP_END,OK");

    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "ErrorAlertWindowController");
    EXPECT_EQ(dialogs.shown[0].messageKey, "ERROR_ALERT_MESSAGE_LAUNCH_FAILED_MSG");
    EXPECT_FALSE(MainController::GetInstance().IsInitialized());
    EXPECT_FALSE(host.windowCreated);
    EXPECT_GE(CountLines("APP_START,NG"), 1u);
    EXPECT_EQ(host.count("terminate"), 0);

    delegate->delegateAlertWindowControllerClose(4);
    EXPECT_EQ(host.count("terminate"), 1);
    EXPECT_EQ(host.count("release"), 0);
    EXPECT_EQ(CountLines("APP_END,OK"), endsBefore + 1);
    EXPECT_EQ(ReadAll(PreferenceController::ConfigFilePath()), configBefore);
    EXPECT_EQ(AcquireTetherLock(host.lockRoot), -1);
}

// The quit saves the stores and ends the library but keeps the lock: it is given back once the
// window has gone, after all of that, and a second quit does nothing more.
TEST_F(AppDelegateTest, QuitKeepsTheLockUntilTheWindowHasGoneAndRunsOnce) {
    SetSavedFolder(host.pictures, false);
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(MainController::GetInstance().IsInitialized());
    MainController::GetInstance().GetPreferenceController()->m_preferenceLayout->WindowSizeWidth.store(1234);
    bool libraryEnded = false;
    int64_t running = -1;
    std::string layout;
    host.onRelease = [&] {
        libraryEnded = !MainController::GetInstance().IsInitialized();
        running = ApplicationRunning();
        layout = ReadAll(PreferenceController::LayoutFilePath());
    };
    delegate->willTerminate();
    delegate->willTerminate();
    delegate->closeMainWindow();
    EXPECT_EQ(host.count("release"), 0);
    EXPECT_EQ(host.count("terminate"), 1);
    EXPECT_EQ(host.events.back(), "terminate");
    // As main does once the window is destroyed.
    delegate->releaseOneCopyLock();
    delegate->releaseOneCopyLock();
    EXPECT_EQ(host.count("release"), 1);
    EXPECT_TRUE(libraryEnded);
    EXPECT_EQ(running, 0);
    EXPECT_NE(layout.find("<integer>1234</integer>"), std::string::npos);
    EXPECT_GE(CountLines("APP_END,OK"), 1u);
    apptest::LockHolder next(apptest::LockFilePath(host.lockRoot));
    EXPECT_TRUE(next.took);
}

// An unreadable folder falls back to Pictures, then to the root; the choice is saved.
TEST_F(AppDelegateTest, AMissingFolderFallsBackAndIsSaved) {
    struct Case {
        bool picturesExist;
        std::string expected; // empty: the Pictures folder
    };
    for (const Case& c : {Case{true, ""}, Case{false, "/"}}) {
        SetSavedFolder((folders.path / "gone").string(), false);
        if (!c.picturesExist)
            host.pictures = (folders.path / "no-pictures").string();
        const std::string expected = c.expected.empty() ? host.pictures : c.expected;
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(Config().FolderPath.Get(), expected);
        EXPECT_NE(ReadAll(PreferenceController::ConfigFilePath()).find("<string>" + expected + "</string>"),
                  std::string::npos);
        delegate->willTerminate();
        delegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
    }
}

// After a crash in a folder that still exists, Cancel goes to the newest other existing folder
// of the history, else to Pictures, or to the Desktop when the crash was in Pictures.
TEST_F(AppDelegateTest, CrashRecoveryChoosesTheNextFolder) {
    const std::string other = (folders.path / "other").string();
    const std::string work = (folders.path / "work").string();
    fs::create_directories(other);
    fs::create_directories(work);
    struct Case {
        const char* name;
        std::string crashed;
        std::vector<std::string> history;
        int32_t answer;
        std::string expected;
    };
    const std::string pictures = host.pictures;
    const Case cases[] = {
        {"continue", work, {}, DialogResultOK, work},
        {"cancel in Pictures, empty history", pictures, {}, DialogResultCancel, home.desktop.string()},
        {"cancel elsewhere, empty history", work, {}, DialogResultCancel, pictures},
        {"cancel with history",
         work,
         {(folders.path / "missing").string(), work, other},
         DialogResultCancel,
         other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathHistory* history = PathHistory::CreateInstance(10);
        for (auto it = c.history.rbegin(); it != c.history.rend(); ++it)
            history->AddPath(*it, *it);
        SetSavedFolder(c.crashed, true);
        dialogs.ran.clear();
        dialogs.answers = {DialogAnswer{c.answer, {}}};
        host.window.refreshed.clear();
        const size_t failures = CountLines("SELECT_FOLDER,NG");

        delegate->applicationDidFinishLaunching();
        ASSERT_EQ(dialogs.ran.size(), 1u);
        EXPECT_EQ(dialogs.ran[0].kind, "FolderLodingAlertWindowController");
        EXPECT_EQ(CountLines("SELECT_FOLDER,NG"), failures + 1);
        EXPECT_EQ(Config().FolderPath.Get(), c.expected);
        const std::vector<std::string> refreshed = c.answer == DialogResultCancel
                                                       ? std::vector<std::string>{c.expected}
                                                       : std::vector<std::string>{};
        EXPECT_EQ(host.window.refreshed, refreshed);
        if (!c.history.empty()) {
            EXPECT_EQ(PathHistory::GetInstance()->GetList().front().FullPath, c.expected);
        }
        delegate->willTerminate();
        delegate = std::make_unique<AppDelegate>(host, dispatcher, dialogs);
    }
}

} // namespace

} // namespace appdelegate_test
