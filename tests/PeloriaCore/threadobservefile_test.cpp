// The folder observer over a real temporary folder, with a stand-in for the main controller's
// inspection that registers what the file name says: notification sequences per pass, pausing,
// holding, pause tokens, stopping, the folder change and a folder that cannot be listed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "ActiveImageRecollection.h"
#include "FileController.h"
#include "JpegFixture.h"
#include "ObserveFileTestSupport.h"
#include "PathFunctions.h"
#include "TempDir.h"
#include "TestLogger.h"
#include "ThreadObserveFile.h"

namespace threadobservefile_test {

namespace fs = std::filesystem;
using namespace observetest;
using testsupport::TempDir;

namespace {

// Passes run only when woken, so each test decides when the next one starts.
constexpr int64_t kIdleInterval = 600000;

// Registers a file the way the main controller's inspection does, without the library.
class FakeHost : public ObserveFileHost {
public:
    // Only a reference to the registry is kept, so the registry has to outlive the host.
    explicit FakeHost(FileController& registry) : m_registry(registry) {}

    // Stands in for one file's inspection inside a pass. The name is noted before the possible
    // wait, so WaitInspected can return while the file is still in hand. A name such as XJPG,
    // whose attributes give no known type, returns -1 and is not registered, which the observer
    // reports as 1002(-1).
    int64_t Inspect(const std::string& folder, const std::string& name) override {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_inspected.push_back(name);
            m_changed.notify_all();
            // Waiting gives up the mutex, so BlockInspect and Inspected can still take it. The 20
            // second bound lets the pass go on if a test fails before it unblocks the host.
            m_changed.wait_for(lock, 20s, [this] { return !m_blockInspect; });
        }
        PLRFileInfo* info = new PLRFileInfo;
        info->m_fileID = MakeFileID(folder, name);
        info->m_folder = folder;
        info->m_fileName = name;
        info->updateAttributes();
        if (info->m_fileType == PLR_FILE_OTHER) {
            info->Release();
            return -1;
        }
        info->m_supportCode = 1;
        // A value of 1 here is what makes the observer ask for TrashAttachedProfile once the file
        // has vanished.
        info->m_attachedProfile = m_attached.contains(name) ? 1 : 0;
        m_registry.AddFileInfo(info);
        // Gives up the reference held since new; the record stays reachable through the registry.
        info->Release();
        return 0;
    }
    void CancelUpdate() override { ++m_cancels; }
    // Notes the path, then runs the hook with the mutex still held. A hook must therefore not call
    // Inspected, Deleted or WaitInspected, which would lock the same mutex again. A nonzero
    // m_deleteResult shows up as a 1001 notification.
    int64_t TrashAttachedProfile(const std::string& imagePath) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deleted.push_back(imagePath);
        if (m_onDelete)
            m_onDelete(imagePath);
        return m_deleteResult;
    }
    int64_t ConfiguredInterval() override { return 3000; }

    // Returns a copy made under the lock, because the observer's thread may be appending at the
    // same time.
    std::vector<std::string> Inspected() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inspected;
    }
    std::vector<std::string> Deleted() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_deleted;
    }
    // Waits until at least count files have been handed over, and returns false if 20 seconds pass
    // first. Inspect signals after each name it notes.
    bool WaitInspected(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_inspected.size() >= count; });
    }
    // While blocked, an inspection waits (bounded) inside the pass.
    void BlockInspect(bool block) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blockInspect = block;
        }
        m_changed.notify_all();
    }

    // Inspect reads this set without the mutex, so tests fill it before the observer's thread is
    // started.
    std::set<std::string> m_attached;
    int64_t m_deleteResult = 0;
    // Runs inside the pass, between its look at a vanished record and the record's removal.
    std::function<void(const std::string&)> m_onDelete;
    std::atomic<int> m_cancels{0};

private:
    FileController& m_registry;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_inspected;
    std::vector<std::string> m_deleted;
    bool m_blockInspect = false;
};

// Counts listings and can make them fail.
class ListingObserver : public ThreadObserveFile {
public:
    using ThreadObserveFile::ThreadObserveFile;
    std::atomic<int> m_listings{0};
    std::atomic<bool> m_failListing{false};

protected:
    // Counts the call before it decides to fail, so failed listings are counted too. On failure it
    // returns false without visiting an entry, as distinct from an empty folder, which lists
    // successfully with nothing in it.
    bool ListFolder(const std::string& folder, const EntryVisitor& visit) override {
        ++m_listings;
        if (m_failListing.load())
            return false;
        return ThreadObserveFile::ListFolder(folder, visit);
    }
};

// Writes JPEG data whatever the name says, which is enough here because FakeHost does not decode
// the content. A different width gives a file of another size and so another file ID. A failed
// ASSERT leaves only this helper: the test is marked as failed, but its body runs on.
void WriteJpeg(const fs::path& path, int width = 16) {
    testsupport::JpegOptions options;
    options.width = width;
    options.height = 16;
    ASSERT_TRUE(testsupport::WriteFile(path, testsupport::EncodeJpeg(options)));
}

