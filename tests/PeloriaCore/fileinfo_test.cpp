// File information records: what a record derives from its name and the library's record, the
// eight sort orders, and the ordered array with its two lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FileInfoTestSupport.h"

namespace fileinfo_test {

using namespace fileinfotest;

namespace {

class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SortOrder = NAME_UP;
        FilterCondition = 0;
    }
};

struct NameCase {
    const char* fileName;
    const char* stem;
    const char* baseName;
    int64_t copyNumber;
    int32_t fileType;
};

} // namespace

TEST_F(FileInfoTest, NamesGiveStemBaseNameCopyNumberAndType) {
    const NameCase cases[] = {
        {"IMG_0001(2).JPG", "IMG_0001(2)", "IMG_0001", 2, PLR_FILE_JPEG},
        {"IMG_0001 (2).ORW", "IMG_0001 (2)", "IMG_0001 ", 2, PLR_FILE_ORW},
        {"IMG(1)(2).tif", "IMG(1)(2)", "IMG(1)", 2, PLR_FILE_TIFF},
        {"IMG_0001(a).heic", "IMG_0001(a)", "IMG_0001", -1, PLR_FILE_HEIF},
        {"IMG_0001.ORW", "IMG_0001", "IMG_0001", -1, PLR_FILE_ORW},
        {"abc(x).jpg", "abc(x)", "abc", -1, PLR_FILE_JPEG},
        {"IMG_0001().jpeg", "IMG_0001()", "IMG_0001", 0, PLR_FILE_JPEG},
        {"noextension", "noextension", "noextension", -1, PLR_FILE_OTHER},
        {"name(3)", "name(3)", "name", 3, PLR_FILE_OTHER},
        {"notes.txt", "notes", "notes", -1, PLR_FILE_OTHER},
        {"archive.tar.HIF", "archive.tar", "archive.tar", -1, PLR_FILE_HEIF},
        {"a.Tiff", "a", "a", -1, PLR_FILE_TIFF},
        {"a.HeIf", "a", "a", -1, PLR_FILE_HEIF},
        {"a.", "a", "a", -1, PLR_FILE_OTHER},
        {".ORW", "", "", -1, PLR_FILE_ORW},
        // A bracket at position 0 does not count: without "(" the digits after position 0 are read.
        {"(1).jpg", "(1)", "(1)", 1, PLR_FILE_JPEG},
        {"(12).jpg", "(12)", "(12)", 12, PLR_FILE_JPEG},
        {")1(.jpg", ")1(", ")1", -1, PLR_FILE_JPEG},
        // "(" after the last ")": no number, but the cut is made.
        {"IMG(1)x(2.jpg", "IMG(1)x(2", "IMG(1)x", -1, PLR_FILE_JPEG},
        {"IMG(2.jpg", "IMG(2", "IMG", -1, PLR_FILE_JPEG},
        {"IMG)2.jpg", "IMG)2", "IMG)2", -1, PLR_FILE_JPEG},
        // Digits beyond a signed 32-bit number give no copy number.
        {"IMG(2147483647).jpg", "IMG(2147483647)", "IMG", 2147483647, PLR_FILE_JPEG},
        {"IMG(2147483648).jpg", "IMG(2147483648)", "IMG", -1, PLR_FILE_JPEG},
        {"IMG(99999999999999999999).jpg", "IMG(99999999999999999999)", "IMG", -1, PLR_FILE_JPEG},
        {"IMG(-1).jpg", "IMG(-1)", "IMG", -1, PLR_FILE_JPEG},
    };
    for (const NameCase& c : cases) {
        Ref<PLRFileInfo> info = Record(c.fileName);
        EXPECT_EQ(info->m_stem, c.stem) << c.fileName;
        EXPECT_EQ(info->m_baseName, c.baseName) << c.fileName;
        EXPECT_EQ(info->m_copyNumber, c.copyNumber) << c.fileName;
        EXPECT_EQ(info->m_fileType, c.fileType) << c.fileName;
    }
}

