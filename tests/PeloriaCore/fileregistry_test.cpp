// The file registry: file IDs of real files, the display list that links the files of a shot
// under its ORW, the rating filters, lookups during shutdown, threads, and the folder listing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "DebugLog.h"
#include "FileController.h"
#include "FileInfoTestSupport.h"
#include "TempDir.h"
#include "ThreadObserveFileForMac.h"

namespace fileregistry_test {

using namespace fileinfotest;
using testsupport::TempDir;

namespace {

// The cases below use this value as "at least 0 stars": a file rated 0 passes, a file without any
// rating does not, and linked files are listed after their ORW.
constexpr uint32_t kDefaultFilter = 0x408003;

// One ORW and its JPEG of the same shot, both rated 3.
Shot PairShot() {
    // Linking needs both values: a sequence number other than 0 and a date of at least 19
    // characters, here packed as 20240506070809 without the ".12". Each call gives a new Shot, so
    // a case can change the rating of one file alone.
    return Shot().Seq(7).Cap("2024/05/06 07:08:09.12").Rate(3);
}

using Listing = std::vector<std::pair<std::string, int>>;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order and the filter live outside the registry and keep the values of the last
        // search, so they are reset before each test builds its registry.
        SortOrder = NAME_UP;
        FilterCondition = kDefaultFilter;
        registry = std::make_unique<FileController>();
    }

    // The selected files in display order with their stand-alone flags.
    Listing Search(uint32_t filter, uint32_t order = NAME_UP) {
        // The Ref takes over the reference that the search returns. The search also stores the
        // order and filter it was given, and the next search compares its own with these to decide
        // whether to sort.
        Ref<PLRFileInfoArray> found(registry->SearchFileInfo(order, filter));
        Listing listing;
        for (int i = 0; i < found->count(); ++i)
            listing.emplace_back(found->getAt(i)->m_fileID, found->getAt(i)->m_standAlone);
        return listing;
    }

    // The registry takes its own references, so a caller may pass a temporary record and let it go
    // at once.
    void Add(const Ref<PLRFileInfo>& info) { registry->AddFileInfo(info.get()); }

    std::unique_ptr<FileController> registry;
};

struct FileSpec {
    std::string name;
    Shot shot;
};

// One scenario: the steps run in order, then one search with the filter must give exactly the
// listed IDs, in that sequence and with those flags. A step's name serves both to find the file
// and as the ID to remove, because Record uses the file name as the file ID when it gets no other.
struct DisplayCase {
    const char* what;
    std::vector<FileSpec> files;
    std::vector<std::string> steps; // "+name" adds the file's record, "-name" removes it
    uint32_t filter;
    Listing listed;
};

} // namespace