// Appends four bytes, which changes both the size and the modification time, so the file gets a
// new ID under its old name.
void Touch(const fs::path& path) {
    std::ofstream(path, std::ios::app) << "more";
}

class PlrObserveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SortOrder = NAME_UP;
        FilterCondition = 0;
        m_observer.SetObserveInterval(kIdleInterval);
    }
    // Stops the thread while the host, the recorder, the registry and the overridden ListFolder it
    // uses still exist.
    void TearDown() override { m_observer.StopObserve(); }

    std::string Folder() const { return m_dir.Path().string(); }

    // Starts on the folder and waits for its first completed pass; the events of that pass.
    std::vector<Event> Start(const std::string& folder) {
        // The callback comes first because passes list nothing without one, and the folder comes
        // before the thread so that the first pass already has it.
        m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
        m_observer.setFolderPath(folder);
        EXPECT_TRUE(m_observer.StartObserveThread(&m_registry));
        EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
        return m_recorder.Events();
    }

    // Sets the same folder again, so the next completed pass is framed by its search reports, wakes
    // the observer and returns that pass's events.
    std::vector<Event> Pass() {
        // Both marks are taken before the observer is woken. After Start alone, finished is 1 and
        // the wait is for the second finish; the returned events begin at the old size, so earlier
        // passes do not mix in.
        const size_t finished = m_recorder.Count(NOTIFY_FOLDER_SEARCH_FINISHED);
        const size_t first = m_recorder.Size();
        m_observer.setFolderPath(Folder());
        m_observer.ResumeObserve();
        EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, finished + 1));
        return m_recorder.EventsFrom(first);
    }

    int RegistryCount() {
        // The search hands over an array that the caller must release, so the count is read first.
        PLRFileInfoArray* all = m_registry.SearchFileInfo(NAME_UP, 3);
        const int count = all->count();
        all->Release();
        return count;
    }

    // The order of these members matters: the host refers to the registry and the observer to the
    // host, so each is built after what it needs and destroyed before it.
    TempDir m_dir;
    FileController m_registry;
    FakeHost m_host{m_registry};
    Recorder m_recorder;
    ListingObserver m_observer{m_host};
};

// Builds a sequence with a repeated middle part. For the 120 new files it gives 1004, then 51
// times 1101, then 1000(120,0) and 1005: 54 entries in all.
std::vector<std::string> Expected(std::initializer_list<std::string> head, size_t reloads,
                                  std::initializer_list<std::string> tail) {
    std::vector<std::string> codes(head);
    codes.insert(codes.end(), reloads, "1101");
    codes.insert(codes.end(), tail);
    return codes;
}

// One row of the sequence table. The expected strings are in the form Briefs gives: the
// notification code, for some codes followed by arguments, so 1000(1,1) means one file added and
// one removed.
struct SequenceCase {
    const char* name;
    std::function<void(const fs::path&)> prepare; // before the first pass
    std::function<void(const fs::path&)> change;  // before the pass compared; none: the first pass
    std::vector<std::string> expected;
};

} // namespace

