// The Exif library's frame: byte helpers, file-type detection, the tag tables and the work area.
#include "elib_test_util.h"

#include <cstring>

#include "JpegFixture.h"

namespace elib_frame_test {

using namespace elibtest;

TEST(ElibBytes, StrEquNeedsEveryCharacterOfTheText) {
    // The terminator comes after six characters, so the comparison has to stop at the mismatch
    // there; the eight characters of the text would run past this seven-byte array.
    const char shortData[] = {'O', 'R', 'V', 'A', 'N', 'T', 0};
    EXPECT_FALSE(elibStrEqu(shortData, "ORVANTIS"));
    EXPECT_TRUE(elibStrEqu("ORVANTIS and more", "ORVANTIS"));
    EXPECT_TRUE(elibStrEqu("ORVANTIS", "ORVANTIS"));
    EXPECT_FALSE(elibStrEqu("ORVANTIZ", "ORVANTIS"));
    EXPECT_TRUE(elibStrEqu("anything", ""));
}

TEST(ElibBytes, CheckOddPadsAnOddLengthWithOneZero) {
    unsigned char buf[8];
    // The 0xAA fill makes every written byte visible, so both the added zero and the untouched
    // neighbours can be checked.
    std::memset(buf, 0xAA, sizeof buf);
    unsigned char* cursor = buf;
    EXPECT_EQ(elibCheckOdd(3, &cursor), 4u);
    // The cursor starts at the beginning of the data and moves by the padded length: 3 becomes 4,
    // and the zero lands in buf[3]. The next call starts at buf + 4 and ends at buf + 6.
    EXPECT_EQ(cursor, buf + 4);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(buf[4], 0xAA);
    EXPECT_EQ(elibCheckOdd(2, &cursor), 2u);
    EXPECT_EQ(cursor, buf + 6);
    EXPECT_EQ(buf[5], 0xAA) << "an even length writes nothing";
}

TEST(ElibBytes, ReversesShortsAndLongs) {
    uint16_t s = 0x1234;
    elibRevShort(&s);
    EXPECT_EQ(s, 0x3412);
    uint32_t l = 0x12345678;
    // The long is reversed in place and also returned, so both are checked; the short is checked
    // in place only.
    EXPECT_EQ(elibRevLong(&l), 0x78563412u);
    EXPECT_EQ(l, 0x78563412u);
    unsigned char dst[4] = {};
    EXPECT_EQ(elibMemCpy(dst, "abcd", 4), 4u);
    EXPECT_EQ(std::memcmp(dst, "abcd", 4), 0);
}

TEST(ElibBytes, TypeSizesFollowTheTiffTypes) {
    // Indexed by type number, for example 3 (SHORT) is 2 bytes and 5 (RATIONAL) is 8. Types 13 and
    // 14 and anything beyond the table give 0.
    const uint32_t expected[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0, 0};
    for (uint32_t t = 0; t < 15; ++t) {
        EXPECT_EQ(elibGetTypeSize(t), expected[t]) << "type " << t;
    }
    EXPECT_EQ(elibGetTypeSize(0xFFFF), 0u);
}

TEST(ElibFileType, RecognisesEachContainerByItsFirstBytes) {
    const Bytes jpeg = testsupport::EncodeJpeg();
    const Bytes orw = SmallOrw().bytes;
    const unsigned char tiffBe[] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    const unsigned char tiffLe[] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const unsigned char other[] = {'P', 'K', 3, 4};
    EXPECT_EQ(elibRdGetFileType(jpeg.data(), jpeg.size()), ELIB_FILE_JPEG);
    EXPECT_EQ(elibRdGetFileType(tiffBe, sizeof tiffBe), ELIB_FILE_TIFF);
    EXPECT_EQ(elibRdGetFileType(tiffLe, sizeof tiffLe), ELIB_FILE_TIFF);
    EXPECT_EQ(elibRdGetFileType(orw.data(), orw.size()), ELIB_FILE_ORW);
    EXPECT_EQ(elibRdGetFileType(orw.data(), 14), ELIB_FILE_UNKNOWN) << "the magic is cut";
    EXPECT_EQ(elibRdGetFileType(other, sizeof other), ELIB_FILE_UNKNOWN);
    // A null pointer with a length and a valid pointer with length 0 are separate cases, and both
    // must give unknown without reading data.
    EXPECT_EQ(elibRdGetFileType(nullptr, 10), ELIB_FILE_UNKNOWN);
    EXPECT_EQ(elibRdGetFileType(jpeg.data(), 0), ELIB_FILE_UNKNOWN);
}

TEST(ElibTables, HaveTheRowsOfEachIfdType) {
    const uint32_t rows[] = {31, 53, 187, 9, 2, 18, 18, 3, 5};
    for (uint32_t t = 0; t < 9; ++t) {
        EXPECT_EQ(elibGetTotalTagCount(t), rows[t]) << "IFD type " << t;
        ASSERT_NE(elibGetTagTbl(t), nullptr);
    }
    // Nine is the first type past the tables. It has a count of 0 along with a null table, so a
    // loop bounded by the count never touches the pointer.
    EXPECT_EQ(elibGetTotalTagCount(9), 0u);
    EXPECT_EQ(elibGetTagTbl(9), nullptr);
}

namespace {
// Returns the first row with this tag, or null. A tag may have several rows that differ in type,
// as 0x102B does, so tiffType picks one of them; 0 accepts any type.
const _ELIB_TAG_TBL* Row(uint32_t type, uint16_t tag, uint16_t tiffType = 0) {
    const _ELIB_TAG_TBL* t = elibGetTagTbl(type);
    for (uint32_t i = 0; i < elibGetTotalTagCount(type); ++i) {
        if (t[i].tag == tag && (tiffType == 0 || t[i].type == tiffType)) {
            return &t[i];
        }
    }
    return nullptr;
}
} // namespace

TEST(ElibTables, TellingRowsCarryTheirTypeCountAndMaximum) {
    struct Case {
        uint32_t ifd;
        uint16_t tag, type, count;
        int64_t max;
    } cases[] = {
        {0, 0x010F, 2, 32, 32},   {0, 0x8773, 7, 3144, -1}, {0, 0xC4FA, 4, 4, 4},
        {1, 0x8827, 3, 1, 128},   {1, 0x927C, 7, 1, -1},    {1, 0xA431, 2, 11, 12},
        {2, 0x0010, 2, 48, 48},   {2, 0x1000, 2, 8, 8},     {2, 0x1447, 2, 256, 256},
        {2, 0x1448, 2, 256, 256}, {2, 0x1430, 7, 129, 129}, {2, 0x4106, 7, 3840, 3840},
        {2, 0x4180, 3, 60, 60},   {2, 0x4282, 7, 8, -1},    {4, 0x0001, 2, 0, 4},
        {4, 0x0002, 7, 0, 4},     {5, 0x0008, 2, 3, 128},   {5, 0x0012, 2, 12, 128},
        {6, 0x0201, 4, 1, -1},    {8, 0xB205, 10, 1, -1},
    };
    for (const Case& c : cases) {
        // The type is part of the lookup, so a row with the right tag but another type counts as
        // missing.
        const _ELIB_TAG_TBL* r = Row(c.ifd, c.tag, c.type);
        ASSERT_NE(r, nullptr) << std::hex << c.tag;
        EXPECT_EQ(r->count, c.count) << std::hex << c.tag;
        EXPECT_EQ(r->maxCount, c.max) << std::hex << c.tag;
        EXPECT_EQ(r->defaultRef, 0u);
    }
    EXPECT_NE(Row(2, 0x102B, 4), nullptr) << "the second 102B row";
    EXPECT_NE(Row(2, 0x102D, 3), nullptr) << "the second 102D row";
}

TEST(ElibTables, PresenceBitsAreThoseTheConformanceCheckUses) {
    // Bits are numbered separately for each IFD type: bit 0 belongs to 0x0100 in type 0, to 0x9000
    // in type 1 and to 0x0001 in type 4.
    struct Case {
        uint32_t ifd;
        uint16_t tag;
        int bit;
    } cases[] = {{0, 0x0100, 0},  {0, 0x010F, 5},  {0, 0x011A, 11}, {0, 0x0213, 17}, {0, 0x8769, 18},
                 {1, 0x9000, 0},  {1, 0x9101, 3},  {1, 0xA005, 8},  {4, 0x0001, 0},  {4, 0x0002, 1},
                 {6, 0x0201, 14}, {6, 0x0202, 15}, {6, 0x0213, 17}};
    for (const Case& c : cases) {
        const _ELIB_TAG_TBL* r = Row(c.ifd, c.tag);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->presenceBit, uint64_t(1) << c.bit) << std::hex << c.tag;
    }
    EXPECT_EQ(Row(0, 0x0112)->presenceBit, 0u) << "Orientation is not tracked";
}

