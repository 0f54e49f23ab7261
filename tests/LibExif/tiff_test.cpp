/*
 * Tests the reading, building and writing of TIFF directories at three levels: the storage with
 * its header and typed access, the directory with its entries, and the tables of entries that
 * drive bulk requests. The small cases feed hand-made bytes in and compare result codes, stream
 * sizes and single output bytes. Writing follows a fixed course: create the storage, add entries,
 * write to place the directory, put values, write again to flush them, and last link the directory
 * from the header. The later tests exchange files with libtiff in both byte orders, and the final
 * one runs altered files through the reader. libtiff's complaints collect in one global string,
 * which has to be reset before each check.
 */
#include "TIFF.h"

#include "MEMOSTRM.h"
#include "RESULT.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

namespace tiff_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// libtiff as the oracle: any warning or error it reports fails the test.
std::string oracleComplaints;
// libtiff may pass a null module. Messages are appended, so several complaints from one file all
// show up in the failed comparison.
void oracleHandler(const char* module, const char* fmt, va_list ap) {
    char text[512];
    vsnprintf(text, sizeof text, fmt, ap);
    oracleComplaints += std::string(module ? module : "") + ": " + text + "\n";
}
// Construct it just before the libtiff calls to be judged, because it empties the complaints of
// earlier ones. There is no destructor that restores the old handlers, so they stay installed
// after the object is gone.
struct StrictOracle {
    StrictOracle() {
        oracleComplaints.clear();
        TIFFSetWarningHandler(oracleHandler);
        TIFFSetErrorHandler(oracleHandler);
    }
};

// Opens the bytes and reads the first directory in one step. The member order matters: storage is
// built on over.stream and ifd on storage, and members are initialised in the order of their
// declaration. readResult stays -1 when the open fails, so a test that asserts kOK on it covers
// both steps.
struct Opened {
    StreamOver over;
    TIFF_Storage storage;
    TIFF_Subfile ifd;
    short openResult;
    short readResult = -1;
    explicit Opened(Bytes bytes) : over(std::move(bytes)), storage(over.stream), ifd(storage) {
        openResult = storage.open();
        if (openResult == kOK) {
            readResult = ifd.read(storage.firstIFDOffset());
        }
    }
};

// Lists the tags in the directory's current order, duplicates included. indexAt returns null
// behind the last entry, which ends the loop.
std::vector<std::uint16_t> tagsOf(const TIFF_Subfile& ifd) {
    std::vector<std::uint16_t> tags;
    for (unsigned i = 0; const TIFF_DirectoryEntry* e = ifd.indexAt(i); ++i) {
        tags.push_back(e->tag);
    }
    return tags;
}

// The two magic bytes are given in file order, not by significance: little-endian 42 is 42, 0 and
// big-endian 42 is 0, 42. The rest starts at byte 4 and so begins with the offset of the first
// directory.
Bytes header(const char* mark, unsigned magicLo, unsigned magicHi, std::vector<unsigned char> rest) {
    Bytes b{std::uint8_t(mark[0]), std::uint8_t(mark[1]), std::uint8_t(magicLo), std::uint8_t(magicHi)};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

} // namespace