TEST_F(PlrObserveFileTest, NotificationSequencesOfOnePass) {
    const std::vector<SequenceCase> cases = {
        {"120 new files",
         [](const fs::path& dir) {
             // Creates P1000.JPG to P1119.JPG. The row expects fewer 1101 reports than files,
             // while the single 1000 still counts all 120.
             for (int i = 0; i < 120; ++i)
                 WriteJpeg(dir / ("P" + std::to_string(1000 + i) + ".JPG"));
         },
         nullptr, Expected({"1004"}, 51, {"1000(120,0)", "1005"})},
        {"backup name ignored",
         [](const fs::path& dir) { WriteJpeg(dir / "photo.jpeg.bak"); },
         nullptr,
         {"1004", "1005"}},
        {"name without a dot fails in every pass",
         [](const fs::path& dir) { WriteJpeg(dir / "XJPG"); },
         [](const fs::path&) {},
         {"1004", "1002(-1)", "1005"}},
        {"touched file",
         [](const fs::path& dir) { WriteJpeg(dir / "a.jpg"); },
         [](const fs::path& dir) { Touch(dir / "a.jpg"); },
         {"1004", "1103", "1005"}},
        {"deleted file",
         [](const fs::path& dir) {
             // The second file stays, so the row shows that one removal leaves the other record
             // unreported.
             WriteJpeg(dir / "a.jpg");
             WriteJpeg(dir / "b.jpg");
         },
         [](const fs::path& dir) { fs::remove(dir / "a.jpg"); },
         {"1004", "1102", "1000(0,1)", "1005"}},
        {"same folder again",
         [](const fs::path& dir) { WriteJpeg(dir / "a.jpg"); },
         [](const fs::path&) {},
         {"1004", "1005"}},
        {"hidden entry",
         [](const fs::path& dir) { WriteJpeg(dir / "._IMG_0001.JPG"); },
         nullptr,
         {"1004", "1101", "1000(1,0)", "1005"}},
        {"subfolders not entered",
         [](const fs::path& dir) {
             // One image lies inside a subfolder and one folder has an image's name. Neither may
             // be registered, so no 1101 and no 1000 stands between the search reports.
             fs::create_directories(dir / "sub");
             WriteJpeg(dir / "sub" / "inner.jpg");
             fs::create_directories(dir / "folder.jpg");
         },
         nullptr,
         {"1004", "1005"}},
        {"renamed file",
         [](const fs::path& dir) { WriteJpeg(dir / "a.jpg"); },
         [](const fs::path& dir) { fs::rename(dir / "a.jpg", dir / "b.jpg"); },
         {"1004", "1101", "1102", "1000(1,1)", "1005"}},
    };
    // Each row gets its own folder, registry, host, recorder and observer, so the finish counts
    // start at zero and no record is carried over from the row before.
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FileController registry;
        FakeHost host(registry);
        Recorder recorder;
        ThreadObserveFile observer(host);
        observer.SetObserveInterval(kIdleInterval);
        observer.SetObserveCallback(Recorder::Callback, &recorder);
        c.prepare(dir.Path());
        observer.setFolderPath(dir.Path().string());
        ASSERT_TRUE(observer.StartObserveThread(&registry));
        ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
        size_t first = 0;
        // A null function tests false, and the first pass is compared from event 0. A lambda that
        // does nothing still tests true, so rows such as "same folder again" compare a second pass
        // over an unchanged folder.
        if (c.change) {
            c.change(dir.Path());
            // The observer idles on its long interval here, so no event falls between the change
            // and this mark. Setting the folder again makes the next pass report its search, and
            // ResumeObserve starts it at once.
            first = recorder.Size();
            observer.setFolderPath(dir.Path().string());
            observer.ResumeObserve();
            ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 2));
        }
        EXPECT_EQ(Briefs(recorder.EventsFrom(first)), c.expected);
        // Stops the thread before the row's host, recorder and registry go out of scope.
        observer.StopObserve();
    }
}

TEST_F(PlrObserveFileTest, ArgumentsNameTheFolderTheFileAndItsIDs) {
    WriteJpeg(m_dir / "a.jpg");
    WriteJpeg(m_dir / "XJPG");
    const std::string oldID = MakeFileID(Folder(), "a.jpg");
    std::vector<Event> first = Start(Folder());
    ASSERT_EQ(Briefs(first), (std::vector<std::string>{"1004", "1101", "1002(-1)", "1000(1,0)", "1005"}));
    EXPECT_EQ(first[0].first, Folder());
    EXPECT_EQ(first[1].first, oldID);
    EXPECT_EQ(first[2].second, Folder());
    EXPECT_EQ(first[2].third, "XJPG");
    EXPECT_EQ(first[4].first, Folder());
    // XJPG fails its inspection but is counted as done all the same, so both counters reach 2.
    EXPECT_EQ(g_observeTotalCount.load(), 2);
    EXPECT_EQ(g_observeDoneCount.load(), 2);

    // A new size: the record is replaced by one under the new ID.
    WriteJpeg(m_dir / "a.jpg", 32);
    const std::string newID = MakeFileID(Folder(), "a.jpg");
    ASSERT_NE(newID, oldID);
    std::vector<Event> touched = Pass();
    // XJPG was not registered, so it is tried and reported again in this pass. The changed a.jpg
    // is one record replacing another, which leaves the number of files as it was, so there is no
    // 1000.
    ASSERT_EQ(Briefs(touched), (std::vector<std::string>{"1004", "1103", "1002(-1)", "1005"}));
    EXPECT_EQ(touched[1].first, oldID);
    EXPECT_EQ(touched[1].second, newID);
    // A found record comes with a reference that has to be released. The null result for the old
    // ID shows that the record was replaced and not doubled.
    PLRFileInfo* info = m_registry.GetFileInfo(newID);
    ASSERT_NE(info, nullptr);
    info->Release();
    EXPECT_EQ(m_registry.GetFileInfo(oldID), nullptr);
}

TEST_F(PlrObserveFileTest, OrwFilesAreInspectedFirstInReverseListingOrder) {
    for (const char* name : {"b.jpg", "A.ORW", "c.tif", "B.ORW", "d.heic"})
        WriteJpeg(m_dir / name);
    std::vector<std::string> orws, others;
    // Directory order is unspecified, so the expectation is built from a listing of the same
    // folder. If it gave b.jpg, A.ORW, c.tif, B.ORW, d.heic, the inspections would be B.ORW,
    // A.ORW, b.jpg, c.tif, d.heic.
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        const std::string name = entry.path().filename().string();
        (name.ends_with(".ORW") ? orws : others).push_back(name);
    }
    std::vector<std::string> expected(orws.rbegin(), orws.rend());
    expected.insert(expected.end(), others.begin(), others.end());
    Start(Folder());
    EXPECT_EQ(m_host.Inspected(), expected);
}