TEST_F(FileInfoTest, ANewRecordHoldsTheInitialValues) {
    Ref<PLRFileInfo> info(new PLRFileInfo);
    EXPECT_EQ(info->m_copyNumber, -1);
    EXPECT_EQ(info->m_fileType, PLR_FILE_OTHER);
    EXPECT_EQ(info->m_readLimit, 0x600000u);
    EXPECT_EQ(info->m_rawWidth, -1);
    EXPECT_EQ(info->m_rawHeight, -1);
    EXPECT_EQ(info->m_captureDate, -1);
    EXPECT_EQ(info->m_standAlone, 1);
    EXPECT_TRUE(info->m_linkedOrw.empty());
    EXPECT_EQ(long{info->m_objectInfo.SeqNo}, 0);
    EXPECT_EQ(long{info->m_objectInfo.Rating}, 0);
}

TEST_F(FileInfoTest, TheCaptureDateIsPackedFromNineteenCharactersOrMore) {
    const struct {
        const char* capDate;
        int64_t packed;
    } cases[] = {
        {"2024/05/06 07:08:09", 20240506070809},
        {"2024:05:06 07:08:09.12", 20240506070809},
        {"2024-05-06T07-08-09", 20240506070809},
        {"0000/00/00 00:00:00", 0},
        {"2024/05/06 07:08:0", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Record("a.ORW", Shot().Cap(c.capDate))->m_captureDate, c.packed) << c.capDate;

    // A field filled to its end without a terminator is read within its width.
    Ref<PLRFileInfo> info = Record("a.ORW");
    std::memset(info->m_objectInfo.CapDate, '1', sizeof info->m_objectInfo.CapDate);
    std::memset(info->m_objectInfo.ModDate, '2', sizeof info->m_objectInfo.ModDate);
    info->updateAttributes();
    EXPECT_EQ(info->m_captureDate, 1111 * 10000000000LL + 11 * 100000000LL + 11 * 1000000LL + 111111);
    EXPECT_EQ(ObjectInfoText(info->m_objectInfo.ModDate).size(), sizeof info->m_objectInfo.ModDate);
}

TEST_F(FileInfoTest, TheSizeComesFromTheRecordWhenItHasOne) {
    Ref<PLRFileInfo> info = Record("a.ORW", Shot().Size(1234));
    EXPECT_EQ(info->m_fileSize, 1234);
    info->m_objectInfo.size = 0;
    info->updateAttributes();
    EXPECT_EQ(info->m_fileSize, 1234);
}

TEST_F(FileInfoTest, PathsAndFlags) {
    EXPECT_EQ(Record("a.ORW", {}, "/pics")->getFilePath(), "/pics/a.ORW");
    EXPECT_EQ(Record("a.ORW", {}, "/pics/")->getFilePath(), "/pics/a.ORW");
    EXPECT_EQ(Record("a.ORW", {}, "")->getFilePath(), "a.ORW");

    Ref<PLRFileInfo> orw = Record("a.ORW");
    EXPECT_FALSE(orw->isMultiRawOrw());
    orw->m_objectInfo.MultiFrameType = 1;
    EXPECT_TRUE(orw->isMultiRawOrw());
    Ref<PLRFileInfo> jpeg = Record("a.JPG");
    jpeg->m_objectInfo.MultiFrameType = 1;
    EXPECT_FALSE(jpeg->isMultiRawOrw());

    EXPECT_TRUE(Record("a.HIF", Shot().Rate(-1))->isHeifWithoutRating());
    EXPECT_FALSE(Record("a.HIF", Shot().Rate(0))->isHeifWithoutRating());
    EXPECT_FALSE(Record("a.JPG", Shot().Rate(-1))->isHeifWithoutRating());
}

namespace {

// Sorts records by the order through the array and gives their file IDs.
std::vector<std::string> Sorted(const std::vector<Ref<PLRFileInfo>>& records, uint32_t order) {
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    for (const auto& record : records)
        array->append(record.get());
    SortOrder = order == 0 ? 1 : 0;
    EXPECT_TRUE(array->setSortOrder(order, 0));
    return FileIDs(*array);
}

using Names = std::vector<std::string>;

} // namespace

TEST_F(FileInfoTest, TheEightOrders) {
    std::vector<Ref<PLRFileInfo>> copies;
    for (const char* name : {"IMG_0001(12).JPG", "IMG_0001.JPG", "IMG_0001(1).JPG", "IMG_0001.ORW"})
        copies.push_back(Record(name));
    const Names up = {"IMG_0001.ORW", "IMG_0001.JPG", "IMG_0001(1).JPG", "IMG_0001(12).JPG"};
    EXPECT_EQ(Sorted(copies, NAME_UP), up);
    EXPECT_EQ(Sorted(copies, NAME_DOWN), Names(up.rbegin(), up.rend()));

    // Byte order: upper case before lower case, digits compared one by one, a prefix first.
    std::vector<Ref<PLRFileInfo>> names;
    for (const char* name : {"b.JPG", "a10.JPG", "B.JPG", "a2.JPG", "a.JPG", "\xC3\xA9.JPG"})
        names.push_back(Record(name));
    EXPECT_EQ(Sorted(names, NAME_UP),
              (Names{"B.JPG", "a.JPG", "a10.JPG", "a2.JPG", "b.JPG", "\xC3\xA9.JPG"}));

    // Dates compare the ModDate text; equal dates keep their order in both directions.
    std::vector<Ref<PLRFileInfo>> dates;
    dates.push_back(Record("late.JPG", Shot().Mod("2024/05/06 10:00:00")));
    dates.push_back(Record("tie1.JPG", Shot().Mod("2024/05/06 09:00:00")));
    dates.push_back(Record("early.JPG", Shot().Mod("2023/01/01 00:00:00")));
    dates.push_back(Record("tie2.JPG", Shot().Mod("2024/05/06 09:00:00")));
    EXPECT_EQ(Sorted(dates, DATE_UP), (Names{"early.JPG", "tie1.JPG", "tie2.JPG", "late.JPG"}));
    EXPECT_EQ(Sorted(dates, DATE_DOWN), (Names{"late.JPG", "tie1.JPG", "tie2.JPG", "early.JPG"}));

    std::vector<Ref<PLRFileInfo>> sizes;
    sizes.push_back(Record("m.JPG", Shot().Size(500)));
    sizes.push_back(Record("s.JPG", Shot().Size(100)));
    sizes.push_back(Record("l.JPG", Shot().Size(900)));
    sizes.push_back(Record("m2.JPG", Shot().Size(500)));
    EXPECT_EQ(Sorted(sizes, SIZE_UP), (Names{"s.JPG", "m.JPG", "m2.JPG", "l.JPG"}));
    EXPECT_EQ(Sorted(sizes, SIZE_DOWN), (Names{"l.JPG", "m.JPG", "m2.JPG", "s.JPG"}));

    // Type first, then base name, copy number and stem.
    std::vector<Ref<PLRFileInfo>> types;
    for (const char* name : {"b.JPG", "a(1).JPG", "z.ORW", "a.HIF", "a.JPG", "c.TIF"})
        types.push_back(Record(name));
    const Names typeUp = {"z.ORW", "a.JPG", "a(1).JPG", "b.JPG", "c.TIF", "a.HIF"};
    EXPECT_EQ(Sorted(types, FILE_UP), typeUp);
    EXPECT_EQ(Sorted(types, FILE_DOWN), Names(typeUp.rbegin(), typeUp.rend()));
}

TEST_F(FileInfoTest, ComparatorsAreStrictAndSitInTheirTable) {
    Ref<PLRFileInfo> a = Record("a.JPG");
    Ref<PLRFileInfo> same = Record("a.JPG");
    const PLRFileInfoCompare expected[] = {compareNameDown, compareNameUp, compareDateDown, compareDateUp,
                                           compareSizeDown, compareSizeUp, compareTypeUp,   compareTypeDown};
    for (uint32_t order = 0; order < SORT_ORDER_COUNT; ++order) {
        EXPECT_EQ(kFileInfoCompare[order], expected[order]);
        EXPECT_FALSE(kFileInfoCompare[order](a.get(), same.get())) << order;
    }
    EXPECT_EQ(FileInfoCompareFor(8), compareNameUp);
    EXPECT_EQ(FileInfoCompareFor(UINT32_MAX), compareNameUp);
}

TEST_F(FileInfoTest, ArrayAddsInOrderAndReplacesInPlace) {
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    Ref<PLRFileInfo> b = Record("b.JPG");
    Ref<PLRFileInfo> a = Record("a.JPG");
    Ref<PLRFileInfo> c = Record("c.JPG");
    array->Add(b.get());
    array->Add(c.get());
    array->Add(a.get());
    EXPECT_EQ(FileIDs(*array), (Names{"a.JPG", "b.JPG", "c.JPG"}));
    EXPECT_EQ(array->findByFileID("b.JPG"), b.get());
    EXPECT_EQ(array->findByPath("/pics/c.JPG"), c.get());
    EXPECT_EQ(array->findByFileID("x"), nullptr);
    EXPECT_EQ(array->findByPath("/pics/x"), nullptr);

    // Same file ID, a name that sorts last: the old place is kept, the array holds the new record.
    Ref<PLRFileInfo> replacement = Record("zzz.JPG", {}, "/pics", "a.JPG");
    array->Add(replacement.get());
    EXPECT_EQ(array->count(), 3);
    EXPECT_EQ(array->getAt(0), replacement.get());
    EXPECT_EQ(array->findByFileID("a.JPG"), replacement.get());
    EXPECT_EQ(array->findByPath("/pics/zzz.JPG"), replacement.get());
    EXPECT_EQ(array->findByPath("/pics/a.JPG"), nullptr) << "the replaced record's path goes with it";

    // Out of order now: a new record goes before the first record it orders before, "zzz".
    Ref<PLRFileInfo> bb = Record("bb.JPG");
    array->Add(bb.get());
    EXPECT_EQ(FileIDs(*array), (Names{"bb.JPG", "a.JPG", "b.JPG", "c.JPG"}));

    EXPECT_EQ(array->getAt(-1), nullptr);
    EXPECT_EQ(array->getAt(array->count()), nullptr);

    array->removeByFileID("b.JPG");
    array->removeByFileID("unknown");
    EXPECT_EQ(FileIDs(*array), (Names{"bb.JPG", "a.JPG", "c.JPG"}));
    EXPECT_EQ(array->findByFileID("b.JPG"), nullptr);
    EXPECT_EQ(array->findByPath("/pics/b.JPG"), nullptr);

    array->clear();
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->findByFileID("c.JPG"), nullptr);
}

