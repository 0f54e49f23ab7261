/*
 * Builds a FolderView over a temporary folder tree and checks which folder it selects, what it
 * reports to its owner and which folders it watches. The view's work goes through a dispatcher
 * that keeps jobs in a queue, so a selection settles once a test drains that queue; leaving jobs
 * queued, or swapping two, lets a test place a second request or a tree change at a chosen moment.
 * Reports arrive in the recorder as strings, "change" or "select" followed by a path. The root
 * must be made before a folder is requested, and children must be read before they are fetched by
 * row.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "FolderTreeFakes.h"
#include "UiTestApp.h"

namespace FolderView_test {

using foldertest::Names;
using foldertest::TreeFixture;

namespace {

class FolderViewTest : public ::testing::Test, public TreeFixture {
protected:
    // GoogleTest calls this after the fixture's members are constructed and before the test body,
    // so the application is asked for before a test makes its view.
    void SetUp() override { uitest::App(); }
    // The top-level rows exist as soon as this returns, without a run of the dispatcher. Mounts
    // that a test wants listed from the start must therefore be set in volumes before the call.
    std::unique_ptr<FolderView> builtView() {
        auto view = makeView();
        view->makeRootOnly();
        return view;
    }
    // Clears the recorder first and drains the queue before reading it, so the result holds the
    // reports of this one request from start to settled selection.
    std::vector<std::string> request(FolderView& view, const std::string& path) {
        recorder.m_events.clear();
        view.setSelectPath(path);
        dispatcher.RunAll();
        return recorder.m_events;
    }
};

// One row of SelectionTable. A prefix of {0, 3} means row 0, Computer, and then its fourth child,
// Pictures; rows further down are not compared, so a case need not state them.
struct SelectCase {
    const char* name;
    std::string target;              // relative to home, or absolute when it begins with "/"
    std::vector<int> selectedPrefix; // first rows of the selection's index path
    std::string selected;            // the folder the tree ends on
    std::vector<std::string> events; // what the owner hears
};

} // namespace

// The mounts are given as CARD, .hiddenvol, backup and "/". The hidden one is left out, "/" gets
// no second row beside File System, and backup comes before CARD although a plain byte order would
// put the capital C first.
TEST_F(FolderViewTest, TopLevelIsStandardFoldersThenFileSystemThenVolumesUnderComputer) {
    mkdir("vol/CARD");
    mkdir("vol/.hiddenvol");
    mkdir("vol/backup");
    volumes->m_mounts = {path("vol/CARD"), path("vol/.hiddenvol"), path("vol/backup"), "/"};
    auto view = builtView();
    FolderTreeController& tree = view->treeController();
    ASSERT_EQ(tree.rowCount(), 1);
    const QModelIndex root = tree.index(0, 0);
    EXPECT_EQ(tree.data(root).toString(), "Computer");
    EXPECT_EQ(Names(view->root()->getChildren()),
              (std::vector<std::string>{"home", "Desktop", "Documents", "Pictures", "File System", "backup",
                                        "CARD"}));
    EXPECT_EQ(view->root()->getChildren()->at(4)->fullPath(), "/");
    FileSystemItemPtr card = view->root()->getChildren()->at(6);
    EXPECT_EQ(card->fullPath(), path("vol/CARD"));
    // A volume is listed under Computer, yet its parent() is the folder that holds it on the disk,
    // here vol. Code that climbs by parent() does not follow the rows of the tree.
    ASSERT_TRUE(card->parent());
    EXPECT_EQ(card->parent()->fullPath(), path("vol"));
    EXPECT_EQ(view->defaultPicturePath(), path("Pictures"));
}

// With no root there is nothing to expand: the request leaves no job behind and no selected path,
// so it does not come back to life later.
TEST_F(FolderViewTest, RequestBeforeRootIsIgnored) {
    auto view = makeView();
    view->setSelectPath(path("Pictures"));
    EXPECT_TRUE(dispatcher.m_jobs.empty());
    EXPECT_FALSE(view->selectPath());
}

TEST_F(FolderViewTest, OlderRequestFinishingLastDoesNotTakeTheSelectionBack) {
    mkdir("Pictures/samples");
    auto view = builtView();
    view->setSelectPath(path("Pictures"));
    view->setSelectPath(path("Pictures/samples"));
    // The swap needs both expansions in the queue: index 0 belongs to Pictures and index 1 to
    // samples. Were one missing, it would index past the end.
    ASSERT_EQ(dispatcher.m_jobs.size(), 2u);
    std::swap(dispatcher.m_jobs[0], dispatcher.m_jobs[1]); // the newer expansion finishes first
    dispatcher.RunAll();
    EXPECT_EQ(view->selectPath().value_or(""), path("Pictures/samples"));
}

// At start-up the configured folder is selected with a reload while opening a file selects that
// file's folder; whichever settles first, the tree and the last report end on the newer request.
TEST_F(FolderViewTest, ANewerSelectionOutlivesTheSettlingAndReloadOfAnOlderOne) {
    mkdir("Pictures/configured");
    mkdir("Pictures/opened");
    // Steps through the queue one job at a time so that a test can stop between two stages of a
    // request. The job is taken off the queue before it runs, as it may post others, and the limit
    // of 100 turns an endless chain of posts into a failure.
    const auto runUntil = [this](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done() && !dispatcher.m_jobs.empty(); ++i) {
            DispatchJob job = std::move(dispatcher.m_jobs.front());
            dispatcher.m_jobs.pop_front();
            job();
        }
        // A fatal assertion leaves just this lambda, which must return void for it; the test body
        // goes on after the call.
        ASSERT_TRUE(done());
    };
    const std::string configured = path("Pictures/configured");
    const std::string opened = path("Pictures/opened");
    struct Case {
        const char* name;
        // The newer request comes once the older one has selected its folder (its settling still
        // waits), or once it has settled and reported (its reload still waits).
        bool afterReport;
    };
    for (const Case& c : {Case{"older one still settling", false}, Case{"older one reloading", true}}) {
        SCOPED_TRACE(c.name);
        auto view = builtView();
        recorder.m_events.clear();
        // The second argument asks for the reload that follows the selection. The newer request
        // below passes false, so a reload still waiting belongs to the older one.
        view->setSelectPath(configured, true);
        if (c.afterReport)
            runUntil([&] { return !recorder.m_events.empty(); });
        else
            runUntil([&] { return view->selectPath().value_or("") == configured; });
        view->setSelectPath(opened, false);
        dispatcher.RunAll();
        EXPECT_EQ(view->selectPath().value_or(""), opened);
        ASSERT_FALSE(recorder.m_events.empty());
        // Only the last report is compared, because in the second case the older folder has
        // already been reported by then.
        EXPECT_EQ(recorder.m_events.back(), "change " + opened);
    }
}

// A folder or volume change re-selects after the tree is rebuilt; with a newer request still being
// resolved it must ask for that one again, not for the older folder the tree shows meanwhile.
TEST_F(FolderViewTest, ATreeChangeWhileANewerSelectionResolvesKeepsTheNewerOne) {
    mkdir("Pictures/configured");
    mkdir("Pictures/opened");
    mkdir("media/CARD");
    const std::string configured = path("Pictures/configured");
    const std::string opened = path("Pictures/opened");
    struct Case {
        const char* name;
        std::function<void(FolderView&)> change;
    };
    const Case cases[] = {
        {"folder changed",
         [&](FolderView& view) {
             // The monitor's callback is called by hand, so the change arrives at an exact moment
             // and does not depend on the file system's notifications.
             view.folderMonitorDidChangeFolder(&view.folderMonitor(), {path("Pictures")});
         }},
        {"volume mounted", [&](FolderView&) { volumes->m_mounted(path("media/CARD")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = builtView();
        // This runs to its end, so the tree really shows the configured folder before the newer
        // request is made.
        request(*view, configured);
        ASSERT_EQ(view->selectPath().value_or(""), configured);
        view->cancelSelectPath();
        view->setSelectPath(opened);
        // The queue has not been run since setSelectPath, so the expansion of the opened folder is
        // still waiting when the change arrives. The change then has two candidates, the folder
        // shown and the folder asked for, and must keep the second.
        c.change(*view);
        dispatcher.RunAll();
        EXPECT_EQ(view->selectPath().value_or(""), opened);
        ASSERT_FALSE(recorder.m_events.empty());
        EXPECT_EQ(recorder.m_events.back(), "change " + opened);
    }
}

TEST_F(FolderViewTest, SelectionTable) {
    mkdir("Pictures/trip/day1");
    // Pictures2 starts with the text "Pictures" but is a sibling of it. A match on characters
    // instead of whole path components would send it through row 3 rather than through home, row
    // 0.
    mkdir("Pictures2/b");
    mkdir(".hidden/deep");
    mkdir("unreadable/inner");
    // Lies beside home in the temporary folder, so no standard folder contains it and the way to
    // it starts at "/".
    const std::filesystem::path elsewhere = temp.Path() / "elsewhere" / "shots";
    std::filesystem::create_directories(elsewhere);
    layer->m_unreadable.insert(path("unreadable"));
    layer->m_unreadable.insert(path("unreadable/inner"));
    // A target that is reached is reported as "change" with the requested path, a fallback as
    // "select" with the folder taken instead. The hidden case mixes the two views: the report
    // names .hidden/deep while the tree stays on home.
    const SelectCase cases[] = {
        {"inside Pictures goes through Pictures",
         "Pictures/trip/day1",
         {0, 3},
         path("Pictures/trip/day1"),
         {"change " + path("Pictures/trip/day1")}},
        {"a longer name than Pictures goes through home",
         "Pictures2/b",
         {0, 0},
         path("Pictures2/b"),
         {"change " + path("Pictures2/b")}},
        {"the root is reached through File System", "/", {0, 4}, "/", {"change /"}},
        {"outside the standard folders goes through File System",
         elsewhere.string(),
         {0, 4},
         elsewhere.string(),
         {"change " + elsewhere.string()}},
        {"unreadable falls back to Pictures",
         "unreadable/inner",
         {0, 3},
         path("Pictures"),
         {"select " + path("Pictures")}},
        {"vanished falls back to Pictures",
         "gone/away",
         {0, 3},
         path("Pictures"),
         {"select " + path("Pictures")}},
        {"below a hidden folder stays shown on its listed ancestor",
         ".hidden/deep",
         {0, 0},
         home.string(),
         {"change " + path(".hidden/deep")}},
    };
    // One view serves the whole table, so a case starts from the selection the one before it left.
    // The vanished folder, for example, must report its fallback although Pictures is already
    // selected.
    auto view = builtView();
    for (const SelectCase& c : cases) {
        const std::string target = c.target.starts_with('/') ? c.target : path(c.target);
        EXPECT_EQ(request(*view, target), c.events) << c.name;
        EXPECT_TRUE(dispatcher.m_jobs.empty()) << c.name;
        EXPECT_EQ(view->selectPath().value_or(""), c.selected) << c.name;
        std::vector<int> indexPath;
        // Walks from the selected row up to the top and inserts at the front, so the rows read
        // downwards from Computer: a folder inside Pictures gives 0, 3 and then its own rows.
        for (QModelIndex at = view->treeController().selectedIndex(); at.isValid(); at = at.parent())
            indexPath.insert(indexPath.begin(), at.row());
        // std::equal takes no end for the second range and would read past a shorter index path,
        // so the length has to be asserted first.
        ASSERT_GE(indexPath.size(), c.selectedPrefix.size()) << c.name;
        EXPECT_TRUE(std::equal(c.selectedPrefix.begin(), c.selectedPrefix.end(), indexPath.begin()))
            << c.name;
    }
}

// The fallback has a second step: when Pictures cannot be read either, the selection goes to "/"
// and is reported as "select /".
TEST_F(FolderViewTest, UnreadableTargetFallsBackToRootWhenPicturesIsUnreadable) {
    layer->m_unreadable.insert(path("Pictures"));
    mkdir("locked/inner");
    layer->m_unreadable.insert(path("locked"));
    layer->m_unreadable.insert(path("locked/inner"));
    auto view = builtView();
    EXPECT_EQ(request(*view, path("locked/inner")), std::vector<std::string>{"select /"});
    EXPECT_EQ(view->selectPath().value_or(""), "/");
}

// A file opened at start-up cancels the selection of a remembered folder that has gone: the
// expansion that comes back falls back nowhere, so it cannot take the opened folder's place.
TEST_F(FolderViewTest, ACancelledSelectionOfAGoneFolderFallsBackNowhere) {
    auto view = builtView();
    recorder.m_events.clear();
    view->setSelectPath(path("gone/card"));
    // The expansion is already queued and still runs in RunAll; cancelling makes its result count
    // for nothing.
    view->cancelSelectPath();
    dispatcher.RunAll();
    // The streamed part is evaluated just when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(recorder.m_events.empty()) << recorder.m_events.front();
    // Not cancelled, the same folder falls back to Pictures.
    EXPECT_EQ(request(*view, path("gone/card")), std::vector<std::string>{"select " + path("Pictures")});
}

TEST_F(FolderViewTest, ReachedSelectionAllowsOneRefresh) {
    mkdir("Pictures/a");
    auto view = builtView();
    request(*view, path("Pictures/a"));
    EXPECT_TRUE(view->isExpandedSelectFolder());
    EXPECT_GT(outline.m_reloads, 0);
    recorder.m_events.clear();
    // The flag is true while the selection is settled. A reload clears it at once and it returns
    // when the queued work is done; the folder is then reported again as "change" although it is
    // the same one.
    view->reloadFolder();
    EXPECT_FALSE(view->isExpandedSelectFolder());
    dispatcher.RunAll();
    EXPECT_EQ(recorder.m_events, std::vector<std::string>{"change " + path("Pictures/a")});
    EXPECT_TRUE(view->isExpandedSelectFolder());
}

TEST_F(FolderViewTest, UserSelectExpandAndCollapseRules) {
    mkdir("Pictures/a/inner");
    mkdir("Pictures/b");
    auto view = builtView();
    request(*view, path("Pictures/a/inner"));
    FolderTreeController& tree = view->treeController();
    // Row 3 of the root is Pictures, in the order the first test pins down; inside it, a is row 0
    // and b is row 1.
    FileSystemItemPtr pictures = view->root()->getChildren()->at(3);
    FileSystemItemPtr b = pictures->getChildren()->at(1);

    recorder.m_events.clear();
    EXPECT_TRUE(view->shouldSelectItem(b.get()));
    EXPECT_EQ(recorder.m_events, std::vector<std::string>{"select " + path("Pictures/b")});
    EXPECT_EQ(view->selectPath().value_or(""), path("Pictures/a/inner")); // reported before it moves

    EXPECT_TRUE(view->shouldExpandItem(pictures.get()));
    dispatcher.RunAll();
    std::vector<std::string> watched = view->getMonitoringTargetFolders();
    // Sorting starts at the second entry: Pictures must come first, as it was expanded, while the
    // order of its subfolders is left open.
    std::sort(watched.begin() + 1, watched.end());
    EXPECT_EQ(watched, (std::vector<std::string>{path("Pictures"), path("Pictures/a"), path("Pictures/b")}));
    EXPECT_TRUE(view->folderMonitor().isRunning());
    b->isLeaf(); // starts the read
    dispatcher.RunAll();
    EXPECT_FALSE(view->shouldExpandItem(b.get())); // a leaf once read
    dispatcher.RunAll();

    recorder.m_events.clear();
    EXPECT_TRUE(view->shouldCollapseItem(b.get())); // not above the selection
    EXPECT_TRUE(recorder.m_events.empty());
    // Pictures lies above the selected inner folder, so collapsing it would hide the selection.
    // The selection moves up to Pictures, is reported, and the watching ends with the collapse.
    EXPECT_TRUE(view->shouldCollapseItem(pictures.get()));
    EXPECT_EQ(recorder.m_events, std::vector<std::string>{"select " + path("Pictures")});
    EXPECT_EQ(tree.selectedItem(), pictures.get());
    EXPECT_TRUE(view->getMonitoringTargetFolders().empty());
    EXPECT_FALSE(view->folderMonitor().isRunning());
    EXPECT_FALSE(view->shouldTypeSelect());
}

// A folder chosen or collapsed above the selection is reported while a refresh of the tree may
// drop its item, as the folder went from the disk meanwhile: the report carries its own path.
TEST_F(FolderViewTest, AReportedFolderOutlivesItsItem) {
    mkdir("Pictures/a/inner");
    mkdir("Pictures/b");
    auto view = builtView();
    request(*view, path("Pictures/a/inner"));
    FileSystemItemPtr pictures = view->root()->getChildren()->at(3);
    ASSERT_TRUE(view->shouldExpandItem(pictures.get()));
    dispatcher.RunAll();
    const struct {
        const char* name;
        bool collapse;
    } rows[] = {{"b", false}, {"a", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A plain pointer, so the test holds no share in the item: once the children are
        // refreshed, nothing here keeps it alive.
        FileSystemItem* item = nullptr;
        for (const FileSystemItemPtr& child : *pictures->getChildren())
            if (child->dispName() == row.name)
                item = child.get();
        ASSERT_NE(item, nullptr);
        // Runs in the middle of the report: the folder leaves the disk and its parent drops the
        // row while shouldSelectItem or shouldCollapseItem is still at work on the item.
        recorder.whileSelecting = [&] {
            std::filesystem::remove_all(home / "Pictures" / row.name);
            pictures->updateChildren();
        };
        recorder.m_events.clear();
        EXPECT_TRUE(row.collapse ? view->shouldCollapseItem(item) : view->shouldSelectItem(item));
        // The hook refers to this pass's row, so it is removed before the row changes. The
        // expected path below comes from the row's name too, as the item may be gone.
        recorder.whileSelecting = nullptr;
        EXPECT_EQ(recorder.m_events, std::vector<std::string>{"select " + path(std::string("Pictures/") + row.name)});
    }
}

TEST_F(FolderViewTest, MountAppendsAndUnmountComparesWholeComponents) {
    mkdir("media/CARD/DCIM");
    mkdir("media/CARD2/DCIM");
    auto view = builtView();
    volumes->m_mounted(path("media/CARD"));
    volumes->m_mounted(path("media/CARD2"));
    dispatcher.RunAll();
    EXPECT_EQ(Names(view->root()->getChildren()),
              (std::vector<std::string>{"home", "Desktop", "Documents", "Pictures", "File System", "CARD",
                                        "CARD2"}));

    request(*view, path("media/CARD2/DCIM"));
    recorder.m_events.clear();
    // The selection is in media/CARD2/DCIM, whose text begins with media/CARD. Compared as plain
    // text, the wrong volume would seem to hold the selection and Pictures would be selected.
    volumes->m_unmounted(path("media/CARD"));
    dispatcher.RunAll();
    EXPECT_TRUE(recorder.m_events.empty());
    EXPECT_EQ(view->selectPath().value_or(""), path("media/CARD2/DCIM"));
    EXPECT_EQ(Names(view->root()->getChildren()),
              (std::vector<std::string>{"home", "Desktop", "Documents", "Pictures", "File System", "CARD2"}));

    // This time the volume does contain the selection, so its row goes and the selection falls
    // back to Pictures, leaving the five standard rows.
    volumes->m_unmounted(path("media/CARD2"));
    dispatcher.RunAll();
    EXPECT_EQ(recorder.m_events, std::vector<std::string>{"select " + path("Pictures")});
    EXPECT_EQ(view->selectPath().value_or(""), path("Pictures"));
    EXPECT_EQ(view->root()->getChildren()->size(), 5U);

    // The root file system is File System already, whatever the volume monitor says of it.
    volumes->m_mounted("/");
    volumes->m_unmounted("/");
    dispatcher.RunAll();
    EXPECT_EQ(Names(view->root()->getChildren()),
              (std::vector<std::string>{"home", "Desktop", "Documents", "Pictures", "File System"}));
}

TEST_F(FolderViewTest, ContextMenuClosesInCropModeAndOpensClickedFolder) {
    auto view = builtView();
    EXPECT_TRUE(view->menuWillOpen());
    cropping = true;
    EXPECT_FALSE(view->menuWillOpen());
    view->doOpenFolder(nullptr);
    EXPECT_TRUE(opened.empty());
    // Cropping is still on here: it keeps the menu from opening but does not stop a folder from
    // being opened. A null item, as above, opens nothing.
    view->doOpenFolder(view->root()->getChildren()->at(1).get());
    EXPECT_EQ(opened, std::vector<std::string>{path("Desktop")});
}

TEST_F(FolderViewTest, MonitoringListKeepsDuplicatesAndSkipsRoot) {
    mkdir("Pictures/a");
    auto view = builtView();
    FileSystemItemPtr pictures = view->root()->getChildren()->at(3);
    // The root stands for Computer and is no folder on the disk, so expanding it adds nothing to
    // the watched list. Expanding a twice adds it twice.
    view->shouldExpandItem(view->root().get());
    view->shouldExpandItem(pictures.get());
    dispatcher.RunAll();
    FileSystemItemPtr a = pictures->getChildren()->at(0);
    view->shouldExpandItem(a.get());
    dispatcher.RunAll();
    view->shouldExpandItem(a.get());
    dispatcher.RunAll();
    EXPECT_EQ(view->getMonitoringTargetFolders(),
              (std::vector<std::string>{path("Pictures"), path("Pictures/a"), path("Pictures/a")}));
}

namespace {

// Runs the application's events until the condition holds or two seconds pass.
template <typename Condition> bool WaitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks again instead of returning the loop's outcome, so a condition that came true in the
    // last pass counts. A condition with side effects must therefore bear being called more than
    // once.
    return condition();
}

} // namespace

TEST_F(FolderViewTest, RealMonitorAddsRowsAndMovesAwayFromDeletedSelection) {
    mkdir("Pictures/a");
    mkdir("Pictures/b/deeper");
    auto view = builtView();
    FolderTreeController& tree = view->treeController();
    FileSystemItemPtr pictures = view->root()->getChildren()->at(3);
    request(*view, path("Pictures/a"));
    view->shouldExpandItem(pictures.get());
    dispatcher.RunAll();
    const QModelIndex picturesRow = *tree.indexOfItem(pictures.get());
    ASSERT_EQ(tree.rowCount(picturesRow), 2);

    // A new folder in the expanded folder becomes a row.
    mkdir("Pictures/c");
    // The monitor's news needs both queues: processEvents lets it arrive, and RunAll does the work
    // that the view posts in answer. Without the RunAll inside the condition the row count would
    // stay at 2.
    ASSERT_TRUE(WaitFor([&] {
        dispatcher.RunAll();
        return tree.rowCount(picturesRow) == 3;
    }));

    // A change in a folder nobody watches sends nothing.
    recorder.m_events.clear();
    mkdir("Pictures/b/deeper/new");
    // The condition is never true, so this waits the full two seconds and gives an unwanted report
    // time to show up before the check that there is none.
    WaitFor([] { return false; });
    dispatcher.RunAll();
    EXPECT_TRUE(recorder.m_events.empty());

    // The selected folder goes: Pictures is selected and reported.
    std::filesystem::remove_all(path("Pictures/a"));
    ASSERT_TRUE(WaitFor([&] {
        dispatcher.RunAll();
        return tree.rowCount(picturesRow) == 2;
    }));
    ASSERT_FALSE(recorder.m_events.empty());
    // The first report after the clear is the one that matters: the deleted folder must lead
    // straight to Pictures, with no other folder reported on the way.
    EXPECT_EQ(recorder.m_events.front(), "select " + path("Pictures"));
    EXPECT_EQ(view->selectPath().value_or(""), path("Pictures"));
}

} // namespace FolderView_test