TEST_F(RegistryTest, TheDisplayListLinksTheFilesOfAShotUnderItsOrw) {
    // Ten characters are fewer than the 19 a capture date needs, so m_captureDate is -1 while the
    // sequence numbers still match. That leaves the order of arrival to decide: a JPEG already
    // waiting is adopted by the ORW, a JPEG that comes after it stays alone.
    const Shot undated = Shot().Seq(7).Cap("2024/05/06").Rate(3);
    const Shot pair = PairShot();
    const std::vector<FileSpec> pairFiles = {{"IMG_0001.ORW", pair}, {"IMG_0001.JPG", pair}};
    // The labels give the filter digits their meaning. In 0x448003 the first 4 is the criterion
    // "at least" and the second 4 the stars; 0x230003 is "exactly 3" and 0x120003 "at most 2".
    // 0x338003 sets two criteria at once, 1 and 2, and so selects nothing, while 3 has no
    // criterion and ignores ratings. In the two cases of a 5-star JPEG under a 3-star ORW, only
    // bit 0x8000 differs: with it the JPEG is listed with flag 1, without it with flag 0.
    const DisplayCase cases[] = {
        {"JPEG first",
         pairFiles,
         {"+IMG_0001.JPG", "+IMG_0001.ORW"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}}},
        {"ORW first",
         pairFiles,
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}}},
        {"capture date -1 after the ORW: not linked",
         {{"IMG_0001.ORW", undated}, {"IMG_0001.JPG", undated}},
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 1}}},
        {"capture date -1 before the ORW: adopted",
         {{"IMG_0001.ORW", undated}, {"IMG_0001.JPG", undated}},
         {"+IMG_0001.JPG", "+IMG_0001.ORW"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}}},
        {"another shot stays on its own",
         {{"IMG_0001.ORW", pair}, {"IMG_0001.JPG", Shot().Seq(8).Cap("2024/05/06 07:08:09").Rate(3)}},
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 1}}},
        {"sequence number 0 never links",
         {{"IMG_0001.ORW", Shot().Cap("2024/05/06 07:08:09").Rate(3)},
          {"IMG_0001.JPG", Shot().Cap("2024/05/06 07:08:09").Rate(3)}},
         {"+IMG_0001.JPG", "+IMG_0001.ORW"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 1}}},
        {"removing the ORW puts the JPEG at the end",
         {{"IMG_0001.ORW", pair}, {"IMG_0001.JPG", pair}, {"Z.JPG", Shot().Rate(3)}},
         {"+IMG_0001.JPG", "+Z.JPG", "+IMG_0001.ORW", "-IMG_0001.ORW"},
         kDefaultFilter,
         {{"Z.JPG", 1}, {"IMG_0001.JPG", 1}}},
        {"removing the JPEG of a pair",
         pairFiles,
         {"+IMG_0001.ORW", "+IMG_0001.JPG", "-IMG_0001.JPG"},
         kDefaultFilter,
         {{"IMG_0001.ORW", 0}}},
        {"at least 4 stars", pairFiles, {"+IMG_0001.ORW", "+IMG_0001.JPG"}, 0x448003, {}},
        {"a JPEG of 5 stars under an ORW of 3, linked",
         {{"IMG_0001.ORW", pair}, {"IMG_0001.JPG", PairShot().Rate(5)}},
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         0x448003,
         {{"IMG_0001.JPG", 1}}},
        {"a JPEG of 5 stars under an ORW of 3, not linked",
         {{"IMG_0001.ORW", pair}, {"IMG_0001.JPG", PairShot().Rate(5)}},
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         0x440003,
         {{"IMG_0001.JPG", 0}}},
        {"no rating at all fails at least 0 stars",
         {{"a.ORW", Shot().Rate(-1)}, {"b.ORW", Shot().Rate(-1).MakerRate(0)}},
         {"+a.ORW", "+b.ORW"},
         kDefaultFilter,
         {{"b.ORW", 0}}},
        {"filter 3 selects every file",
         {{"a.ORW", Shot().Rate(-1)}, {"b.JPG", Shot().Support(0)}, {"c.TIF", Shot().Rate(5)}},
         {"+c.TIF", "+a.ORW", "+b.JPG"},
         3,
         {{"a.ORW", 0}, {"b.JPG", 1}, {"c.TIF", 1}}},
        {"two criterion bits select nothing", pairFiles, {"+IMG_0001.ORW", "+IMG_0001.JPG"}, 0x338003, {}},
        {"exactly 3",
         {{"a.JPG", Shot().Rate(2)}, {"b.JPG", Shot().Rate(3)}, {"c.JPG", Shot().Rate(4)}},
         {"+a.JPG", "+b.JPG", "+c.JPG"},
         0x230003,
         {{"b.JPG", 1}}},
        {"at most 2",
         {{"a.JPG", Shot().Rate(2)}, {"b.JPG", Shot().Rate(3)}},
         {"+a.JPG", "+b.JPG"},
         0x120003,
         {{"a.JPG", 1}}},
        {"without 0x1 only ORWs, linked files hidden",
         pairFiles,
         {"+IMG_0001.ORW", "+IMG_0001.JPG"},
         0x408002,
         {{"IMG_0001.ORW", 0}}},
        {"without 0x2 only supported files",
         {{"a.ORW", Shot().Support(0)}, {"b.ORW", Shot()}},
         {"+a.ORW", "+b.ORW"},
         0x400001,
         {{"b.ORW", 0}}},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share file names, so a record left over from the one before would be replaced
        // or linked instead of arriving new.
        registry->ClearFileRegistry();
        // A search with another filter than the stored one re-sorts the list. The case that
        // removes the ORW expects the freed JPEG behind Z.JPG, where it was appended, and a sort
        // by name would move it to the front.
        FilterCondition = kDefaultFilter;
        for (const std::string& step : c.steps) {
            const std::string name = step.substr(1);
            if (step[0] == '-') {
                registry->RemoveFileInfo(name);
                continue;
            }
            const auto wanted = std::find_if(c.files.begin(), c.files.end(),
                                           [&](const FileSpec& f) { return f.name == name; });
            // A step that names no file of its case ends the test here, before the end iterator is
            // dereferenced.
            ASSERT_NE(wanted, c.files.end()) << name;
            // A new record for each step starts with flag 1 and no link, so the flags in the
            // listing come from this case's steps.
            Add(Record(wanted->name, wanted->shot));
        }
        EXPECT_EQ(Search(c.filter), c.listed);
    }
}