TEST(TIFF_Storage, HeaderChecks) {
    // The smallest accepted file has 14 bytes: 8 of header, 2 of entry count and 4 of
    // next-directory link. The row with a count of 2 would need 2 + 24 + 4 = 30 bytes from offset
    // 8 but has only 6. In the row with 8 bytes in all, the offset 8 points exactly at the end.
    struct Case {
        const char* what;
        Bytes bytes;
        short expected;
    } cases[] = {
        {"empty", {}, kNotTIFF},
        {"seven bytes", header("II", 42, 0, {8, 0, 0}), kNotTIFF},
        {"no directory behind the header", header("II", 42, 0, {8, 0, 0, 0}), kNotTIFF},
        {"bad mark", header("IM", 42, 0, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kNotTIFF},
        {"magic 43", header("II", 43, 0, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kNotTIFF},
        {"big-endian magic read little", header("II", 0, 42, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kNotTIFF},
        {"first offset below 8", header("II", 42, 0, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kNotTIFF},
        {"first offset far away", header("II", 42, 0, {0xF0, 0xFF, 0xFF, 0xFF, 0, 0}), kNotTIFF},
        {"entry count runs past the end", header("II", 42, 0, {8, 0, 0, 0, 2, 0, 0, 0, 0, 0}), kNotTIFF},
        {"empty directory", header("II", 42, 0, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}), kOK},
        {"big-endian empty directory", header("MM", 0, 42, {0, 0, 0, 8, 0, 0, 0, 0, 0, 0}), kOK},
    };
    for (const Case& c : cases) {
        StreamOver over(c.bytes);
        TIFF_Storage storage(over.stream);
        EXPECT_EQ(storage.open(), c.expected) << c.what;
        if (c.expected == kOK) {
            // An opened storage cannot be opened again, so each case needs a storage of its own.
            EXPECT_EQ(storage.open(), kWrongState) << c.what;
            EXPECT_EQ(storage.firstIFDOffset(), 8u);
        } else {
            unsigned short v;
            // A failed open must leave the storage unopened, so typed reads are still refused for
            // their state.
            EXPECT_EQ(storage.readShort(1, &v), kWrongState) << c.what;
        }
    }
}

// Walks one storage through its states. Before createAs each typed access is refused for its
// state, and the byte order reads as 0. An invalid order is refused without using up the storage,
// since createAs(0) succeeds afterwards and gives little-endian. From then on both createAs and
// open are refused.
TEST(TIFF_Storage, TypedAccessNeedsAnOpenedOrCreatedFile) {
    WriteStream w(64);
    TIFF_Storage storage(w.stream);
    unsigned short s = 1;
    unsigned l = 1;
    TIFF_Rational r{1, 2};
    unsigned offset;
    EXPECT_EQ(storage.writeShort(1, &s), kWrongState);
    EXPECT_EQ(storage.writeLong(1, &l), kWrongState);
    EXPECT_EQ(storage.writeRational(1, &r), kWrongState);
    EXPECT_EQ(storage.writeByte(1, &s), kWrongState);
    EXPECT_EQ(storage.readByte(1, &s), kWrongState);
    EXPECT_EQ(storage.readRational(1, &r), kWrongState);
    EXPECT_EQ(storage.allocate(4, offset), kWrongState);
    EXPECT_EQ(storage.setFirstIFDOffset(8), kWrongState);
    EXPECT_EQ(storage.createAs(0x1234), kInvalidRequest);
    EXPECT_EQ(storage.fileByteOrder(), 0);
    EXPECT_EQ(storage.createAs(0), kOK);
    EXPECT_EQ(storage.fileByteOrder(), kTIFFLittleEndian);
    EXPECT_EQ(storage.createAs(0), kWrongState);
    EXPECT_EQ(storage.open(), kWrongState);
    // These eight bytes are the whole output, so none of the refused writes left anything in the
    // stream. The last four are the first directory offset, which is zero until setFirstIFDOffset
    // is called.
    EXPECT_EQ(w.written(), (Bytes{'I', 'I', 42, 0, 0, 0, 0, 0}));
}

TEST(TIFF_Storage, CreateFailsCleanlyWhenTheStreamIsFull) {
    // The header needs 8 bytes and only 5 fit. The byte order must still read as 0 afterwards, so
    // a half-created storage does not pass for a usable one.
    WriteStream w(5);
    TIFF_Storage storage(w.stream);
    EXPECT_EQ(storage.createAs(kTIFFBigEndian), kCapacityExhausted);
    EXPECT_EQ(storage.fileByteOrder(), 0);
}

// Writes runs of 600 bytes and checks the last element of each, so a run that is cut short or left
// unswapped near its end is noticed. The shorts fill bytes 8 to 607, the longs 608 to 1207 and the
// rational 1208 to 1215.
TEST(TIFF_Storage, ForeignOrderWritesSwapInChunks) {
    WriteStream w(4096);
    TIFF_Storage storage(w.stream);
    ASSERT_EQ(storage.createAs(kTIFFBigEndian), kOK);
    std::vector<unsigned short> shorts(300);
    std::vector<unsigned> longs(150);
    for (unsigned i = 0; i < 300; ++i) {
        // The high byte counts up while the low byte stays 1, so a missing swap shows in nearly
        // every element. From i = 256 the cast drops the overflow: 0x10001 becomes 1.
        shorts[i] = static_cast<unsigned short>(0x0100 * i + 1);
    }
    for (unsigned i = 0; i < 150; ++i) {
        longs[i] = 0x01020304u + i;
    }
    TIFF_Rational r{0x11223344u, 0x55667788u};
    ASSERT_EQ(storage.writeShort(300, shorts.data()), kOK);
    ASSERT_EQ(storage.writeLong(150, longs.data()), kOK);
    ASSERT_EQ(storage.writeRational(1, &r), kOK);
    Bytes out = w.written();
    EXPECT_EQ(out.size(), 8u + 600 + 600 + 8);
    EXPECT_EQ(out[8 + 2 * 299], 0x2B); // 0x0100 * 299 + 1 = 0x12B01, low 16 bits 0x2B01
    EXPECT_EQ(out[8 + 2 * 299 + 1], 0x01);
    // The last long is 0x01020304 + 149 = 0x01020399. Its lowest byte, 0x99, comes last in
    // big-endian order, at 608 + 596 + 3 = 1207.
    EXPECT_EQ(out[608 + 4 * 149 + 3], 0x04 + 149);
    EXPECT_EQ(out[1208], 0x11);
    EXPECT_EQ(out[1215], 0x88);
    // and back
    storage.movePosition(8);
    std::vector<unsigned short> s2(300);
    std::vector<unsigned> l2(150);
    TIFF_Rational r2{};
    ASSERT_EQ(storage.readShort(300, s2.data()), kOK);
    ASSERT_EQ(storage.readLong(150, l2.data()), kOK);
    ASSERT_EQ(storage.readRational(1, &r2), kOK);
    // Comparing with the source arrays also catches a writer that swaps the caller's data in
    // place, because the arrays would then no longer match the values read back.
    EXPECT_EQ(s2, shorts);
    EXPECT_EQ(l2, longs);
    EXPECT_EQ(r2.numerator, r.numerator);
    EXPECT_EQ(r2.denominator, r.denominator);
}

// Each count is chosen so that its byte size wraps to something small in 32 bits: 0x80000001
// shorts become 2 bytes, 0x40000001 longs 4, and 0x20000001 rationals 8. Such wrapped sizes would
// fit the arrays here and pass unnoticed, so the counts must be refused before anything is read.
TEST(TIFF_Storage, HugeCountsAreRefusedNotWrapped) {
    StreamOver over(header("II", 42, 0, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    TIFF_Storage storage(over.stream);
    ASSERT_EQ(storage.open(), kOK);
    unsigned short s[4];
    unsigned l[4];
    TIFF_Rational r[2];
    storage.movePosition(0);
    EXPECT_EQ(storage.readShort(0x80000001u, s), kInvalidRequest);
    EXPECT_EQ(storage.readLong(0x40000001u, l), kInvalidRequest);
    EXPECT_EQ(storage.readRational(0x20000001u, r), kInvalidRequest);
    // A refused read must not move the position either.
    EXPECT_EQ(storage.position(), 0u);
}

TEST(TIFF_Storage, AllocateAppendsZerosOnAnEvenOffset) {
    WriteStream w(70000);
    TIFF_Storage storage(w.stream);
    storage.createAs(0);
    unsigned char one = 0xAB;
    // The byte has to go behind the 8-byte header, so the position is moved to the stream end
    // first. It lands at offset 8.
    storage.tail();
    storage.writeByte(1, &one); // stream end now odd (9)
    unsigned offset = 0;
    ASSERT_EQ(storage.allocate(8, offset), kOK);
    // The end was 9, so one pad byte brings the block to offset 10, and its 8 bytes end at 18.
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(w.stream.size(), 18u);
    // An empty allocation succeeds, reports the current end and adds nothing.
    ASSERT_EQ(storage.allocate(0, offset), kOK);
    EXPECT_EQ(offset, 18u);
    EXPECT_EQ(w.stream.size(), 18u);
    ASSERT_EQ(storage.allocate(40000, offset), kOK); // from the large zero buffer
    EXPECT_EQ(offset, 18u);
    EXPECT_EQ(w.stream.size(), 40018u);
    // Starts at 9, behind the 0xAB byte, and so covers the pad byte as well as both blocks.
    for (unsigned i = 9; i < 40018; ++i) {
        ASSERT_EQ(w.block[i], 0) << i;
    }
    // The stream already holds 40018 of its 70000 bytes, so another 70000 cannot fit.
    EXPECT_EQ(storage.allocate(70000, offset), kCapacityExhausted);
}

TEST(TIFF_Subfile, BigEndianShortsAreSwappedInlineAndAtAnOffset) {
    TiffBuilder b(true);
    int d = b.addIfd();
    // A single short sits in the first two bytes of the four-byte value field. Swapping the field
    // as one long would turn these bytes into 0x00030000 instead of 3.
    b.add(d, 0x0112, 3, 1, {0x00, 0x03, 0, 0});
    // Three shorts take 6 bytes, more than the four of the value field, so they lie elsewhere in
    // the file. The value 0x1234 would read as 0x3412 without a swap, whatever the width it is
    // delivered in.
    b.shorts(d, 0x0102, {8, 16, 0x1234});
    Opened o(b.build());
    ASSERT_EQ(o.readResult, kOK);
    unsigned short v[3] = {};
    ASSERT_EQ(o.ifd.valueAt(0x0112, v), kOK);
    EXPECT_EQ(v[0], 3);
    unsigned wide[3] = {};
    ASSERT_EQ(o.ifd.intValueAt(0x0112, wide), kOK);
    EXPECT_EQ(wide[0], 3u);
    // The same values are read twice, first as stored shorts and then widened to unsigned. Both
    // ways must swap by the stored 16-bit type and not by the width of the destination.
    ASSERT_EQ(o.ifd.valueAt(0x0102, v), kOK);
    EXPECT_EQ(v[0], 8);
    EXPECT_EQ(v[1], 16);
    EXPECT_EQ(v[2], 0x1234);
    ASSERT_EQ(o.ifd.intValueAt(0x0102, wide), kOK);
    EXPECT_EQ(wide[0], 8u);
    EXPECT_EQ(wide[1], 16u);
    EXPECT_EQ(wide[2], 0x1234u);
    EXPECT_EQ(o.ifd.sizeAt(0x0102), 6u);
}

TEST(TIFF_Subfile, ReadSortsStablyAndSearchStopsEarly) {
    TiffBuilder b(false);
    int d = b.addIfd();
    b.shorts(d, 0x0112, {1});
    b.longs(d, 0x0100, {640});
    b.longs(d, 0x8769, {0});
    b.shorts(d, 0x0100, {7}); // a duplicate tag keeps its place behind the first
    Opened o(b.build());
    ASSERT_EQ(o.readResult, kOK);
    EXPECT_EQ(tagsOf(o.ifd), (std::vector<std::uint16_t>{0x0100, 0x0100, 0x0112, 0x8769}));
    // 0x0110 falls between two present tags and 0x9000 lies above all of them, so both ways of
    // missing in a sorted directory are covered.
    EXPECT_EQ(o.ifd.search(0x0110), nullptr);
    EXPECT_EQ(o.ifd.search(0x9000), nullptr);
    ASSERT_NE(o.ifd.search(0x0100), nullptr);
    // The first 0x0100 in the file was the LONG, so search must find that one and not the SHORT
    // duplicate. This depends on the sort being stable.
    EXPECT_EQ(o.ifd.search(0x0100)->type, TIFFType::Long);
    EXPECT_EQ(o.ifd.indexAt(4), nullptr);
    EXPECT_TRUE(o.ifd.isPlaced());
    EXPECT_EQ(o.ifd.directoryOffset(), 8u);
}

// intValueAt takes SHORT and LONG here but refuses signed and byte values, even though they would
// fit an unsigned. For an absent tag the queries without a result code answer 0, which is neither
// a valid type nor a count that add accepts.
TEST(TIFF_Subfile, QueriesOnAbsentAndMistypedTags) {
    TiffBuilder b(false);
    int d = b.addIfd();
    b.add(d, 0x0200, 8, 1, b.u16({0xFFFF})); // SSHORT
    b.add(d, 0x0201, 1, 2, {1, 2});          // BYTE
    b.longs(d, 0x0202, {5});
    Opened o(b.build());
    ASSERT_EQ(o.readResult, kOK);
    unsigned v[2];
    EXPECT_EQ(o.ifd.intValueAt(0x0200, v), kWrongType);
    EXPECT_EQ(o.ifd.intValueAt(0x0201, v), kWrongType);
    EXPECT_EQ(o.ifd.intValueAt(0x0999, v), kTagAbsent);
    EXPECT_EQ(o.ifd.valueAt(0x0999, v), kTagAbsent);
    EXPECT_EQ(o.ifd.sizeAt(0x0999), 0u);
    EXPECT_EQ(o.ifd.typeAt(0x0999), 0);
    EXPECT_EQ(o.ifd.countAt(0x0999), 0u);
    EXPECT_EQ(o.ifd.typeAt(0x0201), TIFFType::Byte);
    EXPECT_EQ(o.ifd.countAt(0x0201), 2u);
    ASSERT_EQ(o.ifd.intValueAt(0x0202, v), kOK);
    EXPECT_EQ(v[0], 5u);
}

// Types 13 and 0 lie outside the range 1 to 12, so the size of their values is not known to the
// reader. The entries are dropped one by one without failing the directory, and the valid entry
// behind them must still be read.
TEST(TIFF_Subfile, EntriesOfUnknownTypeAreDropped) {
    TiffBuilder b(true);
    int d = b.addIfd();
    b.add(d, 0x0100, 13, 1, {0xDE, 0xAD, 0xBE, 0xEF});
    b.add(d, 0x0101, 0, 1, {1, 2, 3, 4});
    b.shorts(d, 0x0102, {8});
    Opened o(b.build());
    ASSERT_EQ(o.readResult, kOK);
    EXPECT_EQ(o.ifd.entryCount(), 1u);
    unsigned short v = 0;
    ASSERT_EQ(o.ifd.valueAt(0x0102, &v), kOK);
    EXPECT_EQ(v, 8);
}

// A count whose size overflows 32 bits, or a value that cannot lie in the file, never reaches a
// caller that would size a buffer by it.
TEST(TIFF_Subfile, ValuesThatCannotExistAreDropped) {
    // Each row is dropped for its own reason. 0x40000001 longs wrap to 4 bytes, 0x20000001
    // rationals to 8 and 0x20000000 doubles to 0. 0x00100000 shorts are 2 MiB without wrapping,
    // simply more than the file holds. In the last row 0xFFFFFFF0 + 0x20 wraps to 0x10, which
    // would look like a place inside the file.
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t count;
        std::uint32_t offset;
    } cases[] = {
        {"LONG count wrapping 32 bits", 4, 0x40000001u, 8},
        {"RATIONAL count wrapping 32 bits", 5, 0x20000001u, 8},
        {"DOUBLE count wrapping 32 bits", 12, 0x20000000u, 8},
        {"SHORT count beyond the file", 3, 0x00100000u, 8},
        {"offset beyond the file", 4, 2, 0xFFFFFFF0u},
        {"offset plus size wraps", 1, 0x20, 0xFFFFFFF0u},
    };
    for (const Case& c : cases) {
        TiffBuilder b(false);
        int d = b.addIfd();
        b.shorts(d, 0x0100, {1});
        // No value bytes are supplied, and the offset field is set by hand to the one under test.
        b.add(d, 0x0200, c.type, c.count, {}).rawOffset = c.offset;
        Opened o(b.build());
        ASSERT_EQ(o.readResult, kOK) << c.what;
        EXPECT_EQ(o.ifd.search(0x0200), nullptr) << c.what;
        EXPECT_EQ(o.ifd.sizeAt(0x0200), 0u) << c.what;
        // The good entry beside the bad one has to survive, so only the entry is dropped and not
        // the directory.
        EXPECT_NE(o.ifd.search(0x0100), nullptr) << c.what;
    }
}

TEST(TIFF_Subfile, DirectoryLimitsAndStates) {
    {
        // 2049 entries in a file: refused as malformed
        TiffBuilder b(false);
        int d = b.addIfd();
        for (unsigned i = 0; i < 2049; ++i) {
            b.shorts(d, std::uint16_t(i), {1});
        }
        Opened o(b.build());
        EXPECT_EQ(o.readResult, kNotTIFF);
        // A refused read leaves no partial state behind: no entries and no directory offset.
        EXPECT_EQ(o.ifd.entryCount(), 0u);
        EXPECT_EQ(o.ifd.directoryOffset(), 0u);
    }
    {
        // 2048 are fine
        TiffBuilder b(false);
        int d = b.addIfd();
        for (unsigned i = 0; i < 2048; ++i) {
            // The tags run from 2048 down to 1 in the file, so finding tag 1 at index 0 proves
            // that a full directory is sorted too.
            b.shorts(d, std::uint16_t(2048 - i), {1});
        }
        Opened o(b.build());
        ASSERT_EQ(o.readResult, kOK);
        EXPECT_EQ(o.ifd.entryCount(), 2048u);
        EXPECT_EQ(o.ifd.indexAt(0)->tag, 1);
        // A directory that was read has its place in the file, so it can neither grow nor be read
        // a second time.
        EXPECT_EQ(o.ifd.add(5000, TIFFType::Short, 1), kWrongState);
        EXPECT_EQ(o.ifd.read(8), kWrongState);
    }
    {
        // the 2049th add
        WriteStream w(64);
        TIFF_Storage s(w.stream);
        s.createAs(0);
        TIFF_Subfile ifd(s);
        for (unsigned i = 0; i < 2048; ++i) {
            ASSERT_EQ(ifd.add(std::uint16_t(i), TIFFType::Short, 1), kOK);
        }
        // Tag 3000 is not among 0 to 2047, so the refusal comes from the limit and not from a
        // duplicate.
        EXPECT_EQ(ifd.add(3000, TIFFType::Short, 1), kCapacityExhausted);
    }
}

TEST(TIFF_Subfile, AddChecks) {
    WriteStream w(64);
    TIFF_Storage s(w.stream);
    s.createAs(0);
    TIFF_Subfile ifd(s);
    // The rows run in order on one directory and depend on each other. The second collides with
    // the tag that the first added. The refused rows for 0x0101 must leave nothing behind, or the
    // last row would get kTagPresent. That row is allowed because 0xFFFFFFFF bytes still fit 32
    // bits, while 0x20000000 doubles make exactly 4 GiB and do not.
    struct Case {
        std::uint16_t tag, type;
        std::uint32_t count;
        short expected;
    } cases[] = {
        {0x0100, TIFFType::Long, 1, kOK},
        {0x0100, TIFFType::Short, 1, kTagPresent},
        {0x0101, 0, 1, kWrongType},
        {0x0101, 13, 1, kWrongType},
        {0x0101, TIFFType::Short, 0, kWrongCount},
        {0x0101, TIFFType::Double, 0x20000000u, kWrongCount}, // 4 GiB of value
        {0x0101, TIFFType::Byte, 0xFFFFFFFFu, kOK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ifd.add(c.tag, c.type, c.count), c.expected) << c.tag << " " << c.type << " " << c.count;
    }
    // not placed: the entries stay in adding order and search scans them all
    ASSERT_EQ(ifd.add(0x0050, TIFFType::Short, 1), kOK);
    // 0x0050 was added behind 0x0100. A search that stopped at the first larger tag, as a sorted
    // directory permits, would miss it.
    EXPECT_NE(ifd.search(0x0050), nullptr);
    EXPECT_FALSE(ifd.isPlaced());
}

TEST(TIFF_Subfile, AtPutStoresSmallValuesInlineAndAppendsLargeOnes) {
    WriteStream w(256);
    TIFF_Storage s(w.stream);
    s.createAs(kTIFFBigEndian);
    unsigned char odd = 0;
    s.tail();
    s.writeByte(1, &odd); // the stream end is odd: 9
    TIFF_Subfile ifd(s);
    ASSERT_EQ(ifd.add(0x0112, TIFFType::Short, 1), kOK);
    ASSERT_EQ(ifd.add(0x011A, TIFFType::Rational, 1), kOK);
    unsigned short orientation = 6;
    ASSERT_EQ(ifd.atPut(0x0112, &orientation), kOK);
    // The short fits the value field of the entry, which is still only in memory, so the stream
    // does not grow.
    EXPECT_EQ(w.stream.size(), 9u);
    TIFF_Rational r{72, 1};
    ASSERT_EQ(ifd.atPut(0x011A, &r), kOK);
    EXPECT_EQ(w.stream.size(), 18u); // one pad byte and 8 value bytes
    // The value starts at 10 rather than 9 because value offsets are kept even.
    EXPECT_EQ(ifd.search(0x011A)->offset(), 10u);
    EXPECT_EQ(w.block[13], 72); // big-endian numerator at 10..13
    unsigned short back = 0;
    ASSERT_EQ(ifd.valueAt(0x0112, &back), kOK);
    EXPECT_EQ(back, 6);
    // Reading back works before the directory itself has been written: the large value comes from
    // the stream, the small one from the entry.
    TIFF_Rational rb{};
    ASSERT_EQ(ifd.valueAt(0x011A, &rb), kOK);
    EXPECT_EQ(rb.numerator, 72u);
    EXPECT_EQ(rb.denominator, 1u);
    EXPECT_EQ(ifd.atPut(0x0999, &r), kTagAbsent);
}

TEST(TIFF_Subfile, WritePlacesANewDirectoryAtTheEnd) {
    WriteStream w(256);
    TIFF_Storage s(w.stream);
    ASSERT_EQ(s.createAs(0), kOK);
    TIFF_Subfile ifd(s);
    // Added in descending order so that the check of the tags below shows write sorting them.
    ifd.add(0x0101, TIFFType::Short, 1);
    ifd.add(0x0100, TIFFType::Short, 1);
    ASSERT_EQ(ifd.write(), kOK);
    EXPECT_EQ(ifd.directoryOffset(), 8u);
    // The 8-byte header is followed by the entry count of 2 bytes, two entries of 12 and the
    // next-directory link of 4, which makes 38.
    EXPECT_EQ(w.stream.size(), 8u + 2 + 24 + 4);
    EXPECT_EQ(tagsOf(ifd), (std::vector<std::uint16_t>{0x0100, 0x0101}));
    // The directory now occupies a fixed 30 bytes, so another entry would have no room.
    EXPECT_EQ(ifd.add(0x0102, TIFFType::Short, 1), kWrongState);
    // values put after placing land in memory; a second write flushes them in place
    unsigned short v = 77;
    ASSERT_EQ(ifd.atPut(0x0101, &v), kOK);
    ASSERT_EQ(ifd.write(), kOK);
    // The second write goes over the first one, so the stream must not grow.
    EXPECT_EQ(w.stream.size(), 38u);
    // The directory starts at 8 and its first entry at 10. The second entry, 0x0101 after sorting,
    // starts at 22, and its value field lies 8 bytes further, at 30.
    EXPECT_EQ(w.block[8 + 2 + 12 + 8], 77);
    ASSERT_EQ(ifd.setNextIFDOffset(0x1234), kOK);
    // The link lies behind the last entry, at 8 + 2 + 24 = 34. It reaches the stream at once,
    // without another write.
    EXPECT_EQ(w.block[8 + 2 + 24], 0x34);
    EXPECT_EQ(w.block[8 + 2 + 24 + 1], 0x12);
}

// No value was put, yet write reserves the space for it. One entry makes a directory of 2 + 12 + 4
// = 18 bytes, so the five characters start at 26 and the stream ends at 31. A later atPut can then
// fill the space without moving anything.
TEST(TIFF_Subfile, LargeValuesGetSpaceBehindTheDirectory) {
    WriteStream w(256);
    TIFF_Storage s(w.stream);
    s.createAs(0);
    TIFF_Subfile ifd(s);
    ifd.add(0x010F, TIFFType::Ascii, 5);
    ASSERT_EQ(ifd.write(), kOK);
    EXPECT_EQ(ifd.search(0x010F)->offset(), 8u + 18);
    EXPECT_EQ(w.stream.size(), 8u + 18 + 5);
}

TEST(TIFF_Subfile, GetAllFillsRequestsFromTheDirectoryOrTheDefaults) {
    TiffBuilder b(false);
    int d = b.addIfd();
    b.shorts(d, 0x0102, {8, 8, 8});
    b.longs(d, 0x0100, {640});
    b.ascii(d, 0x010F, "Make");
    Opened o(b.build());
    ASSERT_EQ(o.readResult, kOK);

    static const unsigned short defaultOrientation = 1;
    static const unsigned defaultRows = 4294967295u;
    // A tag of 0 ends each of these tables, so the closing row must not be left out. A null value
    // in a default means that the tag is known but has nothing to fall back on.
    static const TIFF_Entry defaults[] = {
        {0x0112, TIFFType::Short, 1, &defaultOrientation},
        {0x0116, TIFFType::ShortOrLong, 1, &defaultRows},
        {0x0131, TIFFType::Ascii | kTIFFVariableCount, 1, nullptr},
        {0, 0, 0, nullptr},
    };
    unsigned short bits[3] = {}, orientation = 0;
    unsigned width = 0, rows = 0;
    char make[16] = {};
    // The requests mix three sources: the directory, the defaults, and the row with a null
    // destination. For a variable-count type the count says how many values the destination can
    // hold, and afterwards how many were delivered.
    TIFF_Entry request[] = {
        {0x0102, TIFFType::Short, 3, bits},
        {0x0100, TIFFType::ShortOrLong, 1, &width},
        {0x0112, TIFFType::Short, 1, &orientation},
        {0x0116, TIFFType::ShortOrLong, 1, &rows},
        {0x010F, TIFFType::Ascii | kTIFFVariableCount, 16, make},
        {0x0200, TIFFType::Short, 1, nullptr}, // skipped
        {0, 0, 0, nullptr},
    };
    ASSERT_EQ(o.ifd.getAll(request, defaults), kOK);
    EXPECT_EQ(bits[2], 8);
    // The ShortOrLong requests need an unsigned as destination, because the stored value may be of
    // either width.
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(orientation, 1);
    EXPECT_EQ(request[2].count, 1u);
    EXPECT_EQ(rows, 4294967295u);
    EXPECT_STREQ(make, "Make");
    // The count went from the capacity of 16 to the 5 bytes found, four letters and the
    // terminator.
    EXPECT_EQ(request[4].count, 5u);

    // without defaults an absent tag's count becomes 0
    unsigned short o2 = 99;
    // With no defaults table an absent tag is not an error. The caller has to look at the count,
    // since the destination keeps its old value, here 99. With a table, a tag missing from both
    // gives kTagAbsent, as the cases below show.
    TIFF_Entry bare[] = {{0x0112, TIFFType::Short, 1, &o2}, {0, 0, 0, nullptr}};
    ASSERT_EQ(o.ifd.getAll(bare, nullptr), kOK);
    EXPECT_EQ(bare[0].count, 0u);
    EXPECT_EQ(o2, 99);

    struct Case {
        const char* what;
        TIFF_Entry entry;
        short expected;
    };
    unsigned scratch[8];
    // Defaults are checked as strictly as directory entries: type and count must match the
    // request. In the variable-count row, five stored characters exceed a capacity of 4, so the
    // call fails instead of cutting the text.
    Case cases[] = {
        {"default without a value", {0x0131, TIFFType::Ascii | kTIFFVariableCount, 8, scratch}, kTagAbsent},
        {"tag in no table", {0x0999, TIFFType::Short, 1, scratch}, kTagAbsent},
        {"default of another type", {0x0112, TIFFType::Long, 1, scratch}, kWrongType},
        {"default count differs", {0x0112, TIFFType::Short, 2, scratch}, kWrongCount},
        {"directory count differs", {0x0102, TIFFType::Short, 2, scratch}, kWrongCount},
        {"directory type differs", {0x0102, TIFFType::Long, 3, scratch}, kWrongType},
        {"more values than the request holds",
         {0x010F, TIFFType::Ascii | kTIFFVariableCount, 4, scratch},
         kWrongCount},
        {"type above 12", {0x0102, 13, 3, scratch}, kInvalidRequest},
    };
    for (Case& c : cases) {
        // Each request gets a table of its own, so the returned code belongs to that row alone.
        TIFF_Entry one[] = {c.entry, {0, 0, 0, nullptr}};
        EXPECT_EQ(o.ifd.getAll(one, defaults), c.expected) << c.what;
    }
}

// The calls go through the first element of a table, and the tag is looked up from there to the
// closing zero row. A tag outside the table is an invalid request, while a tag in the table that
// has no value or no directory entry is reported as absent.
TEST(TIFF_Entry, KeyedGetPutAndAdd) {
    static const unsigned short one = 1;
    static const TIFF_Entry table[] = {
        {0x0112, TIFFType::Short, 1, &one},
        {0x0131, TIFFType::Ascii | kTIFFVariableCount, 1, nullptr},
        {0x0100, TIFFType::ShortOrLong, 1, nullptr},
        {0x0200, 13, 1, nullptr},
        {0, 0, 0, nullptr},
    };
    WriteStream w(512);
    TIFF_Storage s(w.stream);
    s.createAs(0);
    TIFF_Subfile ifd(s);
    unsigned short v = 0;
    // The directory is still empty, so the value comes from the table's default. A null
    // destination is accepted and only asks whether a value is there.
    EXPECT_EQ(table->get(0x0112, &v, ifd), kOK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(table->get(0x0112, nullptr, ifd), kOK);
    EXPECT_EQ(table->get(0x0131, &v, ifd), kTagAbsent);
    EXPECT_EQ(table->get(0x0999, &v, ifd), kInvalidRequest);
    EXPECT_EQ(table->get(0x0200, &v, ifd), kInvalidRequest);
    // This overload takes the room at the destination, and a capacity of 0 cannot hold the one
    // value.
    EXPECT_EQ(table->get(0x0112, &v, 0, ifd), kWrongCount);
    EXPECT_EQ(table->add(0x0112, ifd), kOK);
    // Adding by table tolerates an existing entry, unlike TIFF_Subfile::add, which answers
    // kTagPresent.
    EXPECT_EQ(table->add(0x0112, ifd), kOK); // already there
    // An entry must carry one definite type, so a table row that allows SHORT or LONG cannot
    // create one.
    EXPECT_EQ(table->add(0x0100, ifd), kWrongType);
    EXPECT_EQ(table->add(0x0999, ifd), kInvalidRequest);
    EXPECT_EQ(table->add(0x0131, ifd), kOK);
    unsigned short six = 6;
    EXPECT_EQ(table->put(0x0112, &six, ifd), kOK);
    EXPECT_EQ(table->put(0x0131, "x", ifd), kOK);
    // The failed add above left no entry for 0x0100, so there is nowhere to put the value.
    EXPECT_EQ(table->put(0x0100, &six, ifd), kTagAbsent);
    EXPECT_EQ(table->put(0x0200, &six, ifd), kInvalidRequest);
    EXPECT_EQ(table->get(0x0112, &v, ifd), kOK);
    // Once the directory has the tag, its value 6 takes precedence over the table's default of 1.
    EXPECT_EQ(v, 6);

    static const TIFF_Entry longTable[] = {{0x0112, TIFFType::Long, 1, nullptr}, {0, 0, 0, nullptr}};
    // The type and count in the table must agree with the entry that is already in the directory.
    // Both mismatches are refused.
    EXPECT_EQ(longTable->put(0x0112, &six, ifd), kWrongType);
    static const TIFF_Entry twoTable[] = {{0x0112, TIFFType::Short, 2, nullptr}, {0, 0, 0, nullptr}};
    EXPECT_EQ(twoTable->put(0x0112, &six, ifd), kWrongCount);
}

TEST(TIFF_Subfile, CopyEntriesFiltersChecksAndCopiesValues) {
    // The source is big-endian and the destination little-endian, so each copied value has to be
    // converted by its type and cannot be moved as raw bytes. Tag 0x0300 is in the source but not
    // in the filter, and must not appear in the copy.
    TiffBuilder b(true);
    int d = b.addIfd();
    b.shorts(d, 0x0112, {3});
    b.ascii(d, 0x010F, "Maker");
    b.rationals(d, 0x011A, {300, 1});
    b.longs(d, 0x0100, {1024});
    b.shorts(d, 0x0300, {1});
    Opened src(b.build());
    ASSERT_EQ(src.readResult, kOK);

    static const TIFF_Entry filter[] = {
        {0x0100, TIFFType::ShortOrLong, 1, nullptr},
        {0x010F, TIFFType::Ascii | kTIFFVariableCount, 1, nullptr},
        {0x0112, TIFFType::Short, 1, nullptr},
        {0x011A, TIFFType::Rational, 1, nullptr},
        {0x0131, TIFFType::Ascii | kTIFFVariableCount, 1, nullptr}, // not in the source: skipped
        {0, 0, 0, nullptr},
    };
    WriteStream w(1024);
    TIFF_Storage s(w.stream);
    s.createAs(kTIFFLittleEndian);
    TIFF_Subfile dst(s);
    ASSERT_EQ(dst.copyEntries(src.ifd, filter), kOK);
    ASSERT_EQ(dst.write(), kOK);
    // The new header still has 0 as its first directory offset, and open refuses offsets below 8.
    // Without this call the file could not be opened again below.
    s.setFirstIFDOffset(dst.directoryOffset());
    EXPECT_EQ(tagsOf(dst), (std::vector<std::uint16_t>{0x0100, 0x010F, 0x0112, 0x011A}));

    // Reads the finished bytes through a fresh storage, so the checks cover what was written and
    // not what dst still has in memory.
    Opened back(w.written());
    ASSERT_EQ(back.readResult, kOK);
    char make[8] = {};
    ASSERT_EQ(back.ifd.valueAt(0x010F, make), kOK);
    EXPECT_STREQ(make, "Maker");
    TIFF_Rational r{};
    ASSERT_EQ(back.ifd.valueAt(0x011A, &r), kOK);
    EXPECT_EQ(r.numerator, 300u);
    unsigned width = 0;
    ASSERT_EQ(back.ifd.intValueAt(0x0100, &width), kOK);
    EXPECT_EQ(width, 1024u);

    static const TIFF_Entry badType[] = {{0x0112, TIFFType::Long, 1, nullptr}, {0, 0, 0, nullptr}};
    static const TIFF_Entry badCount[] = {{0x011A, TIFFType::Rational, 2, nullptr}, {0, 0, 0, nullptr}};
    WriteStream w2(1024);
    TIFF_Storage s2(w2.stream);
    s2.createAs(0);
    TIFF_Subfile d2(s2);
    // The filter also checks what it lets through: 0x0112 is a SHORT and not a LONG, and 0x011A
    // holds one rational and not two.
    EXPECT_EQ(d2.addEntries(src.ifd, badType), kWrongType);
    EXPECT_EQ(d2.addEntries(src.ifd, badCount), kWrongCount);
    // without a table every entry is taken
    ASSERT_EQ(d2.addEntries(src.ifd, nullptr), kOK);
    EXPECT_EQ(d2.entryCount(), 5u);
}

TEST(TIFF_Subfile, AddAllAndPutAll) {
    static const unsigned short one = 1;
    static const TIFF_Rational seventyTwo = {72, 1};
    static const TIFF_Entry table[] = {
        {0x0112, TIFFType::Short, 1, &one},
        {0x011A, TIFFType::Rational, 1, &seventyTwo},
        {0x0131, TIFFType::Ascii | kTIFFVariableCount, 6, "Tools"},
        {0, 0, 0, nullptr},
    };
    WriteStream w(1024);
    TIFF_Storage s(w.stream);
    s.createAs(0);
    TIFF_Subfile ifd(s);
    // Adding makes the entries only, without their values. The first write places the directory
    // and reserves space for the values over four bytes, putAll supplies the values, and the
    // second write brings the entries in the stream up to date.
    ASSERT_EQ(ifd.addAll(table), kOK);
    ASSERT_EQ(ifd.write(), kOK);
    ASSERT_EQ(ifd.putAll(table), kOK);
    ASSERT_EQ(ifd.write(), kOK);
    TIFF_Rational r{};
    ASSERT_EQ(ifd.valueAt(0x011A, &r), kOK);
    EXPECT_EQ(r.numerator, 72u);
    char text[8] = {};
    ASSERT_EQ(ifd.valueAt(0x0131, text), kOK);
    EXPECT_STREQ(text, "Tools");
    static const TIFF_Entry missing[] = {{0x0999, TIFFType::Short, 1, &one}, {0, 0, 0, nullptr}};
    // A tag missing from the directory is an error, in contrast to the type mismatch below.
    EXPECT_EQ(ifd.putAll(missing), kTagAbsent);
    static const TIFF_Entry mismatch[] = {{0x0112, TIFFType::Long, 1, &one}, {0, 0, 0, nullptr}};
    EXPECT_EQ(ifd.putAll(mismatch), kOK); // skipped silently
}

TEST(TIFF_Subfile, CopyFromRefusesValuesTheSourceCannotBack) {
    // A source directory built in memory may claim a value far larger than its stream.
    WriteStream ws(64);
    TIFF_Storage ss(ws.stream);
    ss.createAs(0);
    TIFF_Subfile src(ss);
    ASSERT_EQ(src.add(0x9000, TIFFType::Undefined, 0x10000000u), kOK);
    WriteStream wd(64);
    TIFF_Storage sd(wd.stream);
    sd.createAs(0);
    TIFF_Subfile dst(sd);
    // Both directories claim the same tag, type and count, 256 MiB of value, so the refusal cannot
    // come from a mismatch between them. It has to be given before a buffer of that size is filled
    // from a 64-byte stream.
    ASSERT_EQ(dst.add(0x9000, TIFFType::Undefined, 0x10000000u), kOK);
    EXPECT_EQ(dst.copyFrom(src), kBadParameter);
}

// --- libtiff as the oracle ---------------------------------------------------------------------

namespace {

Bytes writeWithLibtiff(const TempDir& dir, bool bigEndian) {
    std::string path = dir.file(bigEndian ? "big.tif" : "little.tif");
    // Here b and l choose the byte order, big or little; b does not mean binary.
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 5);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two rows to a strip split the three rows into strips of 30 and 15 bytes, since a row takes 5
    // * 3 = 15. The reading test relies on these sizes.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    TIFFSetField(t, TIFFTAG_MAKE, "Oracle Maker");
    TIFFSetField(t, TIFFTAG_SOFTWARE, "libtiff-written");
    unsigned char row[15];
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned i = 0; i < 15; ++i) {
            // Each byte equals its place in the image, 0 to 44, so a byte read from a strip tells
            // where the strip begins.
            row[i] = static_cast<unsigned char>(y * 15 + i);
        }
        TIFFWriteScanline(t, row, y, 0);
    }
    // The close writes out the directory, so the file must not be read before it.
    TIFFClose(t);
    return readFile(path);
}

} // namespace

TEST(TIFF_Oracle, DirectoriesWrittenByLibtiffReadInBothOrders) {
    TempDir dir;
    for (bool big : {false, true}) {
        Opened o(writeWithLibtiff(dir, big));
        ASSERT_EQ(o.openResult, kOK) << big;
        ASSERT_EQ(o.readResult, kOK) << big;
        EXPECT_EQ(o.storage.fileByteOrder(), big ? kTIFFBigEndian : kTIFFLittleEndian);
        unsigned width = 0, height = 0;
        // intValueAt accepts SHORT and LONG alike, so the test does not depend on the type libtiff
        // chose for the dimensions.
        ASSERT_EQ(o.ifd.intValueAt(256, &width), kOK);
        ASSERT_EQ(o.ifd.intValueAt(257, &height), kOK);
        EXPECT_EQ(width, 5u);
        EXPECT_EQ(height, 3u);
        unsigned short bits[3] = {};
        ASSERT_EQ(o.ifd.valueAt(258, bits), kOK);
        EXPECT_EQ(bits[0], 8);
        EXPECT_EQ(bits[2], 8);
        unsigned short orientation = 0;
        ASSERT_EQ(o.ifd.valueAt(274, &orientation), kOK);
        EXPECT_EQ(orientation, 6);
        TIFF_Rational x{}, y{};
        ASSERT_EQ(o.ifd.valueAt(282, &x), kOK);
        ASSERT_EQ(o.ifd.valueAt(283, &y), kOK);
        // Only the quotient is compared, because libtiff is free to choose the fraction: 300/1 and
        // 3000/10 mean the same.
        EXPECT_DOUBLE_EQ(double(x.numerator) / x.denominator, 300.0);
        EXPECT_DOUBLE_EQ(double(y.numerator) / y.denominator, 150.0);
        // The stored size includes the terminator, which EXPECT_STREQ needs at the end of the
        // buffer.
        std::vector<char> make(o.ifd.sizeAt(271));
        ASSERT_EQ(o.ifd.valueAt(271, make.data()), kOK);
        EXPECT_STREQ(make.data(), "Oracle Maker");
        EXPECT_EQ(o.ifd.countAt(273), 2u);
        unsigned offsets[2], counts[2];
        ASSERT_EQ(o.ifd.intValueAt(273, offsets), kOK);
        ASSERT_EQ(o.ifd.intValueAt(279, counts), kOK);
        EXPECT_EQ(counts[0], 30u);
        EXPECT_EQ(counts[1], 15u);
        // The second strip starts with row 2, whose first byte is 2 * 15 = 30. This shows that the
        // offset leads to the right data and not just to a plausible number.
        EXPECT_EQ(o.over.data[offsets[1]], 30);
    }
}

TEST(TIFF_Oracle, DirectoriesWeWriteAreReadByLibtiffWithoutComplaint) {
    TempDir dir;
    for (unsigned short order : {kTIFFLittleEndian, kTIFFBigEndian}) {
        WriteStream w(4096);
        TIFF_Storage s(w.stream);
        ASSERT_EQ(s.createAs(order), kOK);
        TIFF_Subfile ifd(s);
        static const TIFF_Entry layout[] = {
            {256, TIFFType::Long, 1, nullptr},
            {257, TIFFType::Short, 1, nullptr},
            {258, TIFFType::Short, 3, nullptr},
            {259, TIFFType::Short, 1, nullptr},
            {262, TIFFType::Short, 1, nullptr},
            {271, TIFFType::Ascii, 11, nullptr},
            {273, TIFFType::Long, 2, nullptr},
            {274, TIFFType::Short, 1, nullptr},
            {277, TIFFType::Short, 1, nullptr},
            {278, TIFFType::Short, 1, nullptr},
            {279, TIFFType::Long, 2, nullptr},
            {282, TIFFType::Rational, 1, nullptr},
            {283, TIFFType::Rational, 1, nullptr},
            {296, TIFFType::Short, 1, nullptr},
            {0, 0, 0, nullptr},
        };
        // added out of order on purpose: placing sorts them
        for (int i = 13; i >= 0; --i) {
            ASSERT_EQ(ifd.add(layout[i].tag, layout[i].type, layout[i].count), kOK);
        }
        // The values are still missing here. Placing the directory first fixes its position and
        // the space for large values, and the pixel strips are appended behind them.
        ASSERT_EQ(ifd.write(), kOK);
        unsigned width = 4;
        unsigned short height = 3, bits[3] = {8, 8, 8}, one = 1, rgb = 2, three = 3, two = 2, eight = 8;
        TIFF_Rational res{72, 1};
        ASSERT_EQ(ifd.atPut(256, &width), kOK);
        ASSERT_EQ(ifd.atPut(257, &height), kOK);
        ASSERT_EQ(ifd.atPut(258, bits), kOK);
        ASSERT_EQ(ifd.atPut(259, &one), kOK);
        ASSERT_EQ(ifd.atPut(262, &rgb), kOK);
        ASSERT_EQ(ifd.atPut(271, "Our writer"), kOK);
        ASSERT_EQ(ifd.atPut(274, &eight), kOK);
        ASSERT_EQ(ifd.atPut(277, &three), kOK);
        ASSERT_EQ(ifd.atPut(278, &two), kOK);
        ASSERT_EQ(ifd.atPut(282, &res), kOK);
        ASSERT_EQ(ifd.atPut(283, &res), kOK);
        ASSERT_EQ(ifd.atPut(296, &two), kOK);
        // Two rows of 4 pixels with 3 samples make 24 bytes, and the remaining row makes 12. These
        // must agree with the height and rows per strip put above, or libtiff would see
        // inconsistent strips.
        unsigned offsets[2], counts[2] = {24, 12};
        unsigned char pixels[36];
        for (unsigned i = 0; i < 36; ++i) {
            // The largest value is 35 * 7 = 245, so all 36 bytes differ and a misplaced one cannot
            // go unnoticed.
            pixels[i] = static_cast<unsigned char>(i * 7);
        }
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(s.allocate(counts[k], offsets[k]), kOK);
            // The allocation only appends zeros, so the position has to be set to the start of the
            // block before the pixels go over them.
            ASSERT_EQ(s.movePosition(offsets[k]), kOK);
            ASSERT_EQ(s.writeByte(counts[k], pixels + 24 * k), kOK);
        }
        ASSERT_EQ(ifd.atPut(273, offsets), kOK);
        ASSERT_EQ(ifd.atPut(279, counts), kOK);
        // The strip offsets were not known until the strips had been allocated, so the entries are
        // written a second time, over the first.
        ASSERT_EQ(ifd.write(), kOK);
        ASSERT_EQ(s.setFirstIFDOffset(ifd.directoryOffset()), kOK);

        std::string path = dir.file("ours.tif");
        writeFile(path, w.written());
        // Created after our file is complete and before libtiff opens it, so that the complaints
        // of the previous byte order do not count here.
        StrictOracle strict;
        TIFF* t = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(t, nullptr) << oracleComplaints;
        uint32_t w32 = 0, h32 = 0;
        uint16_t orientation = 0, spp = 0;
        // libtiff keeps ownership of this string, so it has to be compared before the TIFF is
        // closed.
        char* make = nullptr;
        float xres = 0;
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w32));
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h32));
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation));
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp));
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_MAKE, &make));
        EXPECT_TRUE(TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres));
        EXPECT_EQ(w32, 4u);
        EXPECT_EQ(h32, 3u);
        EXPECT_EQ(orientation, 8);
        EXPECT_EQ(spp, 3);
        EXPECT_STREQ(make, "Our writer");
        EXPECT_FLOAT_EQ(xres, 72.0f);
        unsigned char row[12];
        for (unsigned y = 0; y < 3; ++y) {
            // Rows 0 and 1 come from the first strip and row 2 from the second, so both strip
            // offsets are put to use.
            ASSERT_EQ(TIFFReadScanline(t, row, y, 0), 1);
            EXPECT_EQ(0, std::memcmp(row, pixels + 12 * y, 12)) << y;
        }
        TIFFClose(t);
        // Checked after the close, so that complaints at any stage count, even when the values
        // themselves were right.
        EXPECT_EQ(oracleComplaints, "") << order;
    }
}

