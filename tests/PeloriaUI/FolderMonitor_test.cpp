/*
 * Checks which folders a monitor keeps in its list, how it matches event paths to them, and what
 * it reports for real changes on disk. The list and matching tests work on plain strings and need
 * no event loop. The watcher tests make the application first and then run its events for a while,
 * since reports reach the delegate only while events are processed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DebugLog.h"
#include "TempDir.h"
#include "UiTestApp.h"
#include "Views/LeftPain/FolderSelectPain/FolderMonitor.h"

namespace FolderMonitor_test {

namespace {

// Keeps each call as its own batch, so a test can tell one report of several changes from several
// reports.
class RecordingMonitorDelegate : public FolderMonitorDelegate {
public:
    void folderMonitorDidChangeFolder(FolderMonitor*, const std::vector<std::string>& folders) override {
        m_batches.push_back(folders);
    }
    std::vector<std::vector<std::string>> m_batches;
};

// Keeps processing events until the time is up, even when none are waiting, so that late
// notifications and timers still get their turn.
void RunEventsFor(int msec) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < msec)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(FolderMonitorTest, ListDropsRootButSetterKeepsIt) {
    FolderMonitor monitor;
    EXPECT_FALSE(monitor.checkFolders());
    monitor.startMonitoring(); // no list: stays stopped
    EXPECT_FALSE(monitor.isRunning());
    // This setter drops every "/" from the list, whereas setCheckFolders below stores the list as
    // given.
    monitor.setMonitoringFolders({"/", "/a", "/"});
    EXPECT_EQ(*monitor.checkFolders(), std::vector<std::string>{"/a"});
    monitor.setCheckFolders(std::vector<std::string>{"/", "/b"});
    EXPECT_EQ(*monitor.checkFolders(), (std::vector<std::string>{"/", "/b"}));
}

// Paths are compared in a normal form without dots or a final slash: "/data/x/../a/" becomes
// "/data/a" and matches. The answer keeps the events' own spelling, order and repeats. A subfolder
// or a parent of a watched folder does not match.
TEST(FolderMonitorTest, EventsMatchWatchedFoldersInStandardForm) {
    FolderMonitor monitor;
    monitor.setCheckFolders(std::vector<std::string>{"/data/a", "/data/b/"});
    const std::vector<std::string> events{"/data/a/", "/data/c", "/data/./b", "/data/a", "/data/x/../a/"};
    EXPECT_EQ(monitor.matchEvents(events),
              (std::vector<std::string>{"/data/a/", "/data/./b", "/data/a", "/data/x/../a/"}));
    EXPECT_TRUE(monitor.matchEvents({"/data/a/sub", "/data"}).empty());
}

TEST(FolderMonitorTest, RealWatcherReportsOnlyWatchedFoldersOnce) {
    uitest::App();
    testsupport::TempDir temp;
    const std::string watched = (temp / "watched").string();
    std::filesystem::create_directories(temp / "watched/sub");
    RecordingMonitorDelegate delegate;
    FolderMonitor monitor;
    monitor.setDelegate(&delegate);
    monitor.setMonitoringFolders({watched, (temp / "missing").string()});
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isRunning()); // the missing folder is skipped

    // This changes the entries of "sub" and not those of "watched", so it must stay silent.
    std::filesystem::create_directories(temp / "watched/sub/deeper"); // not watched
    RunEventsFor(300);
    EXPECT_TRUE(delegate.m_batches.empty());

    std::filesystem::create_directory(temp / "watched/one");
    std::filesystem::create_directory(temp / "watched/two");
    RunEventsFor(400);
    ASSERT_EQ(delegate.m_batches.size(), 1U); // one batch for both
    // The report names the watched folder and not the new folder inside it.
    for (const std::string& path : delegate.m_batches.front())
        EXPECT_EQ(path, watched);

    monitor.stopMonitoring();
    std::filesystem::create_directory(temp / "watched/three");
    RunEventsFor(300);
    EXPECT_EQ(delegate.m_batches.size(), 1U);
}

// The trace log is the evidence here: the attempt to start must be written, while stopping a
// monitor that never ran must leave no line.
TEST(FolderMonitorTest, NothingWatchableLeavesItStoppedAndStoppingTwiceWritesNothing) {
    uitest::App();
    testsupport::TempDir temp;
    std::filesystem::create_directory(temp / "ovdbg");
    const std::filesystem::path log = temp / "ovdbg/trace.log";
    DebugLogOpen(log.c_str());
    FolderMonitor monitor;
    monitor.setMonitoringFolders({(temp / "missing").string()});
    monitor.startMonitoring();
    EXPECT_FALSE(monitor.isRunning());
    monitor.stopMonitoring();
    // Closed before it is read, so that the file holds everything written.
    DebugLogClose();
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("---> startMonitoring"), std::string::npos);
    EXPECT_EQ(text.find("stopMonitoring"), std::string::npos);
}

} // namespace FolderMonitor_test