TEST_F(RegistryTest, ALinkedFileKnowsItsOrw) {
    // The JPEG comes first and is an entry of its own until the ORW arrives, so the link must be
    // written into a record that is already registered.
    Add(Record("IMG_0001.JPG", PairShot()));
    Add(Record("IMG_0001.ORW", PairShot()));
    Ref<PLRFileInfo> jpeg(registry->GetFileInfo("IMG_0001.JPG"));
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->m_standAlone, 0);
    EXPECT_EQ(jpeg->m_linkedOrw, "IMG_0001.ORW");
    Ref<PLRFileInfo> orw(registry->GetFileInfoByPath("/pics/IMG_0001.ORW"));
    ASSERT_NE(orw, nullptr);
    // The ORW carries 0 as well, although a new record starts with 1, so the flag alone does not
    // tell a linked file from its ORW.
    EXPECT_EQ(orw->m_standAlone, 0);
}

TEST_F(RegistryTest, ReAddingAnAdoptedFileLeavesOneEntry) {
    // An empty date gives -1, so the JPEG is linked only because it was there before the ORW.
    // Added again after the ORW it would count as not linked, unless the registry finds its
    // existing place by the file ID.
    const Shot undated = Shot().Seq(7).Cap("").Rate(3);
    Add(Record("IMG_0001.JPG", undated));
    Add(Record("IMG_0001.ORW", undated));
    // Inspected again: a new record of the same file ID.
    Ref<PLRFileInfo> again = Record("IMG_0001.JPG", undated);
    Add(again);
    EXPECT_EQ(Search(kDefaultFilter), (Listing{{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}}));
    registry->RemoveFileInfo("IMG_0001.JPG");
    EXPECT_EQ(Search(kDefaultFilter), (Listing{{"IMG_0001.ORW", 0}}));
    // AddRef returns the new count: one for the test's own Ref and one for this call. A higher
    // number would mean that the file array or the display list still holds the record.
    EXPECT_EQ(again->AddRef(), 2u) << "the registry let go of the record";
    again->Release();
}

TEST_F(RegistryTest, ReAddingARecordReplacesItInItsEntry) {
    Add(Record("b.JPG", Shot().Rate(3)));
    Add(Record("IMG_0001.ORW", PairShot()));
    Add(Record("IMG_0001.JPG", PairShot()));
    Add(Record("b.JPG", Shot().Rate(4)));
    Add(Record("IMG_0001.ORW", PairShot().Rate(4)));
    Add(Record("IMG_0001.JPG", PairShot().Rate(4)));
    // The first records had 3 stars and the filter asks for at least 4, so an old record left in
    // any entry would be missing from this listing. The pair comes before b.JPG because names
    // compare by bytes, upper case first.
    EXPECT_EQ(Search(0x448003), (Listing{{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}, {"b.JPG", 1}}));
}

TEST_F(RegistryTest, ALinkedPairOutlivesItsDisplayList) {
    {
        // Both records are temporaries, so from here on only the registry and its display list
        // keep them alive.
        Add(Record("IMG_0001.ORW", PairShot()));
        Add(Record("IMG_0001.JPG", PairShot()));
    }
    // The display entries must go first. Then the removal of the ORW drops its last reference
    // while the JPEG linked to it is still registered, and removing the JPEG has to work without
    // that record.
    registry->ClearDisplayList();
    registry->RemoveFileInfo("IMG_0001.ORW"); // no reference to the ORW's record is left
    registry->RemoveFileInfo("IMG_0001.JPG");
    // Filter 3 selects every file, so an empty listing shows that nothing is left and not merely
    // that something is hidden.
    EXPECT_EQ(Search(3), Listing{});
    // Refilled, the pair links again.
    Add(Record("IMG_0001.ORW", PairShot()));
    Add(Record("IMG_0001.JPG", PairShot()));
    EXPECT_EQ(Search(kDefaultFilter), (Listing{{"IMG_0001.ORW", 0}, {"IMG_0001.JPG", 0}}));
}