TEST_F(FileInfoTest, TheArrayHoldsItsOwnReferences) {
    Ref<PLRFileInfo> a = Record("a.JPG");
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    array->Add(a.get());
    array->Add(a.get()); // the same record again: still one reference of the array
    EXPECT_EQ(a->AddRef(), 3u);
    a->Release();
    Ref<PLRFileInfo> b = Record("a.JPG");
    array->Add(b.get());
    EXPECT_EQ(a->AddRef(), 2u) << "the replaced record is released";
    a->Release();
    array.reset();
    EXPECT_EQ(b->AddRef(), 2u) << "the array's destruction released its reference";
    b->Release();
}

TEST_F(FileInfoTest, ARemovedRecordLeavesANewerRecordAtItsPath) {
    // A changed file: new file ID, same path, added before the old one goes.
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    Ref<PLRFileInfo> before = Record("a.JPG", {}, "/pics", "a_1");
    Ref<PLRFileInfo> after = Record("a.JPG", {}, "/pics", "a_2");
    array->Add(before.get());
    array->Add(after.get());
    array->removeByFileID("a_1");
    EXPECT_EQ(array->findByPath("/pics/a.JPG"), after.get());
}

TEST_F(FileInfoTest, EntriesThatChangedHandsAreDroppedOnlyByTheirHolder) {
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    Ref<PLRFileInfo> before = Record("a.JPG", {}, "/pics", "a_1");
    Ref<PLRFileInfo> after = Record("a.JPG", {}, "/pics", "a_2");
    array->Add(before.get());
    array->Add(after.get());
    // The newer record holds the path: removing it drops the path, the older keeps its file ID.
    array->removeByFileID("a_2");
    EXPECT_EQ(array->findByPath("/pics/a.JPG"), nullptr);
    EXPECT_EQ(array->findByFileID("a_1"), before.get());
    array->removeByFileID("a_1");
    EXPECT_EQ(array->count(), 0);
    Ref<PLRFileInfo> again = Record("a.JPG", {}, "/pics", "a_3");
    array->Add(again.get());
    EXPECT_EQ(array->findByPath("/pics/a.JPG"), again.get());

    // A record in the list twice stays found until its last place goes.
    Ref<PLRFileInfo> twice = Record("b.JPG");
    array->append(twice.get());
    array->append(twice.get());
    array->removeByFileID("b.JPG");
    EXPECT_EQ(array->findByFileID("b.JPG"), twice.get());
    EXPECT_EQ(array->findByPath("/pics/b.JPG"), twice.get());
    array->removeByFileID("b.JPG");
    EXPECT_EQ(array->findByFileID("b.JPG"), nullptr);
    EXPECT_EQ(array->findByPath("/pics/b.JPG"), nullptr);

    // A record whose file ID changed in place is replaced under its path, then removed by either ID.
    Ref<PLRFileInfo> renamed = Record("c.JPG", {}, "/pics", "c_1");
    array->Add(renamed.get());
    renamed->m_fileID = "c_2";
    array->Add(renamed.get());
    EXPECT_EQ(array->findByFileID("c_2"), renamed.get());
    array->removeByFileID("c_1");
    array->removeByFileID("c_2");
    EXPECT_EQ(FileIDs(*array), (Names{"a_3"}));
    EXPECT_EQ(array->findByPath("/pics/c.JPG"), nullptr);
}

