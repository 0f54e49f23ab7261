/*
 * Checks how a folder item reads, refreshes and copies its list of subfolders, using real folders
 * in a temporary directory and a layer that can make some of them look non-local or unreadable.
 * Queued reads wait in a manual dispatcher until RunAll, which lets a test look at an item before,
 * during and after a read. New lists go to the item through the recording delegate, either
 * directly or by way of a tree controller when row signals matter. The last test uses the
 * desktop's own layer without the fakes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FolderTreeFakes.h"
#include "UiTestApp.h"

namespace FileSystemItem_test {

using foldertest::FakeFileSystemLayer;
using foldertest::Names;
using testsupport::ManualDispatcher;

namespace {

// Counts the reports of queued reads and puts a replaced list in place. Without a controller the
// list goes straight to the item; with one it goes through replaceChildren, so that the model can
// announce the rows it removes and inserts.
class RecordingItemDelegate : public FileSystemItemDelegate {
public:
    void delegateFileSystemItemMakeChildrenStart(FileSystemItem*) override { ++m_starts; }
    void delegateFileSystemItemMakeChildrenFinish(FileSystemItem*) override { ++m_finishes; }
    void delegateFileSystemItemReplaceChildren(FileSystemItem* item, FileSystemChildList list) override {
        if (m_controller != nullptr)
            m_controller->replaceChildren(item, std::move(list));
        else
            item->setChildren(std::move(list));
    }
    // Not owned, and null unless a test sets it. The controller must live as long as items may
    // still refresh through this delegate.
    FolderTreeController* m_controller = nullptr;
    int m_starts = 0;
    int m_finishes = 0;
};

class FolderItemTest : public ::testing::Test {
protected:
    // The default initialisers of the members below have already run here, so the layer and the
    // dispatcher exist. The services share the layer but hold only a plain pointer to the
    // dispatcher, which the fixture must keep alive.
    FolderItemTest() {
        auto services = std::make_shared<FileSystemServices>();
        services->layer = m_layer;
        services->dispatcher = &m_dispatcher;
        m_services = services;
    }
    std::string path(const std::string& relative) const { return (m_temp.Path() / relative).string(); }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(m_temp / relative); }
    // Makes an item without a parent. The delegate is set before any read, because children take
    // theirs from the item that lists them.
    FileSystemItemPtr item(const std::string& fullPath) {
        FileSystemItemPtr made = FileSystemItem::initWithPath(fullPath, nullptr, m_services);
        made->setDelegate(m_delegate);
        return made;
    }

    testsupport::TempDir m_temp;
    std::shared_ptr<FakeFileSystemLayer> m_layer = std::make_shared<FakeFileSystemLayer>();
    ManualDispatcher m_dispatcher;
    FileSystemServicesPtr m_services;
    std::shared_ptr<RecordingItemDelegate> m_delegate = std::make_shared<RecordingItemDelegate>();
};

} // namespace

// Plain files, links to files, dot folders and non-local folders are left out, while a link to a
// folder stays in. Byte order would give A, C, b; ignoring case gives A, b, C.
TEST_F(FolderItemTest, ReadListsLocalVisibleFoldersSortedWithoutCase) {
    for (const char* folder : {"top/b", "top/A", "top/C", "top/.hidden", "top/net", "target/inner"})
        mkdir(folder);
    testsupport::WriteFile(m_temp / "top/file.txt", {1, 2});
    std::filesystem::create_directory_symlink(path("target"), path("top/link"));
    std::filesystem::create_symlink(path("top/file.txt"), path("top/filelink"));
    m_layer->m_nonLocal.insert(path("top/net"));

    FileSystemItemPtr top = item(path("top"));
    FileSystemChildList list = top->syncChildren();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "b", "C", "link"}));
    EXPECT_FALSE(top->isLeafFlag());
    // A linked folder keeps the path of the link and not that of its target, yet reading it lists
    // what the target holds.
    const FileSystemItemPtr& link = (*list)[3];
    EXPECT_EQ(link->fullPath(), path("top/link"));
    EXPECT_EQ(link->relativePath(), "link");
    EXPECT_EQ(link->parent(), top);
    EXPECT_EQ(link->delegate(), m_delegate);
    EXPECT_EQ(Names(link->syncChildren()), std::vector<std::string>{"inner"});
    std::vector<std::string> subFolders = top->getSubFolders();
    // The order of getSubFolders is not part of the check, so both sides are put in byte order,
    // where "top/C" comes before "top/b".
    std::sort(subFolders.begin(), subFolders.end());
    EXPECT_EQ(subFolders,
              (std::vector<std::string>{path("top/A"), path("top/C"), path("top/b"), path("top/link")}));
}

// Five ways to have nothing to show: only hidden folders, only non-local ones, none at all, a
// folder that cannot be listed, and one that was never created. Each must give an empty list and
// not a null one, since null means "not read yet".
TEST_F(FolderItemTest, FoldersWithoutListableSubfoldersAreLeaves) {
    for (const char* folder : {"onlyHidden/.a", "onlyNet/n", "empty", "unreadable/sub"})
        mkdir(folder);
    m_layer->m_nonLocal.insert(path("onlyNet/n"));
    m_layer->m_unreadable.insert(path("unreadable"));
    for (const char* folder : {"onlyHidden", "onlyNet", "empty", "unreadable", "vanished"}) {
        FileSystemItemPtr at = item(path(folder));
        FileSystemChildList list = at->syncChildren();
        ASSERT_TRUE(list) << folder;
        EXPECT_TRUE(list->empty()) << folder;
        EXPECT_TRUE(at->isLeaf()) << folder;
    }
}

TEST_F(FolderItemTest, RootIsComputerAndKeepsListingOrderUntilRefreshed) {
    // A fixed listing replaces the machine's real root, in an order that is not alphabetical, so
    // that keeping it and sorting it can be told apart.
    m_layer->m_listings["/"] = {"usr", "etc", "dev"};
    FileSystemItemPtr root = item("/");
    EXPECT_EQ(root->dispName(), FileSystemItem::kRootDisplayName);
    EXPECT_EQ(root->fullPath(), "/");
    FileSystemChildList first = root->children(); // read at once, never queued
    EXPECT_TRUE(m_dispatcher.m_jobs.empty());
    EXPECT_EQ(Names(first), (std::vector<std::string>{"usr", "etc", "dev"}));
    EXPECT_EQ((*first)[0]->fullPath(), "/usr");
    root->updateChildren();
    FileSystemChildList sorted = root->getChildren();
    EXPECT_EQ(Names(sorted), (std::vector<std::string>{"dev", "etc", "usr"}));
    // The refresh sorts but reuses the items: "usr" was first and is now third, and is still the
    // same object.
    EXPECT_EQ((*sorted)[2], (*first)[0]);
}

// The first children() call queues the read and answers null. Until the read is done, further
// calls to children(), isLeaf() and updateChildren() must not queue a second one, which the
// unchanged job count shows.
TEST_F(FolderItemTest, LazyReadQueuesOneReadAndReportsStartAndFinish) {
    mkdir("lazy/one");
    FileSystemItemPtr lazy = item(path("lazy"));
    EXPECT_EQ(lazy->children(), nullptr);
    EXPECT_TRUE(lazy->isMakeChildren());
    EXPECT_EQ(m_dispatcher.m_jobs.size(), 1U);
    EXPECT_EQ(m_delegate->m_starts, 1);
    EXPECT_EQ(lazy->children(), nullptr);
    EXPECT_FALSE(lazy->isLeaf());
    EXPECT_EQ(m_dispatcher.m_jobs.size(), 1U);
    lazy->updateChildren(); // a read is under way: nothing
    EXPECT_EQ(lazy->getChildren(), nullptr);

    // The read runs only here, so the finish report and the list cannot appear earlier.
    m_dispatcher.RunAll();
    EXPECT_EQ(m_delegate->m_finishes, 1);
    EXPECT_FALSE(lazy->isMakeChildren());
    EXPECT_EQ(Names(lazy->children()), std::vector<std::string>{"one"});
    EXPECT_EQ(lazy->numberOfChildren(), 1);
    EXPECT_EQ(lazy->childAtIndex(0)->dispName(), "one");
    EXPECT_EQ(lazy->childAtIndex(1), nullptr);
    EXPECT_TRUE(m_dispatcher.m_jobs.empty());
}

// An unread item answers kNotFound even for a folder that exists, so a caller has to ask again
// once the read has finished.
TEST_F(FolderItemTest, IndexLookupOnUnreadItemStartsReadAndAnswersNotFound) {
    mkdir("look/here");
    FileSystemItemPtr look = item(path("look"));
    EXPECT_EQ(look->childIndexAtFullpath(path("look/here")), FileSystemItem::kNotFound);
    EXPECT_EQ(m_dispatcher.m_jobs.size(), 1U);
    m_dispatcher.RunAll();
    EXPECT_EQ(look->childIndexAtFullpath(path("look/here")), 0);
    EXPECT_TRUE(look->containtFolder(path("look/here")));
    // "look/her" is only the beginning of "look/here"; the whole path has to match.
    EXPECT_FALSE(look->containtFolder(path("look/her")));
}

TEST_F(FolderItemTest, SelectiveRefreshKeepsSurvivorsAndLeavesUnreadItemsUnread) {
    for (const char* folder : {"r/keep", "r/old", "r/zeta"})
        mkdir(folder);
    FileSystemItemPtr unread = item(path("r"));
    // Refreshing an item that was never read does not read it. The list stays null, and the item
    // is not marked as a leaf, because nothing is known about it yet.
    unread->updateChildren();
    EXPECT_EQ(unread->getChildren(), nullptr);
    EXPECT_FALSE(unread->isLeafFlag());

    FileSystemItemPtr r = item(path("r"));
    FileSystemChildList before = r->syncChildren();
    std::filesystem::rename(path("r/old"), path("r/new"));
    mkdir("r/Alpha");
    r->updateChildren();
    FileSystemChildList after = r->getChildren();
    EXPECT_EQ(Names(after), (std::vector<std::string>{"Alpha", "keep", "new", "zeta"}));
    // Survivors are matched by name and stay the same objects: "keep" moves from index 0 to 1 and
    // "zeta" from 2 to 3. The renamed folder comes back as a new item, which must be given its
    // parent and delegate again.
    EXPECT_EQ((*after)[1], (*before)[0]);
    EXPECT_EQ((*after)[3], (*before)[2]);
    EXPECT_EQ((*after)[2]->parent(), r);
    EXPECT_EQ((*after)[2]->delegate(), m_delegate);

    // Once the folder itself is gone, a list that had been read becomes empty and does not go back
    // to null.
    std::filesystem::remove_all(path("r"));
    r->updateChildren();
    EXPECT_TRUE(r->getChildren()->empty());
    EXPECT_TRUE(r->isLeafFlag());
}

TEST_F(FolderItemTest, RenameIsOneRemovedAndOneInsertedRow) {
    uitest::App();
    for (const char* folder : {"m/a", "m/b", "m/c"})
        mkdir(folder);
    FolderTreeController controller;
    FileSystemItemPtr m = item(path("m"));
    m->syncChildren();
    controller.setRootItems({m});
    const QModelIndex top = controller.index(0, 0);
    // Watches "c", the row after the renamed one. A model reset would make this index invalid,
    // whereas removing "b" and inserting "bb" leaves it valid and back at row 2.
    const QPersistentModelIndex kept(controller.index(2, 0, top));
    int removed = 0;
    int inserted = 0;
    QObject::connect(&controller, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&controller, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    // From here on a refreshed list goes through the controller, which is what raises the row
    // signals counted above.
    m_delegate->m_controller = &controller;
    std::filesystem::rename(path("m/b"), path("m/bb"));
    m->updateChildren();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(controller.rowCount(top), 3);
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(controller.data(kept).toString(), "c");
    EXPECT_EQ(controller.data(controller.index(1, 0, top)).toString(), "bb");
}

TEST_F(FolderItemTest, CopyHasSamePathParentAndDelegateButNoList) {
    mkdir("c/d");
    FileSystemItemPtr c = item(path("c"));
    c->syncChildren();
    FileSystemItemPtr d = c->childAtIndex(0);
    FileSystemItemPtr copy = d->copy();
    EXPECT_NE(copy, d);
    EXPECT_EQ(copy->fullPath(), d->fullPath());
    EXPECT_EQ(copy->parent(), c);
    EXPECT_EQ(copy->delegate(), m_delegate);
    EXPECT_EQ(copy->getChildren(), nullptr);
    // "d" was never read, so its copy proves little about lists. "c" has a list, and its copy
    // still starts without one.
    EXPECT_EQ(c->copy()->getChildren(), nullptr);
    EXPECT_FALSE(d->icon().isNull());
}

// The desktop's layer: a folder listing comes in name order, and the kernel's own file systems
// (where mounted here) count as not local, so File System does not list them.
TEST(LinuxFileSystemLayerTest, ListsInNameOrderAndLeavesOutKernelFileSystems) {
    testsupport::TempDir temp;
    for (const char* name : {"b", "C", "a"})
        std::filesystem::create_directories(temp.Path() / name);
    LinuxFileSystemLayer layer;
    // The layer sorts by bytes, so the capital comes first; ignoring case is left to the item's
    // own sorting.
    EXPECT_EQ(layer.listNames(temp.Path().string()), (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_TRUE(layer.isLocal(temp.Path().string()));
    for (const char* kernel : {"/proc", "/sys"}) {
        // Checked only where the file system is really mounted, as a container may lack it: "self"
        // is found under /proc and "kernel" under /sys.
        if (std::filesystem::is_directory(std::string(kernel) + "/self") ||
            std::filesystem::is_directory(std::string(kernel) + "/kernel")) {
            EXPECT_FALSE(layer.isLocal(kernel)) << kernel;
        }
    }
}

} // namespace FileSystemItem_test