// A rating gives an ORW a new ID. When a re-inspection registered the new ID before the rename
// arrives, the old record goes as outdated and the shot's JPEG stays linked under the new one.
TEST_F(RegistryTest, ARenamedOrwKeepsItsShotAlsoWhenItsNewIDCameFirst) {
    for (const bool newFirst : {false, true}) {
        SCOPED_TRACE(newFirst ? "the new ID registered first" : "the rename first");
        registry->ClearFileRegistry();
        Add(Record("IMG_0001.ORW", PairShot(), "/pics", "old"));
        Add(Record("IMG_0001.JPG", PairShot()));
        // Now two records with different IDs share one path until the rename arrives, and the
        // rename finds its new ID already taken.
        if (newFirst)
            Add(Record("IMG_0001.ORW", PairShot(), "/pics", "new"));
        Ref<PLRFileInfo> renamed = Record("IMG_0001.ORW", PairShot(), "/pics", "new");
        registry->RenameFileInfo("old", renamed.get(), {});
        EXPECT_EQ(Search(kDefaultFilter), (Listing{{"new", 0}, {"IMG_0001.JPG", 0}}));
        Ref<PLRFileInfo> jpeg(registry->GetFileInfo("IMG_0001.JPG"));
        ASSERT_NE(jpeg, nullptr);
        EXPECT_EQ(jpeg->m_standAlone, 0);
        // The link is stored as the ORW's file ID, so the rename has to rewrite it in the JPEG's
        // record. Left at "old" it would name an ID that the registry no longer finds.
        EXPECT_EQ(jpeg->m_linkedOrw, "new");
        EXPECT_EQ(Ref<PLRFileInfo>(registry->GetFileInfo("old")), nullptr);
    }
}

// A clear that keeps the files about to be examined again: a record stays only while it still names
// the file at that path, out of the list until its inspection registers it again in its place.
TEST_F(RegistryTest, AClearKeepsTheRecordsOfTheNamedFilesUntilTheyAreRegisteredAgain) {
    Add(Record("a.ORW", Shot(), "/pics", "a1"));
    Add(Record("b.ORW", Shot(), "/pics", "b1"));
    Add(Record("c.ORW", Shot(), "/pics", "c1"));
    Add(Record("d.ORW", Shot(), "/other", "d1"));
    // The map goes from path to file ID, and a record stays only when both agree. For b.ORW the
    // path matches but the ID is b1 against b2; for d.ORW the ID matches but the record lies in
    // /other. An entry without a record, like x1, creates none.
    registry->ClearFileRegistry({{"/pics/a.ORW", "a1"},
                                 {"/pics/b.ORW", "b2"},
                                 {"/pics/d.ORW", "d1"},
                                 {"/pics/x.ORW", "x1"}});
    struct Kept {
        const char* fileID;
        bool kept;
        const char* why;
    };
    for (const Kept& k : {Kept{"a1", true, "named with its ID"}, Kept{"b1", false, "changed since it was named"},
                          Kept{"c1", false, "not named"}, Kept{"d1", false, "named at another path"},
                          Kept{"x1", false, "never registered"}}) {
        SCOPED_TRACE(k.why);
        // The Ref lives until the end of the statement and releases the reference that a
        // successful lookup added.
        EXPECT_EQ(Ref<PLRFileInfo>(registry->GetFileInfo(k.fileID)) != nullptr, k.kept);
    }
    // The record a1 can be looked up but is not listed, because the clear empties the display list
    // for kept records too.
    EXPECT_TRUE(Search(kDefaultFilter).empty());
    Ref<PLRFileInfo> examined = Record("a.ORW", Shot(), "/pics", "a1");
    Add(examined);
    EXPECT_EQ(Search(kDefaultFilter), (Listing{{"a1", 0}}));
    // Comparing pointers proves that the new record took the place of the kept one, under its ID
    // and under its path. Equal IDs would not show this.
    EXPECT_EQ(Ref<PLRFileInfo>(registry->GetFileInfo("a1")).get(), examined.get());
    EXPECT_EQ(Ref<PLRFileInfo>(registry->GetFileInfoByPath("/pics/a.ORW")).get(), examined.get());
}