// Appended records enter the lookups only when one is first asked for: the answers are those of
// records entered one by one as they came, whatever changes the array between.
TEST_F(FileInfoTest, AppendedRecordsAreFoundAsIfEnteredOnArrival) {
    Ref<PLRFileInfo> first = Record("a.JPG", {}, "/pics", "a_1");
    Ref<PLRFileInfo> second = Record("a.JPG", {}, "/pics", "a_2"); // the same path, a later ID
    Ref<PLRFileInfo> other = Record("b.JPG");
    {
        Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
        array->append(first.get());
        array->append(second.get());
        EXPECT_EQ(array->findByPath("/pics/a.JPG"), second.get()) << "the later record holds the path";
        EXPECT_EQ(array->findByFileID("a_1"), first.get());
    }
    {
        // A re-sort, an ordered insert and an Add each come after the appended records.
        Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
        array->append(other.get());
        array->append(first.get());
        EXPECT_TRUE(array->setSortOrder(NAME_DOWN, 0));
        Ref<PLRFileInfo> replacement = Record("b.JPG");
        array->Add(replacement.get());
        EXPECT_EQ(array->findByFileID("b.JPG"), replacement.get());
        EXPECT_EQ(array->count(), 2);
        array->append(second.get());
        array->removeByFileID("a_2");
        EXPECT_EQ(array->findByPath("/pics/a.JPG"), nullptr) << "the path went with its holder";
        EXPECT_EQ(array->findByFileID("a_1"), first.get());
    }
    {
        // Lookups from several threads on one array of appended records.
        Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
        std::vector<Ref<PLRFileInfo>> records;
        for (int i = 0; i < 200; ++i) {
            records.push_back(Record("f" + std::to_string(i) + ".JPG"));
            array->append(records.back().get());
        }
        std::vector<std::thread> readers;
        std::atomic<int> found{0};
        for (int t = 0; t < 4; ++t)
            readers.emplace_back([&] {
                for (int i = 0; i < 200; ++i)
                    found += array->findByFileID("f" + std::to_string(i) + ".JPG") != nullptr;
            });
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(found.load(), 800);
    }
}