// --- hostile input -------------------------------------------------------------------------------

namespace {

// Reads everything a directory offers the way a careful caller would.
void exercise(const Bytes& bytes) {
    StreamOver over(bytes);
    TIFF_Storage storage(over.stream);
    if (storage.open() != kOK) {
        return;
    }
    TIFF_Subfile ifd(storage);
    if (ifd.read(storage.firstIFDOffset()) != kOK) {
        // A failed read must leave the directory empty, whatever was wrong with it.
        EXPECT_EQ(ifd.entryCount(), 0u);
        return;
    }
    for (unsigned i = 0; const TIFF_DirectoryEntry* e = ifd.indexAt(i); ++i) {
        // Buffers are sized from what the directory itself reports, so a size that disagrees with
        // what valueAt delivers would overrun them. The extra element keeps the buffer non-empty
        // for a size of 0.
        std::vector<unsigned char> value(ifd.sizeAt(e->tag) + 1);
        // The result codes are ignored here and below, because a refusal is as good an outcome as
        // a value.
        ifd.valueAt(e->tag, value.data());
        // Converting the count before adding 1 keeps the largest 32-bit count from wrapping to 0
        // where size_t is wider.
        std::vector<unsigned> wide(size_t(ifd.countAt(e->tag)) + 1);
        ifd.intValueAt(e->tag, wide.data());
    }
    WriteStream w(1 << 16);
    TIFF_Storage out(w.stream);
    out.createAs(kTIFFBigEndian);
    TIFF_Subfile copy(out);
    // Copying without a filter takes every surviving entry through the conversion to big-endian.
    // The destination holds 64 KiB, so running out of room is one of the accepted outcomes.
    copy.copyEntries(ifd, nullptr);
}

} // namespace

// The two originals differ in byte order and layout: a hand-built big-endian file with inline and
// distant values, and a little-endian one from libtiff. Most of the test lies in getting through
// each mutation without a crash, as exercise itself checks only the empty state after a failed
// read.
TEST(TIFF_Hostile, MutatedDirectoriesGiveCodesNotCrashes) {
    TempDir dir;
    TiffBuilder b(true);
    int d = b.addIfd();
    b.shorts(d, 0x0102, {8, 8, 8});
    b.longs(d, 0x0100, {640});
    b.ascii(d, 0x010F, "Make");
    b.rationals(d, 0x011A, {72, 1, 5, 6});
    b.add(d, 0x9000, 7, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (const Bytes& original : {b.build(), writeWithLibtiff(dir, false)}) {
        forEachMutation(original, [](const Bytes& m) { exercise(m); });
    }
}

} // namespace tiff_test