TEST_F(RegistryTest, ARecordAtANewPathLeavesNoStaleEntry) {
    Add(Record("a.JPG", Shot(), "/old", "id"));
    Add(Record("a.JPG", Shot(), "/new", "id"));
    // Both records have the ID "id", so the second replaces the first. The path lookup has its own
    // key, the full path, and the old key must go along with the old record.
    EXPECT_EQ(registry->GetFileInfoByPath("/old/a.JPG"), nullptr);
    Ref<PLRFileInfo> moved(registry->GetFileInfoByPath("/new/a.JPG"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->m_folder, "/new");
}

TEST_F(RegistryTest, LookupsAddAReferenceAndMissesAreNull) {
    Ref<PLRFileInfo> info = Record("a.JPG");
    Add(info);
    Ref<PLRFileInfo> found(registry->GetFileInfo("a.JPG"));
    EXPECT_EQ(found.get(), info.get());
    // AddRef returns the new count, so this checks exactly who holds the record; the Release after
    // it restores the balance. A lookup that added no reference would give 4 here.
    EXPECT_EQ(info->AddRef(), 5u) << "the test's two, the registry array's, the display entry's, this one";
    info->Release();
    EXPECT_EQ(registry->GetFileInfo("b.JPG"), nullptr);
    EXPECT_EQ(registry->GetFileInfoByPath("/pics/b.JPG"), nullptr);
    registry->RemoveFileInfo("b.JPG");
    EXPECT_EQ(Search(3).size(), 1u);
}

TEST_F(RegistryTest, ASearchReSortsOnlyWhenOrderOrFilterChanged) {
    Add(Record("b.JPG", Shot().Size(1)));
    Add(Record("a.JPG", Shot().Size(2)));
    // By size the larger a.JPG comes first, which is also the order the insertions made. The next
    // two searches each turn the list round, to b, a and back to a, b, so a skipped sort would
    // show.
    EXPECT_EQ(Search(kDefaultFilter, SIZE_DOWN), (Listing{{"a.JPG", 1}, {"b.JPG", 1}}));
    EXPECT_EQ(Search(3, NAME_DOWN), (Listing{{"b.JPG", 1}, {"a.JPG", 1}}));
    EXPECT_EQ(SortOrder.load(), NAME_DOWN);
    EXPECT_EQ(FilterCondition.load(), 3u);
    EXPECT_EQ(Search(kDefaultFilter, NAME_UP), (Listing{{"a.JPG", 1}, {"b.JPG", 1}}));
}

namespace {

// A record that asks the registry for a file while the registry destroys it.
class ProbeRecord : public PLRFileInfo {
public:
    FileController* registry = nullptr;
    bool* answeredNull = nullptr;
    // Runs inside the registry's own destruction, on the same thread, when the registry drops the
    // last reference. The lookup must return then, and with null: any other answer would be a
    // reference to a record that is already being destroyed.
    ~ProbeRecord() override {
        PLRFileInfo* found = registry->GetFileInfo("probe");
        *answeredNull = found == nullptr;
        if (found != nullptr)
            found->Release();
    }
};

// A file that cannot be opened gives an empty string, so a search for text in it fails like a
// missing message.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(RegistryTest, GetFileInfoAnswersNullOnceTheRegistryIsEnding) {
    TempDir logs;
    // Opened before the registry ends, because the message checked below is written while it is
    // being destroyed.
    DebugLogOpen((logs.Path() / "PLR.log").c_str());
    bool answeredNull = false;
    // A plain pointer, since the test must give up its reference early. The record starts with one
    // reference; after the Release only the registry holds it, so reset() is what destroys it.
    auto* probe = new ProbeRecord;
    probe->m_fileID = "probe";
    probe->m_fileName = "probe.JPG";
    // The derived values come from the name and the library's record, so this call follows the
    // assignment of the names.
    probe->updateAttributes();
    probe->registry = registry.get();
    probe->answeredNull = &answeredNull;
    registry->AddFileInfo(probe);
    probe->Release();
    registry.reset();
    EXPECT_TRUE(answeredNull);
    // The log is closed before it is read back, so that the message is in the file.
    DebugLogClose();
    EXPECT_NE(ReadAll(logs.Path() / "PLR.log").find("GetFileInfo isEnding. fileID=[probe]"),
              std::string::npos);

    // A new registry answers again.
    registry = std::make_unique<FileController>();
    Add(Record("a.JPG"));
    Ref<PLRFileInfo> found(registry->GetFileInfo("a.JPG"));
    EXPECT_NE(found, nullptr);
}

TEST_F(RegistryTest, ThreadsAddRemoveSearchAndLookUpWhileAnotherClears) {
    constexpr int kFiles = 40;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Two writers work on the same 40 shots, one with the ORWs and one with the JPEGs, so links
    // are made and broken while the other threads run. Every third file is removed again right
    // after it was added.
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round)
                for (int i = 0; i < kFiles; ++i) {
                    const std::string stem = "IMG_" + std::to_string(i);
                    Ref<PLRFileInfo> info = Record(stem + (t == 0 ? ".ORW" : ".JPG"),
                                                   Shot().Seq(i + 1).Cap("2024/05/06 07:08:09"));
                    registry->AddFileInfo(info.get());
                    if (i % 3 == 0)
                        registry->RemoveFileInfo(info->m_fileID);
                }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load()) {
            Ref<PLRFileInfoArray> all(registry->SearchFileInfo(NAME_UP, 3));
            // The two searches alternate between different orders and filters, so sorting keeps
            // happening while records come and go.
            Ref<PLRFileInfoArray> shown(registry->SearchFileInfo(SIZE_UP, kDefaultFilter));
            // Only an upper limit can be checked while others change the registry: 40 shots with
            // two file IDs each give at most 80. The lookups after it may find nothing, and their
            // Refs only release what they got.
            EXPECT_LE(all->count(), 2 * kFiles);
            Ref<PLRFileInfo> one(registry->GetFileInfo("IMG_1.JPG"));
            Ref<PLRFileInfo> byPath(registry->GetFileInfoByPath("/pics/IMG_2.ORW"));
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            registry->ClearFileRegistry();
            registry->ClearDisplayList();
            std::this_thread::yield();
        }
    });
    // The writers have a fixed amount of work and are joined first. The searching and clearing
    // threads loop until stop is set, so they stay active as long as anything is written; joining
    // them earlier would wait forever.
    threads[0].join();
    threads[1].join();
    stop = true;
    threads[2].join();
    threads[3].join();

    // Quiet again: the registry and its display list agree.
    registry->ClearFileRegistry();
    // Refilled by one thread, the counts are exact again: 40 ORWs and 40 linked JPEGs give 80 with
    // either filter.
    for (int i = 0; i < kFiles; ++i) {
        Add(Record("IMG_" + std::to_string(i) + ".ORW", Shot().Seq(i + 1).Cap("2024/05/06 07:08:09")));
        Add(Record("IMG_" + std::to_string(i) + ".JPG", Shot().Seq(i + 1).Cap("2024/05/06 07:08:09")));
    }
    EXPECT_EQ(Search(3).size(), 2u * kFiles);
    EXPECT_EQ(Search(kDefaultFilter).size(), 2u * kFiles);
}