TEST_F(PlrObserveFileTest, VanishedFileLosesItsAttachedProfile) {
    struct Case {
        int64_t deleteResult;
        std::vector<std::string> expected;
    };
    // With result 0 the removal is reported as usual. With 0x91003 a 1001 naming the image's path
    // comes before it, but the record is removed all the same: 1102 and 1000(0,1) follow in both
    // cases.
    for (const Case& c : {Case{0, {"1004", "1102", "1000(0,1)", "1005"}},
                          Case{0x91003, {"1004", "1001", "1102", "1000(0,1)", "1005"}}}) {
        SCOPED_TRACE(c.deleteResult);
        TempDir dir;
        FileController registry;
        FakeHost host(registry);
        // Both files count as having a profile, but only A.ORW is deleted. The check of Deleted
        // below thus also shows that the profile of a file still on disk is left alone.
        host.m_attached = {"A.ORW", "kept.ORW"};
        host.m_deleteResult = c.deleteResult;
        Recorder recorder;
        ThreadObserveFile observer(host);
        observer.SetObserveInterval(kIdleInterval);
        observer.SetObserveCallback(Recorder::Callback, &recorder);
        WriteJpeg(dir / "A.ORW");
        WriteJpeg(dir / "kept.ORW");
        observer.setFolderPath(dir.Path().string());
        ASSERT_TRUE(observer.StartObserveThread(&registry));
        ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));

        fs::remove(dir / "A.ORW");
        const size_t first = recorder.Size();
        observer.setFolderPath(dir.Path().string());
        observer.ResumeObserve();
        ASSERT_TRUE(recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 2));
        const std::vector<Event> events = recorder.EventsFrom(first);
        EXPECT_EQ(Briefs(events), c.expected);
        const std::string path = JoinPath(dir.Path().string(), "A.ORW");
        EXPECT_EQ(host.Deleted(), std::vector<std::string>{path});
        if (c.deleteResult != 0) {
            EXPECT_EQ(events[1].first, path);
        }
        observer.StopObserve();
    }
}

// A file opened while a pass ends is registered again under the ID the pass read as vanished: the
// pass takes only the record it read, and the opened file stays registered.
TEST_F(PlrObserveFileTest, ARecordRegisteredAgainDuringThePassStays) {
    WriteJpeg(m_dir.Path() / "kept.ORW");
    Start(Folder());
    const std::string elsewhere = (m_dir.Path() / "elsewhere").string();
    // Registers a fresh record object under one fixed ID. The attached value tells the two apart
    // afterwards: 1 for the record the pass reads as vanished, 0 for the one added while the pass
    // runs.
    const auto record = [&](long attached) {
        auto* info = new PLRFileInfo;
        info->m_fileID = "GONE_ORW_1";
        info->m_folder = elsewhere;
        info->m_fileName = "GONE.ORW";
        info->updateAttributes();
        info->m_attachedProfile = attached;
        m_registry.AddFileInfo(info);
        info->Release();
    };
    // Of another folder and gone from the disk, so the pass asks to delete its attached profile.
    record(1);
    // Set while the observer idles, and run on its thread from TrashAttachedProfile. The captured
    // locals stay valid because Pass returns only after the finish report has arrived.
    m_host.m_onDelete = [&](const std::string&) { record(0); };
    Pass();
    EXPECT_EQ(m_host.Deleted(), std::vector<std::string>{JoinPath(elsewhere, "GONE.ORW")});
    PLRFileInfo* kept = m_registry.GetFileInfo("GONE_ORW_1");
    ASSERT_NE(kept, nullptr) << "the record registered during the pass was taken";
    // A value of 0 proves that this is the second record. Removal by ID alone would have taken it
    // together with the first.
    EXPECT_EQ(kept->m_attachedProfile, 0);
    kept->Release();
}