TEST_F(FileInfoTest, TheLibraryRecordSurvivesTheCompactForm) {
    _RCNV_OBJECT_INFO record{};
    record.SeqNo = 17;
    record.size = 52428800;
    // Texts filled to the end of their fields, without a terminator.
    std::memset(record.FileName, 'n', sizeof record.FileName);
    std::memset(record.FilePath, 'p', sizeof record.FilePath);
    std::memset(record.CamVer, 'c', sizeof record.CamVer);
    std::memset(record.CapDate, '1', sizeof record.CapDate);
    std::memcpy(record.ModDate, "2024/05/06 07:08:09", 19);
    record.Rating = -1;
    record.OVRating = 3;
    record.FileType = 11;
    record.MultiFrameType = 2;
    record.MultiFrameInfo1 = 8;
    record.MultiFrameInfo2 = 4;

    const PLRObjectInfo compact(record);
    EXPECT_EQ(compact.FilePath.size(), sizeof record.FilePath);
    EXPECT_EQ(compact.FileName.size(), sizeof record.FileName);
    EXPECT_EQ(compact.CamVer, std::string(sizeof record.CamVer, 'c'));
    EXPECT_EQ(ObjectInfoText(compact.ModDate), "2024/05/06 07:08:09");
    const _RCNV_OBJECT_INFO rebuilt = compact.toRecord();
    EXPECT_EQ(std::memcmp(&rebuilt, &record, sizeof record), 0);

    // Short texts end at their terminator; a text longer than its field is cut at the field's end.
    PLRObjectInfo edited = compact;
    edited.FileName = "P5060001.ORW";
    edited.FilePath = std::string(3000, 'q');
    const _RCNV_OBJECT_INFO cut = edited.toRecord();
    EXPECT_EQ(ObjectInfoText(cut.FileName), "P5060001.ORW");
    EXPECT_EQ(ObjectInfoText(cut.FilePath), std::string(sizeof cut.FilePath, 'q'));
    EXPECT_EQ(ObjectInfoText(cut.CamVer), compact.CamVer);
}