namespace {

// A file of the size, last modified at the local time given as "YYYY-MM-DD hh:mm:ss".
void MakeFile(const std::filesystem::path& path, uintmax_t size, int year, int month, int day, int hour,
              int minute, int second) {
    { std::ofstream(path).put('x'); }
    // Sets the size without writing the content, which matters for a file of 50 MB. It also
    // changes the modification time, so the time is set after it.
    std::filesystem::resize_file(path, size);
    struct tm local {};
    // struct tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1 mktime itself works out whether daylight saving time applies at that date.
    local.tm_isdst = -1;
    // mktime reads the fields in the current time zone, so a FixedZone must exist before files are
    // made. The same time is used for last access and last modification.
    const struct timeval times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// Holds the TZ variable at one zone for its lifetime and puts the former setting back at the end.
// TZ belongs to the whole process, so without this the later tests would run in the wrong zone.
class FixedZone {
public:
    explicit FixedZone(const char* zone) {
        if (const char* old = getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library take over the changed variable; the destructor repeats it after
        // restoring the old one.
        tzset();
    }
    ~FixedZone() {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

} // namespace

TEST(RegistryFileID, NamesAFileByStemExtensionSizeAndLocalModificationTime) {
    // In this notation the sign is reversed: JST-9 is nine hours ahead of UTC. It is declared
    // first so that writing the file times and reading them for the ID happen in the same zone.
    FixedZone zone("JST-9");
    TempDir folder;
    MakeFile(folder / "IMG_0001.ORW", 52428800, 2024, 5, 6, 7, 8, 9);
    MakeFile(folder / "README", 5, 1999, 12, 31, 23, 59, 58);
    MakeFile(folder / "arch.tar.jpg", 0, 2024, 1, 2, 3, 4, 5);
    const std::string path = folder.Path().string();
    EXPECT_EQ(MakeFileID(path, "IMG_0001.ORW"), "IMG_0001_ORW_52428800_20240506070809");
    // A name without an extension leaves that part empty, hence the two underscores. With several
    // dots the last one splits, so arch.tar.jpg has the stem arch.tar.
    EXPECT_EQ(MakeFileID(path, "README"), "README__5_19991231235958");
    EXPECT_EQ(MakeFileID(path, "arch.tar.jpg"), "arch.tar_jpg_0_20240102030405");
    EXPECT_EQ(MakeFileID(path, "vanished.ORW"), "");
    // The same name gave an ID a moment ago. The empty answer now shows that the file is looked at
    // on each call.
    std::filesystem::remove(folder / "README");
    EXPECT_EQ(MakeFileID(path, "README"), "");
}

TEST_F(RegistryTest, TheFolderListingRegistersOnlyImageFiles) {
    TempDir folder;
    // A folder with an image extension: the ending alone must not get it registered.
    std::filesystem::create_directory(folder / "sub.ORW");
    for (const char* name : {"notes.txt", "a.ORW", "b.jpg", "c.HEIC", "noextension"})
        std::ofstream(folder / name) << "data";
    // Registered beforehand to show that the listing starts with a clear; otherwise it would
    // appear among the names.
    Add(Record("old.JPG"));
    ThreadObserveFileForMac::imageFileFind(*registry, folder.Path().c_str());
    Ref<PLRFileInfoArray> all(registry->SearchFileInfo(NAME_UP, 3));
    std::vector<std::string> names;
    for (int i = 0; i < all->count(); ++i) {
        names.push_back(all->getAt(i)->m_fileName);
        EXPECT_EQ(all->getAt(i)->m_fileID, MakeFileID(folder.Path().string(), all->getAt(i)->m_fileName));
        EXPECT_EQ(all->getAt(i)->m_folder, folder.Path().string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.ORW", "b.jpg", "c.HEIC"}));

    // A path that is not a folder only clears the registry.
    ThreadObserveFileForMac::imageFileFind(*registry, (folder / "a.ORW").c_str());
    // The three images of the first listing were still registered, so 0 shows that the clear takes
    // place even when there is nothing to list.
    EXPECT_EQ(Search(3).size(), 0u);
    ThreadObserveFileForMac::imageFileFind(*registry, (folder / "missing").c_str());
    EXPECT_EQ(Search(3).size(), 0u);
}

TEST_F(RegistryTest, TheFolderListingExpandsALeadingTilde) {
    TempDir home;
    std::filesystem::create_directory(home / "Pictures");
    std::ofstream(home / "Pictures" / "a.ORW") << "data";
    const char* oldHome = getenv("HOME");
    // Copied before setenv for the same reason as TZ above. The null check stays separate, so an
    // unset HOME is unset again afterwards.
    const std::string saved = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.Path().c_str(), 1);
    ThreadObserveFileForMac::imageFileFind(*registry, "~/Pictures");
    if (oldHome != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    // The one file can only come from the temporary home, so the tilde was replaced by the value
    // of HOME.
    EXPECT_EQ(Search(3).size(), 1u);
}

} // namespace fileregistry_test