TEST_F(PlrObserveFileTest, FolderThatCannotBeListedKeepsItsRecords) {
    m_host.m_attached = {"A.ORW"};
    WriteJpeg(m_dir / "A.ORW");
    WriteJpeg(m_dir / "b.jpg");
    Start(Folder());
    ASSERT_EQ(RegistryCount(), 2);
    // Remembered so that the check below can show that a failed listing does not reset the total.
    const int32_t total = g_observeTotalCount.load();

    // The file is gone as well: even so nothing is removed while the folder cannot be read.
    fs::remove(m_dir / "A.ORW");
    m_observer.m_failListing = true;
    // The pass still reports the start and end of its search, but removes nothing: a file missing
    // from a failed listing is not taken as deleted.
    EXPECT_EQ(Briefs(Pass()), (std::vector<std::string>{"1004", "1005"}));
    EXPECT_EQ(RegistryCount(), 2);
    EXPECT_TRUE(m_host.Deleted().empty());
    EXPECT_EQ(g_observeTotalCount.load(), total);

    // A new folder that cannot be listed: one search start, one search end, shown empty.
    TempDir other;
    const size_t first = m_recorder.Size();
    m_observer.setFolderPath(other.Path().string());
    m_observer.ResumeObserve();
    // Finishes are counted over the whole test: Start gave the first, the failed Pass the second,
    // this folder gives the third and the return to the old one the fourth.
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 3));
    EXPECT_EQ(Briefs(m_recorder.EventsFrom(first)), (std::vector<std::string>{"1004", "1005"}));

    // Readable again: the vanished file goes, its profile with it.
    m_observer.m_failListing = false;
    m_observer.setFolderPath(Folder());
    m_observer.ResumeObserve();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 4));
    // The profile goes only now, two passes after its file was deleted, because this is the first
    // successful listing since then.
    EXPECT_EQ(m_host.Deleted(), std::vector<std::string>{JoinPath(Folder(), "A.ORW")});
}

TEST_F(PlrObserveFileTest, FolderWithoutReadPermissionKeepsItsRecords) {
    // Root can read a folder whatever its mode, so the removal of the permission below would have
    // no effect.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root; the listing failure is covered through the listing";
    WriteJpeg(m_dir / "b.jpg");
    Start(Folder());
    ASSERT_EQ(RegistryCount(), 1);
    fs::permissions(m_dir.Path(), fs::perms::owner_read, fs::perm_options::remove);
    std::vector<Event> events = Pass();
    // Restored before the checks, so the folder is readable again whatever they find. The
    // expectations inside Pass are not fatal, so this line is reached even if one fails.
    fs::permissions(m_dir.Path(), fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(Briefs(events), (std::vector<std::string>{"1004", "1005"}));
    EXPECT_EQ(RegistryCount(), 1);
}

TEST_F(PlrObserveFileTest, RemovedFolderIsReportedInvalidEveryPass) {
    TempDir gone;
    const std::string path = (gone / "folder").string();
    fs::create_directories(path);
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    EXPECT_TRUE(m_observer.setFolderPath(path));
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
    fs::remove_all(path);
    // Each resume is followed by a wait for one more report, so two resumes cannot merge into a
    // single pass. Three rounds show that the report is repeated and not given just once.
    for (size_t pass = 1; pass <= 3; ++pass) {
        m_observer.ResumeObserve();
        ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_INVALID, pass));
    }
    for (const Event& event : m_recorder.Events()) {
        if (event.code == NOTIFY_FOLDER_INVALID) {
            EXPECT_EQ(event.first, path);
        }
    }
    // The one report belongs to the first pass, when the folder still existed. Passes over the
    // removed folder give only the invalid report and start no search.
    EXPECT_EQ(m_recorder.Count(NOTIFY_FOLDER_SEARCH_PROGRESS), 1u);
}

TEST_F(PlrObserveFileTest, StarAndEmptyPathsAreNeverListedNorReported) {
    // At 5 ms, each wait of 100 ms leaves room for many passes, so zero listings is not merely a
    // matter of timing.
    m_observer.SetObserveInterval(5);
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    m_observer.setFolderPath("*");
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    // Covers a lone star, a star before a real path, and the empty path. Not even an invalid
    // folder is reported for them.
    for (const std::string& path : {std::string("*"), "*" + Folder(), std::string()}) {
        m_observer.setFolderPath(path);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(m_observer.m_listings.load(), 0);
    EXPECT_EQ(m_recorder.Size(), 0u);
}

TEST_F(PlrObserveFileTest, NothingIsListedWithoutACallback) {
    WriteJpeg(m_dir / "a.jpg");
    m_observer.SetObserveInterval(5);
    m_observer.setFolderPath(Folder());
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(m_observer.m_listings.load(), 0);
    // Registering the callback wakes the observer.
    m_observer.SetObserveInterval(kIdleInterval);
    // The interval has just been made long, so that the pass awaited here comes from the
    // registration and not from the 5 ms timer.
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    EXPECT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
}

TEST_F(PlrObserveFileTest, PauseAbandonsThePassBeforeTheNextFileAndResumeStartsOneAtOnce) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        WriteJpeg(m_dir / name);
    // Blocks before the start, so that the first inspection is sure to stop inside the pass. The
    // pause is then set while that file is in hand, and only afterwards is the host let go.
    m_host.BlockInspect(true);
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    m_observer.setFolderPath(Folder());
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    ASSERT_TRUE(m_host.WaitInspected(1));
    m_observer.PauseObserve();
    m_host.BlockInspect(false);
    // The pass ends after the file in hand; the paused observer starts no other.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_host.Inspected().size(), 1u);
    EXPECT_EQ(m_recorder.Count(NOTIFY_FOLDER_SEARCH_FINISHED), 0u);
    EXPECT_EQ(m_recorder.Count(NOTIFY_FILES_CHANGED), 0u);

    // The interval is ten minutes: only the resume can start this pass.
    m_observer.ResumeObserve();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
    // The file finished before the pause stays registered and is not inspected again: one from the
    // abandoned pass and two from this one make three.
    EXPECT_EQ(m_host.Inspected().size(), 3u);
    // The folder's search is reported by the completed pass, once.
    EXPECT_EQ(m_recorder.Count(NOTIFY_FOLDER_SEARCH_PROGRESS), 2u);
}