TEST_F(FileInfoTest, SetSortOrderStoresTheValuesAndSortsOnlyOnAChange) {
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    std::vector<Ref<PLRFileInfo>> records;
    for (const char* name : {"b.JPG", "a.JPG", "c.JPG"}) {
        records.push_back(Record(name));
        array->append(records.back().get());
    }
    EXPECT_TRUE(array->setSortOrder(NAME_DOWN, 0x408003));
    EXPECT_EQ(SortOrder.load(), NAME_DOWN);
    EXPECT_EQ(FilterCondition.load(), 0x408003u);
    EXPECT_EQ(FileIDs(*array), (Names{"c.JPG", "b.JPG", "a.JPG"}));

    // Out of order behind the array's back; the same values again leave the list as it is.
    Ref<PLRFileInfo> last = Record("z.JPG");
    array->append(last.get());
    EXPECT_FALSE(array->setSortOrder(NAME_DOWN, 0x408003));
    EXPECT_EQ(FileIDs(*array), (Names{"c.JPG", "b.JPG", "a.JPG", "z.JPG"}));
    // Only the filter changes: a change, so the list is sorted.
    EXPECT_TRUE(array->setSortOrder(NAME_DOWN, 3));
    EXPECT_EQ(FileIDs(*array), (Names{"z.JPG", "c.JPG", "b.JPG", "a.JPG"}));

    // An order outside 0-7 is stored and sorts nothing; an insertion goes before the first record
    // it orders before in the ascending name order.
    EXPECT_TRUE(array->setSortOrder(9, 3));
    EXPECT_EQ(SortOrder.load(), 9u);
    EXPECT_EQ(FileIDs(*array), (Names{"z.JPG", "c.JPG", "b.JPG", "a.JPG"}));
    Ref<PLRFileInfo> bb = Record("bb.JPG");
    array->insertByOrder(bb.get());
    EXPECT_EQ(FileIDs(*array), (Names{"bb.JPG", "z.JPG", "c.JPG", "b.JPG", "a.JPG"}));
    EXPECT_EQ(array->findByFileID("bb.JPG"), nullptr) << "insertByOrder leaves the maps alone";
    // Add still finds a record that only the list holds.
    Ref<PLRFileInfo> bbAgain = Record("bb.JPG");
    array->Add(bbAgain.get());
    EXPECT_EQ(array->count(), 5);
    EXPECT_EQ(array->getAt(0), bbAgain.get());
}

TEST_F(FileInfoTest, InsertionsKeepEqualKeysInArrivalOrder) {
    SortOrder = SIZE_UP;
    Ref<PLRFileInfoArray> array(new PLRFileInfoArray);
    std::vector<Ref<PLRFileInfo>> records;
    const struct {
        const char* name;
        long size;
    } files[] = {{"m1", 5}, {"s1", 1}, {"m2", 5}, {"l1", 9}, {"s2", 1}, {"m3", 5}};
    for (const auto& file : files) {
        records.push_back(Record(file.name, Shot().Size(file.size)));
        array->Add(records.back().get());
    }
    EXPECT_EQ(FileIDs(*array), (Names{"s1", "s2", "m1", "m2", "m3", "l1"}));
}

} // namespace fileinfo_test