TEST(ElibTables, FieldSlotsOfABlockFollowOneAnother) {
    for (uint32_t t = 0; t < 9; ++t) {
        const _ELIB_TAG_TBL* rows = elibGetTagTbl(t);
        for (uint32_t i = 1; i < elibGetTotalTagCount(t); ++i) {
            const uint64_t room = rows[i].fieldPos - rows[i - 1].fieldPos;
            // A maximum of -1 loses to the count here, so such a row needs room for its count
            // alone.
            const uint64_t n = std::max<int64_t>(rows[i - 1].count, rows[i - 1].maxCount);
            // A slot needs 4 bytes besides its values. Tag 0x4180 has 60 values of type 3, so the
            // next slot must start at least 4 + 60 * 2 = 124 bytes later.
            EXPECT_GE(room, 4 + n * elibGetTypeSize(rows[i - 1].type)) << "IFD type " << t << " row " << i;
        }
    }
}

TEST(ElibWorkArea, ReadersRefuseAMissingSmallOrMisalignedArea) {
    const Bytes jpeg = SmallOrw().bytes;
    Work w;
    EXPECT_EQ(elibRdGetInfoStill(jpeg.data(), nullptr, jpeg.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_NG);
    EXPECT_EQ(elibRdGetInfoStill(jpeg.data(), w.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE - 1, 0), ELIB_NG);
    // The extra element leaves a full work area even after the pointer moves by one byte, so the
    // size is honest and alignment alone can cause the refusal.
    std::vector<uint64_t> mem(ELIB_WORK_AREA_SIZE / 8 + 1);
    void* misaligned = reinterpret_cast<unsigned char*>(mem.data()) + 1;
    EXPECT_EQ(elibRdGetInfoOrw(jpeg.data(), misaligned, jpeg.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_NG);
    // The same data and size pass with an aligned area, which shows that the refusal just above
    // came from the pointer and not from the file.
    EXPECT_EQ(elibRdGetInfoOrw(jpeg.data(), w.Area(), jpeg.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
}

} // namespace elib_frame_test