TEST_F(PlrObserveFileTest, HeldObserverHandlesNoFileUntilReleased) {
    Start(Folder());
    WriteJpeg(m_dir / "a.jpg");
    // A hold is not lifted by ResumeObserve. The 700 ms wait would show an inspection if the
    // resume had got through.
    PauseToken hold = m_observer.HoldObserveToken();
    m_observer.ResumeObserve();
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(m_host.Inspected().empty());
    // With a ten minute interval, the change can arrive in time only because the release itself
    // wakes the observer.
    hold.Release();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FILES_CHANGED, 1));
    EXPECT_EQ(m_host.Inspected(), std::vector<std::string>{"a.jpg"});
}

TEST_F(PlrObserveFileTest, PauseTokenOutlastsResume) {
    Start(Folder());
    const int listings = m_observer.m_listings.load();
    WriteJpeg(m_dir / "a.jpg");
    // Two tokens at once show that pauses add up: with the first released and ResumeObserve called
    // twice, the second still keeps the folder from being listed.
    PauseToken batch = m_observer.PauseObserveToken();
    PauseToken crop = m_observer.PauseObserveToken();
    m_observer.ResumeObserve();
    std::this_thread::sleep_for(200ms);
    batch.Release();
    m_observer.ResumeObserve();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_observer.m_listings.load(), listings);
    EXPECT_TRUE(m_host.Inspected().empty());
    // The last token gone, a pass runs without waiting for the interval.
    crop.Release();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FILES_CHANGED, 1));
    EXPECT_EQ(m_host.Inspected(), std::vector<std::string>{"a.jpg"});
}

TEST_F(PlrObserveFileTest, TokenTakenDuringAPassAbandonsIt) {
    for (const char* name : {"a.jpg", "b.jpg"})
        WriteJpeg(m_dir / name);
    // The same blocking as in the PauseObserve test, but here a token interrupts the pass, and its
    // release alone starts the next one without ResumeObserve.
    m_host.BlockInspect(true);
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    m_observer.setFolderPath(Folder());
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    ASSERT_TRUE(m_host.WaitInspected(1));
    PauseToken token = m_observer.PauseObserveToken();
    m_host.BlockInspect(false);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_host.Inspected().size(), 1u);
    EXPECT_EQ(m_recorder.Count(NOTIFY_FOLDER_SEARCH_FINISHED), 0u);
    token.Release();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
}

TEST_F(PlrObserveFileTest, StopReturnsWhilePausedHeldOrInAPass) {
    enum class State { Paused, Held, InPass, Tokened };
    for (State state : {State::Paused, State::Held, State::InPass, State::Tokened}) {
        SCOPED_TRACE(static_cast<int>(state));
        TempDir dir;
        WriteJpeg(dir / "a.jpg");
        FileController registry;
        FakeHost host(registry);
        Recorder recorder;
        ThreadObserveFile observer(host);
        observer.SetObserveInterval(kIdleInterval);
        observer.SetObserveCallback(Recorder::Callback, &recorder);
        observer.setFolderPath(dir.Path().string());
        // Declared after the observer, so both tokens are released before it is destroyed.
        PauseToken token;
        PauseToken hold;
        if (state == State::Paused)
            observer.PauseObserve();
        if (state == State::Held)
            hold = observer.HoldObserveToken();
        if (state == State::InPass)
            host.BlockInspect(true);
        if (state == State::Tokened)
            token = observer.PauseObserveToken();
        ASSERT_TRUE(observer.StartObserveThread(&registry));
        if (state == State::InPass) {
            ASSERT_TRUE(host.WaitInspected(1));
            // StopObserve has to wait for the file in hand, so another thread lets the inspection
            // go 50 ms later, while this one is inside the call.
            std::thread release([&host] {
                std::this_thread::sleep_for(50ms);
                host.BlockInspect(false);
            });
            observer.StopObserve();
            release.join();
        } else {
            std::this_thread::sleep_for(50ms);
            const auto before = std::chrono::steady_clock::now();
            observer.StopObserve();
            // Two seconds is far below the ten minute interval, so the stop must wake the waiting
            // thread instead of letting the interval run out.
            EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
        }
        // Stopping is final: a stopped observer refuses to start again, whatever state it was
        // stopped in.
        EXPECT_FALSE(observer.StartObserveThread(&registry));
    }
}

