/*
 * Checks how notification codes sent from worker threads turn into calls on a main window host,
 * and on which thread each call lands. A fake host writes every recorded call into one locked list
 * with a thread label. The fixture's Send dispatches a code from a fresh thread while the test's
 * own thread serves the Qt event queue, since some codes wait for that queue before they return.
 * Tests then compare the recorded list, the selection, the log files or the saved preferences with
 * what the code should have caused. The home folder and logs are set up once per process and
 * shared by the tests, while the host and the dispatch are new for each test. The last test
 * replaces Send with a real folder observer that runs on its own thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ActiveImageRecollection.h"
#include "Controller/MainWindowNotifyCallback.h"
#include "DebugLog.h"
#include "Dispatcher.h"
#include "FileController.h"
#include "PreferenceController.h"
#include "TempDir.h"
#include "TestLogger.h"
#include "ThreadObserveFile.h"
#include "UiTestApp.h"

#include <QCoreApplication>

namespace MainWindowNotifyCallback_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::TempDir;

// One home for the process, set before anything asks for the Pictures folder: the operation log,
// the trace log and the stores live in it.
struct NotifyHome {
    // Must stay the first member: the paths below are built from it, and members are initialized
    // in the order they are declared.
    TempDir dir;
    fs::path home = dir.Path() / "home";
    fs::path pictures = home / "Pictures";
    fs::path logs = dir.Path() / "logs";
    // The environment is changed before any folder or log is created, and existing values are
    // overwritten, so the real home of the user running the tests is not used. Creating Pictures
    // also creates the home folder above it.
    NotifyHome() {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        fs::create_directories(pictures);
        fs::create_directories(logs);
        // The logs folder has to exist by now, because both logs are placed in it.
        TestLogger::CreateInstance((logs / "TestLog").string(), ".csv");
        DebugLogOpen((logs / "trace.log").c_str());
    }
    // Built on the first call and kept until the process ends, so the variables are set once and
    // later tests find the same folders and the same logs.
    static NotifyHome& Get() {
        static NotifyHome instance;
        return instance;
    }
    static std::string ReadAll(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Finds the log by its extension instead of a fixed name, and returns the text of the first
    // .csv file met, or an empty string when there is none. A second .csv file in this folder
    // would make the choice depend on directory order.
    std::string OperationLog() const {
        for (const auto& entry : fs::directory_iterator(logs))
            if (entry.path().extension() == ".csv")
                return ReadAll(entry.path());
        return {};
    }
};

// Records every call with the thread it came on: "here" (the sender), "main" or "background".
class FakeNotifyHost : public IMainWindowNotifyHost {
public:
    // Whatever thread builds the host counts as the main one, so the fixture has to be constructed
    // on the thread that later serves the Qt events.
    FakeNotifyHost() : m_mainThread(std::this_thread::get_id()) {}

    // Holds until the next call. Each new sending thread must register itself before it
    // dispatches, or its calls are labelled "background".
    void SetSender(std::thread::id sender) { m_sender = sender; }
    // Returns a copy taken under the lock, so a test can walk the list while other threads go on
    // recording.
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void ClearCalls() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }
    bool Called(const std::string& call) {
        const auto calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The sender is compared first, so when a test dispatches from the main thread itself the
    // label is "here", not "main". Calls from neither thread become "background". For example,
    // "lock" from the sender is stored as "lock@here".
    void Record(const std::string& call) {
        const std::thread::id id = std::this_thread::get_id();
        const char* on = id == m_sender ? "here" : id == m_mainThread ? "main" : "background";
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call + "@" + on);
    }

    QtDispatcher m_dispatcher{2};
    // Borrowed pointers, null unless a test lends its own local objects. The host never deletes
    // them.
    PreferenceController* m_preferences = nullptr;
    ThreadObserveFile* m_observer = nullptr;
    FileController* m_registry = nullptr;
    // Answers the host gives to the dispatch; a test changes them before it sends a code.
    bool m_customSlots = true;
    bool m_refusePictures = false;
    bool m_changedFolder = false;
    // Shares just id1 with the default list below, so limiting this selection to that list gives
    // "id1", which the search-finished expectations rely on.
    ThumbnailListData m_selected{"id1", "id2"};
    // Set, the pane's selection is what was last set, and the hook runs where the dispatch reads
    // the selection or the list it limits the selection to.
    bool m_keepsSelection = false;
    std::function<void()> m_onRead;
    // Recursive because a thread that already holds it may call SetSelection, which takes it
    // again. The opener thread in the selection test does exactly that.
    std::recursive_mutex m_selectionLock;
    ThumbnailListData m_list{"id1", "id3"};
    // Number of the latest list built. loadThumbnailData raises it and setDataSource compares
    // against it, so a list handed over with a stale or foreign number shows up as a different
    // call text.
    uint64_t m_built = 0;

    Dispatcher& dispatcher() override { return m_dispatcher; }
    PreferenceController* preferenceController() override { return m_preferences; }
    ThreadObserveFile* folderObserver() override { return m_observer; }
    ThreadObserveCamera* cameraMonitor() override { return nullptr; }
    FileController* fileRegistry() override { return m_registry; }
    bool IsCustomSettingSupported() override { return m_customSlots; }
    int64_t EnumCustomSettings() override {
        Record("EnumCustomSettings");
        return 0;
    }
    void ClearCustomSettings() override { Record("ClearCustomSettings"); }
    // The copy is taken before the hook runs. A selection set from the hook therefore makes the
    // returned value outdated, which is the situation the selection test needs.
    ThumbnailListData copySelectedList() override {
        const ThumbnailListData selected = Selection();
        Reading();
        return selected;
    }
    // Runs the job on the calling thread with the lock held throughout, so a read and the write
    // that depends on it can form one step that SetSelection on another thread cannot split.
    void underSelectionLock(const std::function<void()>& job) override {
        std::lock_guard lock(m_selectionLock);
        job();
    }
    // What another thread does to the selection: opened files, a restore.
    void SetSelection(const ThumbnailListData& list) {
        // The selection lock comes first and the data mutex second. Selection and
        // setSelectedFileIDList take just the mutex, so they still work on a thread that runs
        // inside underSelectionLock, and no path takes the two in the opposite order.
        std::lock_guard selection(m_selectionLock);
        std::lock_guard lock(m_mutex);
        m_selected = list;
    }
    ThumbnailListData Selection() {
        std::lock_guard lock(m_mutex);
        return m_selected;
    }
    bool isChangedFolder() override { return m_changedFolder; }
    // Stores the flag as well as recording it, so a dispatch that clears it finds it cleared on
    // the next code. Booleans are recorded as 0 or 1.
    void setIsChangedFolder(bool changed) override {
        m_changedFolder = changed;
        Record("setIsChangedFolder(" + std::to_string(changed) + ")");
    }
    void setIsFolderSearching(bool searching) override {
        Record("setIsFolderSearching(" + std::to_string(searching) + ")");
    }
    // By default the list is recorded but not kept, so m_selected stays the same from one row of a
    // table test to the next.
    void setSelectedFileIDList(const ThumbnailListData& list) override {
        Record("setSelectedFileIDList(" + Join(list) + ")");
        if (m_keepsSelection) {
            std::lock_guard lock(m_mutex);
            m_selected = list;
        }
    }
    void setDataSource(const ThumbnailListData& list, uint64_t number) override {
        // The list goes with the number it was built under.
        Record(number == m_built ? "setDataSource(" + Join(list) + ")" : "setDataSource(another number)");
    }
    void lockThumbnailPainData() override { Record("lock"); }
    void unlockThumbnailPainData() override { Record("unlock"); }
    void resetProgressNum() override { Record("resetProgressNum"); }
    void setProgressNum(int32_t percent) override {
        Record("setProgressNum(" + std::to_string(percent) + ")");
    }
    void setProgressHidden(bool hidden) override {
        Record("setProgressHidden(" + std::to_string(hidden) + ")");
    }
    void hideProgress() override { Record("hideProgress"); }
    void setIsFolderLoading(bool loading) override {
        Record("setIsFolderLoading(" + std::to_string(loading) + ")");
    }
    void closeDocMenu() override { Record("closeDocMenu"); }
    // Gives the list a new number and copies it before the hook runs, so anything changed from the
    // hook is missing from the returned list, as with a file opened while the list was being
    // built.
    ThumbnailListData loadThumbnailData(uint64_t& number) override {
        Record("loadThumbnailData");
        number = ++m_built;
        const ThumbnailListData list = m_list;
        Reading();
        return list;
    }
    // Keeps the ids of the current selection that also occur in the list, in selection order: "id1
    // id2" against "id1 id3" leaves "id1". It reads the selection at the moment of the call, not a
    // copy taken earlier by the dispatch.
    ThumbnailListData getExistSelectedFileList(const ThumbnailListData& list) override {
        ThumbnailListData kept;
        for (const std::string& id : Selection())
            if (std::find(list.begin(), list.end(), id) != list.end())
                kept.push_back(id);
        return kept;
    }
    void updateThumbnailPain(bool rebuild) override {
        Record("updateThumbnailPain(" + std::to_string(rebuild) + ")");
    }
    void updateDisplayThumbnailPain() override { Record("updateDisplayThumbnailPain"); }
    void updateThumbnailPainWithFileID(const std::string& fileID) override {
        Record("updateThumbnailPainWithFileID(" + fileID + ")");
    }
    // Refuses just the Pictures folder, and only when a test asks for it. Other paths go to the
    // interface's own check, so real folders have to exist on disk.
    bool isValidFolder(const std::string& path) override {
        if (m_refusePictures && path == NotifyHome::Get().pictures.string())
            return false;
        return IMainWindowNotifyHost::isValidFolder(path);
    }
    void restoreActiveThumbnail(const std::string& path) override {
        Record("restoreActiveThumbnail(" + path + ")");
    }
    void selectFallbackFolder(const std::string& folder) override {
        Record("selectFallbackFolder(" + folder + ")");
    }
    void doCameraConnectedProcess(bool connected) override {
        Record("doCameraConnectedProcess(" + std::to_string(connected) + ")");
    }
    void setCameraName(const std::string& name) override { Record("setCameraName(" + name + ")"); }
    void resetTitlePainView() override { Record("resetTitlePainView"); }
    // The values are joined by commas in parameter order, so a record with 7 in the first place
    // and 15 in the fifth reads "7,0,0,0,15,0,0,0".
    void setBatteryRemain(int64_t b1, int64_t b2, int64_t g1, int64_t g2, int64_t r1, int64_t r2, int64_t rg1,
                          int64_t rg2) override {
        std::string values;
        for (int64_t value : {b1, b2, g1, g2, r1, r2, rg1, rg2})
            values += (values.empty() ? "" : ",") + std::to_string(value);
        Record("setBatteryRemain(" + values + ")");
    }
    void updateFileInfo(const std::string& oldID, const std::string& newID, bool redraw) override {
        Record("updateFileInfo(" + oldID + "," + newID + "," + std::to_string(redraw) + ")");
    }
    void closeCopyProfileWindow() override { Record("closeCopyProfileWindow"); }
    void createFavoritesFileIDList(const ThumbnailListData& list) override {
        Record("createFavoritesFileIDList(" + Join(list) + ")");
    }
    void doConvertFavorites() override { Record("doConvertFavorites"); }
    void initializeHistogramPain() override { Record("initializeHistogramPain"); }
    void setCameraError(int64_t code, const std::string& message) override {
        Record("setCameraError(" + std::to_string(code) + "," + message + ")");
    }
    void refusedChangeDropped(const std::string& fileID) override {
        Record("refusedChangeDropped(" + fileID + ")");
    }

private:
    // The hook runs once.
    void Reading() {
        // The hook is taken out of the member before it is called, so a read made while it runs,
        // or any later one, does not start it again.
        if (const std::function<void()> hook = std::exchange(m_onRead, nullptr))
            hook();
    }
    // Ids are separated by single spaces and an empty list gives an empty text, so a call with no
    // ids reads "name()".
    static std::string Join(const ThumbnailListData& list) {
        std::string text;
        for (const std::string& id : list)
            text += (text.empty() ? "" : " ") + id;
        return text;
    }

    const std::thread::id m_mainThread;
    std::thread::id m_sender;
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Serves the main thread until the condition holds; false after the limit.
template <typename Condition> bool PumpUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
    // The condition is tested before the clock, so a condition that already holds succeeds without
    // serving any event. Each round serves the queue for about 10 ms at most, which keeps the
    // limit effective even when events keep coming.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// GoogleTest builds a new fixture for each test, so the recorded calls and what the dispatch
// remembers (last camera, battery, changed files) start fresh. Within one test they carry over
// from one Send to the next.
class NotifyDispatchTest : public ::testing::Test {
public:
    // The home must be in place before the Qt application exists, so that nothing the application
    // looks up at start comes from the real environment.
    void SetUp() override {
        NotifyHome::Get();
        uitest::App();
    }

    // Sends the code from a thread of its own, as the core's threads do, and serves the main thread
    // until the sender, the background jobs and the main-queue jobs it left have run. The sender
    // records "returned" when the callback came back.
    void Send(NotifyCode code, intptr_t arg1 = 0, intptr_t arg2 = 0, intptr_t arg3 = 0) {
        // The main thread pumps events until the sender reports done and joins it only then.
        // Joining first would deadlock on codes that wait for a main-queue job, because this
        // thread is the one that runs such jobs.
        std::atomic<bool> done{false};
        std::thread sender([&] {
            m_host.SetSender(std::this_thread::get_id());
            m_dispatch.dispatch(m_host, code, arg1, arg2, arg3);
            // Its place in the list shows whether the dispatch waited: main-queue work recorded
            // before "returned" was waited for, work after it was left behind.
            m_host.Record("returned");
            done = true;
        });
        EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
        sender.join();
        // Background jobs are finished first, so that main-queue work they post is also served by
        // the event round that follows.
        m_host.m_dispatcher.WaitForBackground();
        QCoreApplication::processEvents();
    }

    // Takes its argument by value, so the caller's list keeps its recorded order.
    static std::vector<std::string> Sorted(std::vector<std::string> calls) {
        std::sort(calls.begin(), calls.end());
        return calls;
    }

    FakeNotifyHost m_host;
    MainWindowNotifyDispatch m_dispatch;
};

// The rows share one host and one dispatch, so their order matters. The first row marks files as
// changed; the search progress row clears that mark before the search-finished row, which
// otherwise would leave out the progress and selection calls it expects.
TEST_F(NotifyDispatchTest, EveryCodeReachesItsHandlerOnItsThread) {
    // The rows carry addresses of these objects as integers, so they must outlive the loop. Some
    // codes take the address of a std::string and others a plain character pointer; swapping the
    // two forms would make a handler read the wrong memory.
    const std::string oldID = "old-id", newID = "new-id", path = "/p/x.ORW", fileID = "edited-id",
                      droppedID = "id7";
    // Passed by address too. The first is reported as 8196 (0x2004), the same as when no code is
    // given, and the second unchanged as 4099 (0x1003).
    const int64_t notOpened = 0x91001, cameraGone = 0x1003;
    tagBATTERY_INFO battery;
    // Fields left alone stay at their defaults and appear as zeros in the expected battery call.
    battery.bodyBatteryInfo = 7;
    battery.bodyBatteryRatio = 15;
    // The observer's counters are globals that the dispatch reads itself: 1 of 3 gives the 33
    // expected in the search progress row.
    g_observeTotalCount = 3;
    g_observeDoneCount = 1;
    const std::string pictures = NotifyHome::Get().pictures.string();
    struct Row {
        NotifyCode code;
        intptr_t arg1, arg2, arg3;
        std::vector<std::string> calls; // in any order
    };
    // Error codes are written in hex when sent and in decimal when expected: 0x91002 is 593922 and
    // 0x2005 is 8197. The last row sends an unknown code and expects it to be ignored.
    const Row rows[] = {
        {NOTIFY_FILES_CHANGED,
         0,
         0,
         0,
         {"setSelectedFileIDList(id1 id2)@here", "updateThumbnailPain(0)@here"}},
        {NOTIFY_PROFILE_DELETE_FAILED, reinterpret_cast<intptr_t>("/a/b.ORW"), 0, 0, {}},
        {NOTIFY_FILE_ERROR,
         0x91002,
         reinterpret_cast<intptr_t>("/a"),
         reinterpret_cast<intptr_t>("img.jpeg"),
         {"setCameraError(593922,/a/img.jpeg)@here"}},
        {NOTIFY_ATTACHED_PROFILE_ERROR,
         reinterpret_cast<intptr_t>(&path),
         0,
         0,
         {"setCameraError(8196,/p/x.ORW)@here"}},
        // A profile that could not be written reads as the write alert, another failure as itself.
        {NOTIFY_ATTACHED_PROFILE_ERROR,
         reinterpret_cast<intptr_t>(&path),
         reinterpret_cast<intptr_t>(&notOpened),
         0,
         {"setCameraError(8196,/p/x.ORW)@here"}},
        {NOTIFY_ATTACHED_PROFILE_ERROR,
         reinterpret_cast<intptr_t>(&path),
         reinterpret_cast<intptr_t>(&cameraGone),
         0,
         {"setCameraError(4099,/p/x.ORW)@here"}},
        {NOTIFY_REFUSED_CHANGE_DROPPED,
         reinterpret_cast<intptr_t>(&droppedID),
         0,
         0,
         {"refusedChangeDropped(id7)@here"}},
        {NOTIFY_FOLDER_SEARCH_PROGRESS,
         0,
         0,
         0,
         {"setIsFolderSearching(1)@here", "setProgressNum(33)@here", "setProgressHidden(0)@here",
          "setIsFolderLoading(1)@here"}},
        {NOTIFY_FOLDER_SEARCH_FINISHED,
         0,
         0,
         0,
         {"loadThumbnailData@here", "setProgressNum(100)@here", "hideProgress@here",
          "setSelectedFileIDList(id1)@here", "setIsFolderSearching(0)@here", "setIsFolderLoading(0)@here",
          "lock@here", "setDataSource(id1 id3)@main", "unlock@here",
          "createFavoritesFileIDList(id1 id3)@here", "doConvertFavorites@main"}},
        {NOTIFY_RELOAD_THUMBNAILS,
         reinterpret_cast<intptr_t>(&newID),
         0,
         0,
         {"loadThumbnailData@here", "lock@here", "setDataSource(id1 id3)@main", "unlock@here"}},
        {NOTIFY_THUMBNAILS_CHANGED, 0, 0, 0, {"updateThumbnailPain(1)@here"}},
        {NOTIFY_FILE_UPDATED,
         reinterpret_cast<intptr_t>(&oldID),
         reinterpret_cast<intptr_t>(&newID),
         0,
         {"updateFileInfo(old-id,new-id,1)@here"}},
        {NOTIFY_UPDATE_PROGRESS, 0, 0, 0, {"updateDisplayThumbnailPain@main"}},
        {NOTIFY_CAMERA_OPEN_FAILED, 0x2003, 0, 0, {"setCameraError(8195,)@here"}},
        {NOTIFY_CAMERA_INQUIRE_FAILED,
         reinterpret_cast<intptr_t>("cam"),
         0x1004,
         0,
         {"setCameraError(4100,)@here"}},
        {NOTIFY_CAMERA_INQUIRE_FAILED, reinterpret_cast<intptr_t>("cam"), 0, 0, {"setCameraError(0,)@here"}},
        {NOTIFY_THUMBNAIL_CHANGED,
         reinterpret_cast<intptr_t>(&fileID),
         0,
         0,
         {"updateThumbnailPainWithFileID(edited-id)@here"}},
        {NOTIFY_FOLDER_INVALID,
         reinterpret_cast<intptr_t>("/gone"),
         0,
         0,
         {"setIsChangedFolder(1)@here", "selectFallbackFolder(" + pictures + ")@main"}},
        {NOTIFY_CAMERA_CONNECTED,
         reinterpret_cast<intptr_t>("ORVANTIS X1    V1.0"),
         reinterpret_cast<intptr_t>(&battery),
         0,
         {"setCameraName(ORVANTIS X1    V1.0)@here", "doCameraConnectedProcess(1)@background",
          "EnumCustomSettings@here"}},
        {NOTIFY_CAMERA_DISCONNECTED,
         0x2005,
         0,
         0,
         {"ClearCustomSettings@here", "closeCopyProfileWindow@main", "closeDocMenu@main",
          "resetTitlePainView@here", "setCameraError(8197,)@here", "doCameraConnectedProcess(0)@background"}},
        {NOTIFY_BATTERY_CHANGED,
         reinterpret_cast<intptr_t>(&battery),
         0,
         0,
         {"setBatteryRemain(7,0,0,0,15,0,0,0)@here"}},
        {NOTIFY_BATTERY_CHANGED, 0, 0, 0, {"setBatteryRemain(0,0,0,0,0,0,0,0)@here"}},
        {NOTIFY_PREFERENCES_CHANGED, 0, 0, 0, {"initializeHistogramPain@here"}},
        {0x4242, 1, 2, 3, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.code);
        // Drops the calls of the row before, so each comparison covers one code.
        m_host.ClearCalls();
        Send(row.code, row.arg1, row.arg2, row.arg3);
        std::vector<std::string> calls = m_host.Calls();
        std::vector<std::string> expected = row.calls;
        // Work handed to the main queue asynchronously may run after the sender returned.
        calls.erase(std::remove(calls.begin(), calls.end(), "returned@here"), calls.end());
        // The full lists are compared, so an extra call fails the row just as a lost one does.
        // Both are sorted because calls from different threads have no fixed order here.
        EXPECT_EQ(Sorted(calls), Sorted(expected));
    }
}

// Compares the lists unsorted, with "returned" last. The reload also has to hold the pane's lock
// on the sender while the main thread sets the data, hence "lock" before and "unlock" after
// setDataSource.
TEST_F(NotifyDispatchTest, WaitingCodesReturnOnlyAfterTheMainThreadRanThem) {
    const std::string newID = "new-id";
    Send(NOTIFY_RELOAD_THUMBNAILS, reinterpret_cast<intptr_t>(&newID));
    EXPECT_EQ(m_host.Calls(),
              (std::vector<std::string>{"loadThumbnailData@here", "lock@here", "setDataSource(id1 id3)@main",
                                        "unlock@here", "returned@here"}));
    m_host.ClearCalls();
    Send(NOTIFY_UPDATE_PROGRESS);
    EXPECT_EQ(m_host.Calls(), (std::vector<std::string>{"updateDisplayThumbnailPain@main", "returned@here"}));
}

TEST_F(NotifyDispatchTest, WaitingCodeOnTheMainThreadRunsInlineAndIsTraced) {
    // Dispatches directly, without Send. Waiting for the main queue here would never end, since
    // this thread is the one that serves it, so the handler has to run the job at once.
    m_host.SetSender(std::this_thread::get_id());
    m_dispatch.dispatch(m_host, NOTIFY_UPDATE_PROGRESS, 0, 0, 0);
    EXPECT_EQ(m_host.Calls(), std::vector<std::string>{"updateDisplayThumbnailPain@here"});
    const fs::path trace = NotifyHome::Get().logs / "trace.log";
    // The trace is closed before it is read, so that the text is in the file, and opened again
    // afterwards for the tests that follow.
    DebugLogClose();
    EXPECT_NE(
        NotifyHome::ReadAll(trace).find("NOTIFY_UPDATE_PROGRESS arrived on the main thread: run inline"),
        std::string::npos);
    DebugLogOpen(trace.c_str());
}

TEST_F(NotifyDispatchTest, FallbackWithoutPicturesFolderGoesHome) {
    // With Pictures refused, the next choice is the home folder, which exists and passes the
    // ordinary check.
    m_host.m_refusePictures = true;
    Send(NOTIFY_FOLDER_INVALID, reinterpret_cast<intptr_t>("/gone"));
    EXPECT_TRUE(m_host.Called("selectFallbackFolder(" + NotifyHome::Get().home.string() + ")@main"));
}

TEST_F(NotifyDispatchTest, SearchProgressFromTheObserverCounters) {
    // Percentages are cut, not rounded: 2 of 3 gives 66 and 1 of 200 gives 0. More done than the
    // total stays at 100, and a total of zero or below gives 0 instead of a division.
    struct Row {
        int32_t total, done, percent;
    } rows[] = {{0, 0, 0},  {-1, 5, 0},  {3, 0, 0},   {3, 1, 33},
                {3, 2, 66}, {3, 3, 100}, {3, 4, 100}, {200, 1, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(MainWindowNotifyDispatch::searchProgress(row.total, row.done), row.percent)
            << row.done << " of " << row.total;
    // The same arithmetic once more, this time through the global counters and the notification.
    // They are set before Send starts its thread, so the sender sees the new values.
    for (const Row& row : {Row{0, 0, 0}, Row{3, 3, 100}, Row{3, 1, 33}}) {
        g_observeTotalCount = row.total;
        g_observeDoneCount = row.done;
        m_host.ClearCalls();
        Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
        EXPECT_TRUE(m_host.Called("setProgressNum(" + std::to_string(row.percent) + ")@here"));
    }
}

TEST_F(NotifyDispatchTest, ChangedFolderRestartsTheProgressOnce) {
    // The first progress code uses up the flag: it resets the progress and stores 0 in the host,
    // so the second code finds nothing to restart.
    m_host.m_changedFolder = true;
    Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
    EXPECT_TRUE(m_host.Called("resetProgressNum@here"));
    EXPECT_TRUE(m_host.Called("setIsChangedFolder(0)@here"));
    m_host.ClearCalls();
    Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
    EXPECT_FALSE(m_host.Called("resetProgressNum@here"));
}

TEST_F(NotifyDispatchTest, FilesAddedDuringTheSearchLeaveProgressAndSelectionAlone) {
    // The mark is off after a progress code, goes on with a file change, and is still on when the
    // search ends, which is when it takes effect.
    Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
    EXPECT_FALSE(m_dispatch.filesChangedDuringSearch());
    Send(NOTIFY_FILES_CHANGED);
    EXPECT_TRUE(m_dispatch.filesChangedDuringSearch());
    m_host.ClearCalls();
    Send(NOTIFY_FOLDER_SEARCH_FINISHED);
    // The new list must still reach the pane; what is left out is the finished progress display
    // and the narrowing of the selection to id1.
    for (const char* skipped :
         {"setProgressNum(100)@here", "hideProgress@here", "setSelectedFileIDList(id1)@here"})
        EXPECT_FALSE(m_host.Called(skipped)) << skipped;
    EXPECT_TRUE(m_host.Called("setDataSource(id1 id3)@main"));
    // The next search starts clean.
    Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
    EXPECT_FALSE(m_dispatch.filesChangedDuringSearch());
}

// Files opened (or a restore) set the selection while the dispatch reads it or builds the list it
// limits it to: what the dispatch sets after must not be older than that selection.
TEST_F(NotifyDispatchTest, ASelectionSetWhileTheDispatchReadsIsNotOverwritten) {
    const ThumbnailListData opened{"id1", "id2"};
    // Covers both ways to read: one code copies the selection, the other builds a list to limit
    // it. The hook fires at whichever of those reads comes first.
    for (const NotifyCode code : {NOTIFY_FILES_CHANGED, NOTIFY_FOLDER_SEARCH_FINISHED}) {
        SCOPED_TRACE(code);
        // A search that no file change interrupted limits the selection to its list.
        Send(NOTIFY_FOLDER_SEARCH_PROGRESS);
        m_host.m_keepsSelection = true;
        // An outdated write would put back "id1" alone and lose id2, so the final comparison can
        // tell the two outcomes apart.
        m_host.SetSelection({"id1"});
        // The list was built before id2 was opened.
        m_host.m_list = {"id1", "id3"};
        std::atomic<bool> waiting{false}, set{false};
        std::thread opener;
        // Runs on the sending thread in the middle of the dispatch. The selection is set from
        // another thread because the lock is recursive and would let the sending thread straight
        // through.
        m_host.m_onRead = [&] {
            opener = std::thread([&] {
                // Tries the lock first so that a failed try can be announced before blocking.
                // Without that signal the hook would wait for a selection that cannot be set until
                // the dispatch releases the lock, and both threads would hang.
                std::unique_lock lock(m_host.m_selectionLock, std::try_to_lock);
                if (!lock.owns_lock()) {
                    waiting = true;
                    lock.lock();
                }
                m_host.SetSelection(opened);
                set = true;
            });
            // The opener either set its selection or waits for the dispatch to finish.
            while (!waiting && !set)
                std::this_thread::yield();
        };
        // Send joins the sender, so the thread object assigned in the hook can be used here. The
        // opener may still be waiting for the lock at that point, so it is joined before the
        // selection is read.
        Send(code);
        opener.join();
        EXPECT_EQ(m_host.Selection(), opened);
    }
}

TEST_F(NotifyDispatchTest, EmptySelectionIsNotHandedToThePane) {
    // With nothing selected the pane is still redrawn, but no setSelectedFileIDList call is made.
    m_host.m_selected.clear();
    Send(NOTIFY_FILES_CHANGED);
    EXPECT_EQ(m_host.Calls(), (std::vector<std::string>{"updateThumbnailPain(0)@here", "returned@here"}));
}

TEST_F(NotifyDispatchTest, FileErrorsAreReportedOnlyForImageNames) {
    // The text after the last dot decides, in either case: "c.TIFF" counts and "f.jpg.txt" does
    // not. A name without a dot is matched as a whole, so "ORW" counts, while an empty name is not
    // reported.
    struct Row {
        const char* name;
        bool reported;
    } rows[] = {{"img.jpeg", true}, {"img.HEIC", false}, {"a.JPG", true},  {"b.tif", true},
                {"c.TIFF", true},   {"d.orw", true},     {"e.png", false}, {"ORW", true},
                {"", false},        {"f.jpg.txt", false}};
    for (const Row& row : rows) {
        m_host.ClearCalls();
        Send(NOTIFY_FILE_ERROR, 0x91002, reinterpret_cast<intptr_t>("/a"),
             reinterpret_cast<intptr_t>(row.name));
        EXPECT_EQ(m_host.Called("setCameraError(593922,/a/" + std::string(row.name) + ")@here"), row.reported)
            << row.name;
        // A reported name leaves the error and "returned", two calls; an ignored one leaves
        // "returned" alone.
        EXPECT_EQ(m_host.Calls().size(), row.reported ? 2U : 1U) << row.name;
    }
}

TEST_F(NotifyDispatchTest, CameraWithoutSlotsIsNotAskedForThem) {
    // The connection is still processed in the background; just the request for the custom
    // settings is dropped.
    m_host.m_customSlots = false;
    Send(NOTIFY_CAMERA_CONNECTED, reinterpret_cast<intptr_t>("cam"), 0);
    EXPECT_FALSE(m_host.Called("EnumCustomSettings@here"));
    EXPECT_TRUE(m_host.Called("doCameraConnectedProcess(1)@background"));
}

TEST_F(NotifyDispatchTest, LossAndFailedInquiryLogTheLastConnectedCamera) {
    // The codes below run as one sequence on the same dispatch, which remembers the camera name
    // and battery from the last connection and uses them for later log entries.
    tagBATTERY_INFO battery;
    battery.bodyBatteryInfo = 8;
    battery.bodyBatteryRatio = 60;
    Send(NOTIFY_CAMERA_CONNECTED, reinterpret_cast<intptr_t>("Loss Camera A"),
         reinterpret_cast<intptr_t>(&battery));
    EXPECT_EQ(m_dispatch.lastCameraName(), "Loss Camera A");
    EXPECT_EQ(m_dispatch.lastBatteryInfo(), battery);
    // The nonzero second argument makes this loss an NG entry; the later disconnection with 0 is
    // logged as OK. The failed inquiry names "other", yet its entry carries the remembered "Loss
    // Camera A".
    Send(NOTIFY_CAMERA_DISCONNECTED, 0, 0x1005);
    Send(NOTIFY_CAMERA_INQUIRE_FAILED, reinterpret_cast<intptr_t>("other"), 0x1004, 0);
    // A connection without a battery record forgets the old values.
    Send(NOTIFY_CAMERA_CONNECTED, reinterpret_cast<intptr_t>("Loss Camera B"), 0);
    EXPECT_EQ(m_dispatch.lastBatteryInfo(), tagBATTERY_INFO());
    Send(NOTIFY_CAMERA_DISCONNECTED, 0, 0);

    // The log belongs to the whole process and other tests write to it too, so the camera names
    // here are ones no other test uses.
    const std::string log = NotifyHome::Get().OperationLog();
    EXPECT_NE(log.find(",DSC_CONNECT,OK,Loss Camera A"), std::string::npos) << log;
    EXPECT_NE(log.find(",DSC_DISCONNECT,NG,Loss Camera A"), std::string::npos) << log;
    EXPECT_NE(log.find(",DSC_CONNECT,NG,Loss Camera A"), std::string::npos) << log;
    EXPECT_NE(log.find(",DSC_DISCONNECT,OK,Loss Camera B"), std::string::npos) << log;
}

TEST_F(NotifyDispatchTest, PlainCallbackReachesTheHostItIsGiven) {
    // The free function is called on this thread without Send, so the call is labelled "here". A
    // null host must be ignored: the second call adds nothing to the list.
    m_host.SetSender(std::this_thread::get_id());
    MainWindowNotifyCallback(NOTIFY_THUMBNAILS_CHANGED, static_cast<IMainWindowNotifyHost*>(&m_host), 0, 0,
                             0);
    MainWindowNotifyCallback(NOTIFY_THUMBNAILS_CHANGED, nullptr, 0, 0, 0);
    EXPECT_EQ(m_host.Calls(), std::vector<std::string>{"updateThumbnailPain(1)@here"});
}

// Inspects nothing: the fallback test only needs the passes and their notifications.
class QuietObserveHost : public ObserveFileHost {
public:
    int64_t Inspect(const std::string&, const std::string&) override { return 0; }
    void CancelUpdate() override {}
    int64_t TrashAttachedProfile(const std::string&) override { return 0; }
    int64_t ConfiguredInterval() override { return 100; }
};

// A file opened at launch moves the observer to its folder while the pass that found the remembered
// folder gone reports it: the opened folder stays watched and its records stay.
TEST_F(NotifyDispatchTest, AGoneFolderAlreadyLeftIsNotReplaced) {
    // The observer is never started; it just holds a folder that differs from the reported
    // "/gone". That difference tells the dispatch that the report is outdated.
    TempDir chosen;
    QuietObserveHost observeHost;
    ThreadObserveFile observer(observeHost);
    FileController registry;
    observer.setFolderPath(chosen.Path().string());
    m_host.m_observer = &observer;
    m_host.m_registry = &registry;
    Send(NOTIFY_FOLDER_INVALID, reinterpret_cast<intptr_t>("/gone"));
    EXPECT_EQ(observer.FolderPath(), chosen.Path().string());
    // One more round of the main queue, so that a folder switch posted late would still show up in
    // the exact comparison below.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_host.Calls(), std::vector<std::string>{"returned@here"});
    // The observer and registry are locals and are destroyed before the fixture's host, so the
    // host must not keep pointing at them.
    m_host.m_observer = nullptr;
    m_host.m_registry = nullptr;
}

TEST_F(NotifyDispatchTest, DeletedWatchedFolderSwitchesToPicturesAndSavesIt) {
    // Runs the whole chain with real parts: the observer notices the deleted folder, the dispatch
    // falls back to Pictures, the preferences are saved and report back, and the observer searches
    // the new folder.
    NotifyHome& home = NotifyHome::Get();
    // The watched folder is a child of the temporary one, so the test can delete it and leave the
    // parent to its owner.
    TempDir watched;
    const fs::path folder = watched.Path() / "card";
    fs::create_directories(folder);
    // The Pictures folder remembers an image, which the fallback restores.
    std::ofstream(home.pictures / "remembered.jpg") << "x";
    ActiveImageRecollection::Create(10);
    ActiveImageRecollection::GetInstance()->SetActiveImage(home.pictures.string(), "remembered.jpg");

    PreferenceController preferences;
    preferences.loadConfig();
    preferences.m_preferenceConfig->FolderPath = folder.string();
    preferences.m_preferenceConfig->FolderMonitoringInterval = 100;
    FileController registry;
    QuietObserveHost observeHost;
    ThreadObserveFile observer(observeHost);
    m_host.m_preferences = &preferences;
    m_host.m_observer = &observer;
    m_host.m_registry = &registry;
    // Preference changes arrive through the free callback, with the host passed as its interface
    // pointer. The observer's codes go through the fixture's own dispatch instead.
    preferences.setCallback(MainWindowNotifyCallback, static_cast<IMainWindowNotifyHost*>(&m_host));
    observer.SetObserveInterval(100);
    observer.SetObserveCallback(
        [](NotifyCode code, void* self, intptr_t a1, intptr_t a2, intptr_t a3) {
            auto* test = static_cast<NotifyDispatchTest*>(self);
            test->m_host.SetSender(std::this_thread::get_id());
            test->m_dispatch.dispatch(test->m_host, code, a1, a2, a3);
        },
        this);
    observer.setFolderPath(folder.string());
    // Started after the callback and the folder are set, so the first pass already reports to this
    // test. Without a running observer the waits below could just time out, hence the assertion.
    ASSERT_TRUE(observer.StartObserveThread(&registry));
    // The main-queue job at the end of a search marks it as finished. Waiting for it makes sure
    // the folder was searched once before it is deleted.
    ASSERT_TRUE(PumpUntil([&] { return m_host.Called("doConvertFavorites@main"); }));

    // Calls pile up over the whole test, so looking for the entry would find the first search's
    // one. Comparing counts shows that a further search ended.
    const auto searchesEnded = [&] {
        const std::vector<std::string> calls = m_host.Calls();
        return std::count(calls.begin(), calls.end(), "doConvertFavorites@main");
    };
    const auto ended = searchesEnded();
    fs::remove_all(folder);
    const std::string pictures = home.pictures.string();
    // The checks that follow do not pump again, so they also require that the restore, the
    // changed-folder flag and the save were recorded before the main thread selected the fallback
    // folder.
    EXPECT_TRUE(PumpUntil([&] { return m_host.Called("selectFallbackFolder(" + pictures + ")@main"); }));
    EXPECT_TRUE(
        m_host.Called("restoreActiveThumbnail(" + (home.pictures / "remembered.jpg").string() + ")@here"));
    EXPECT_TRUE(m_host.Called("setIsChangedFolder(1)@here"));
    // The save reported back on the observer's thread, inside the fallback.
    EXPECT_TRUE(m_host.Called("initializeHistogramPain@here"));
    // The new folder's search runs on the observer again; it may have ended already.
    EXPECT_TRUE(PumpUntil([&] { return searchesEnded() > ended; }));
    // The observer is stopped first, then the preferences lose their callback, then leftover
    // events are served while the locals they may refer to still exist.
    observer.StopObserve();
    preferences.setCallback(nullptr, nullptr);
    QCoreApplication::processEvents();

    EXPECT_EQ(preferences.m_preferenceConfig->FolderPath.Get(), pictures);
    // A second controller loads the settings from storage, which shows that the new folder was
    // saved and not just changed in memory.
    PreferenceController reread;
    reread.loadConfig();
    EXPECT_EQ(reread.m_preferenceConfig->FolderPath.Get(), pictures);
    // Removes the process-wide instance made above, so the remembered image does not carry over
    // into other tests.
    ActiveImageRecollection::Destroy();
}

} // namespace

} // namespace MainWindowNotifyCallback_test