TEST_F(PlrObserveFileTest, NewFolderResetsProgressAndDisplayListAndCancelsTheUpdate) {
    WriteJpeg(m_dir / "a.jpg");
    Start(Folder());
    ASSERT_EQ(g_observeDoneCount.load(), 1);
    auto displayed = [this] {
        PLRFileInfoArray* shown = m_registry.SearchFileInfo(NAME_UP, 0x408003);
        const int count = shown->count();
        shown->Release();
        return count;
    };
    ASSERT_EQ(displayed(), 1);
    // Start has already set a folder once, so the cancel counts below are measured from here. Each
    // later setFolderPath adds one, even for the same folder or a missing one.
    const int cancels = m_host.m_cancels.load();

    // The same folder again keeps the display list and the counts.
    Pass();
    EXPECT_EQ(displayed(), 1);
    EXPECT_EQ(g_observeDoneCount.load(), 1);
    EXPECT_EQ(m_host.m_cancels.load(), cancels + 1);

    // Paused so that no pass over the new folder can fill the counters or the list again before
    // the checks.
    m_observer.PauseObserve();
    TempDir other;
    EXPECT_TRUE(m_observer.setFolderPath(other.Path().string()));
    EXPECT_EQ(displayed(), 0);
    EXPECT_EQ(g_observeDoneCount.load(), 0);
    EXPECT_EQ(g_observeTotalCount.load(), 0);
    EXPECT_EQ(m_host.m_cancels.load(), cancels + 2);
    EXPECT_FALSE(m_observer.setFolderPath((other / "missing").string()));
    EXPECT_EQ(m_host.m_cancels.load(), cancels + 3);
}

// A file opened at launch is registered before the observer has its first folder (a start-up
// question can hold the folder back): it stays in the list beside the files the first pass adds.
TEST_F(PlrObserveFileTest, AFileRegisteredBeforeTheFirstFolderStaysListed) {
    WriteJpeg(m_dir / "a.jpg");
    WriteJpeg(m_dir / "b.jpg");
    m_observer.SetObserveCallback(Recorder::Callback, &m_recorder);
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    // Called directly from the test's thread, this plays the part of the file opened at launch,
    // while the observer has no folder yet.
    ASSERT_EQ(m_host.Inspect(Folder(), "a.jpg"), 0);
    m_observer.setFolderPath(Folder());
    m_observer.ResumeObserve();
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, 1));
    PLRFileInfoArray* shown = m_registry.SearchFileInfo(NAME_UP, 0x408003);
    EXPECT_EQ(shown->count(), 2);
    shown->Release();
    // The first name comes from the direct call above, the second from the pass. The pass finds
    // a.jpg already registered and inspects only b.jpg.
    EXPECT_EQ(m_host.Inspected(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(PlrObserveFileTest, FolderChoicesAreWrittenToTheOperationLog) {
    TempDir debug;
    TestLogger::CreateInstance((debug / "PLRTest").string(), ".log");
    ASSERT_NE(TestLogger::GetInstance(), nullptr);
    const std::string file = "/no/such/folder";
    const std::string plain = (m_dir / "plain.jpg").string();
    WriteJpeg(plain);
    m_observer.setFolderPath(file);
    m_observer.setFolderPath(file);
    m_observer.setFolderPath(Folder());
    m_observer.setFolderPath(Folder());
    // This path exists but is a file and not a folder, so it is logged as NG too.
    m_observer.setFolderPath(plain);

    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(debug.Path())) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.find("SELECT_FOLDER") != std::string::npos)
                lines.push_back(line);
    }
    auto has = [](const std::string& line, const std::string& result, const std::string& path) {
        return line.find(result) != std::string::npos && line.find(path) != std::string::npos;
    };
    // Five calls give four lines. The missing folder is logged both times, while the good folder
    // set a second time is not logged again. The check is fatal because the lines are indexed
    // below.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(has(lines[0], "NG", file)) << lines[0];
    EXPECT_TRUE(has(lines[1], "NG", file)) << lines[1];
    EXPECT_TRUE(has(lines[2], "OK", Folder())) << lines[2];
    EXPECT_TRUE(has(lines[3], "NG", plain)) << lines[3];
}

TEST_F(PlrObserveFileTest, RememberedImagesAreSavedOnTheSixtiethPass) {
    TempDir home;
    // Set before the instance is created and its file path asked for, so the list is written to
    // the temporary folder and not to the user's own data.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    ActiveImageRecollection::Create(10);
    ActiveImageRecollection::GetInstance()->Load();
    WriteJpeg(m_dir / "a.jpg");
    ActiveImageRecollection::GetInstance()->SetActiveImage(Folder(), "a.jpg");
    const std::string file = ActiveImageRecollection::FilePath();
    const auto written = fs::last_write_time(file);
    const std::string before = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // No callback: the passes end early but are counted all the same.
    m_observer.SetObserveInterval(1);
    ASSERT_TRUE(m_observer.StartObserveThread(&m_registry));
    bool saved = false;
    // Polls for at most 400 times 10 ms, about four seconds, and stops as soon as the content
    // differs. The content is compared because two writes close together may carry the same time.
    for (int i = 0; i < 400 && !saved; ++i) {
        std::this_thread::sleep_for(10ms);
        std::ifstream in(file);
        saved = std::string(std::istreambuf_iterator<char>(in), {}) != before;
    }
    // The observer's passes save through the shared instance, so the thread must have ended before
    // Destroy.
    m_observer.StopObserve();
    EXPECT_TRUE(saved);
    EXPECT_GE(fs::last_write_time(file), written);
    ActiveImageRecollection::Destroy();
    unsetenv("XDG_DATA_HOME");
}

TEST_F(PlrObserveFileTest, MainThreadChangesWhilePassesRun) {
    for (int i = 0; i < 20; ++i)
        WriteJpeg(m_dir / ("f" + std::to_string(i) + ".jpg"));
    TempDir other;
    WriteJpeg(other / "g.jpg");
    m_observer.SetObserveInterval(1);
    Start(Folder());
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    PauseToken hold;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        // The steps depend on i modulo 2, 3, 4, 5, 7 and 11, so folder changes, pauses, holds,
        // intervals, touches and tokens keep meeting in new combinations while passes run every
        // few milliseconds.
        m_observer.setFolderPath(i % 2 == 0 ? other.Path().string() : Folder());
        if (i % 3 == 0)
            m_observer.PauseObserve();
        else
            m_observer.ResumeObserve();
        if (i % 7 == 0)
            hold = m_observer.HoldObserveToken();
        else
            hold.Release();
        m_observer.SetObserveInterval(1 + i % 4);
        // As i is a multiple of 5, i % 20 is 0, 5, 10 or 15, so only these four files change their
        // IDs.
        if (i % 5 == 0)
            Touch(m_dir / ("f" + std::to_string(i % 20) + ".jpg"));
        // Lives for one round, so a token taken in every eleventh round pauses the observer
        // through the sleep and is released at the closing brace.
        PauseToken token;
        if (i % 11 == 0)
            token = m_observer.PauseObserveToken();
        std::this_thread::sleep_for(3ms);
    }
    // A hold may be left from the last round, and a pause as well. Both have to go, or the final
    // pass could not run.
    hold.Release();
    m_observer.ResumeObserve();
    m_observer.setFolderPath(Folder());
    const size_t finished = m_recorder.Count(NOTIFY_FOLDER_SEARCH_FINISHED);
    ASSERT_TRUE(m_recorder.WaitFor(NOTIFY_FOLDER_SEARCH_FINISHED, finished + 1));
    // With the thread ended, the registry can no longer change while it is compared.
    m_observer.StopObserve();
    // The registry ends equal to the folder.
    PLRFileInfoArray* all = m_registry.SearchFileInfo(NAME_UP, 3);
    std::set<std::string> ids;
    for (int i = 0; i < all->count(); ++i)
        ids.insert(all->getAt(i)->m_fileID);
    all->Release();
    std::set<std::string> expected;
    // The IDs are computed from the files as they are now, after the touches. Equal sets therefore
    // mean that no record with an old ID is left and none of g.jpg from the other folder.
    for (int i = 0; i < 20; ++i)
        expected.insert(MakeFileID(Folder(), "f" + std::to_string(i) + ".jpg"));
    EXPECT_EQ(ids, expected);
}

TEST(PlrObserveFileType, KindByTheLastFourThenThreeCharacters) {
    // XJPG matches by its last three characters and needs no dot, but JPG alone is too short. In
    // photo.jpeg.bak only the end counts, so the jpeg in the middle gives no match.
    const std::pair<const char*, int> cases[] = {
        {"a.heic", PLR_FILE_HEIF},
        {"A.HEIF", PLR_FILE_HEIF},
        {"b.tiff", PLR_FILE_TIFF},
        {"c.JPEG", PLR_FILE_JPEG},
        {"d.orw", PLR_FILE_ORW},
        {"e.JPG", PLR_FILE_JPEG},
        {"f.tif", PLR_FILE_TIFF},
        {"g.hif", PLR_FILE_HEIF},
        {"XJPG", PLR_FILE_JPEG},
        {"xorw", PLR_FILE_ORW},
        {"photo.jpeg.bak", 0},
        {"JPG", 0},
        {"", 0},
        {"a.png", 0},
        {"a.raw", 0},
        {".ORW", PLR_FILE_ORW},
    };
    for (const auto& [name, expected] : cases) {
        // No case expects -7, so the comparison with 0 also proves that the function writes the
        // kind when it returns false.
        int kind = -7;
        EXPECT_EQ(ThreadObserveFile::GetObserveFileType(name, kind), expected != 0) << name;
        EXPECT_EQ(kind, expected) << name;
    }
}

} // namespace threadobservefile_test
