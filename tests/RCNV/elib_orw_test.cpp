// The ORW header, the playback-parameter block, the ORW Exif reader and the ORW writers.
#include "elib_test_util.h"

#include <cstring>

namespace elib_orw_test {

using namespace elibtest;
using rawgen::ByteWriter;

namespace {

// A header of n bytes with the magic and the given u32 values (big-endian) at their positions.
Bytes Header(size_t n, std::initializer_list<std::pair<size_t, uint32_t>> values = {}) {
    // The size must be at least 28 for the code at bytes 20 to 27, and at least pos + 4 for each
    // value, because nothing here checks it. The pair {84, 148} puts 00 00 00 94 into bytes 84 to
    // 87.
    Bytes b(n, 0);
    std::memcpy(b.data(), "ORVANTISCCD-RAW", 15);
    std::memcpy(b.data() + 20, "CODE1234", 8);
    for (auto [pos, v] : values) {
        ByteWriter::Put32(b.data() + pos, v, true);
    }
    return b;
}

// A playback block: count, then (tag, data) records.
Bytes Block(uint32_t count, std::initializer_list<std::pair<uint16_t, Bytes>> records) {
    ByteWriter w(true);
    // The count is written as given and not taken from the records, which lets a test claim more
    // records than there are. A record is tag, data length and data: {0x111, U16s({100, 200})}
    // becomes 01 11 00 04 00 64 00 C8.
    w.U32(count);
    for (const auto& [tag, data] : records) {
        w.U16(tag).U16(uint16_t(data.size())).Append(data);
    }
    return w.Take();
}

Bytes U16s(std::initializer_list<uint16_t> v) {
    ByteWriter w(true);
    for (uint16_t x : v) {
        w.U16(x);
    }
    return w.Take();
}

std::string Code() {
    // The library hands out eight bytes with no terminator, so the length is given to the string
    // explicitly. The code is state kept inside the library, not part of a record, and reflects
    // whichever header was parsed before.
    unsigned char c[8];
    elibGetCompatibilityCode(c);
    return std::string(reinterpret_cast<char*>(c), 8);
}

} // namespace

TEST(ElibOrwHeader, NeedsTheWholeHeaderAndAJpegOffsetInsideTheBuffer) {
    ELIB_RD_ORW_INFO info{};
    // The last value takes bytes 144 to 147, so a buffer of 147 bytes lacks just one byte of the
    // header.
    for (size_t n : {136, 137, 140, 147}) {
        const Bytes b = Header(n);
        EXPECT_EQ(_elibAnalysOrwHeader(b.data(), b.size(), &info), ELIB_NG)
            << n << " bytes end inside the header";
    }
    // An offset equal to the buffer size is still accepted, with nothing behind it; one more is
    // refused. Code that goes on to the JPEG must therefore cope with zero bytes there.
    EXPECT_EQ(_elibAnalysOrwHeader(Header(148, {{84, 148}}).data(), 148, &info), ELIB_OK);
    EXPECT_EQ(info.jpegOffset, 148);
    EXPECT_EQ(_elibAnalysOrwHeader(Header(148, {{84, 149}}).data(), 148, &info), ELIB_NG);
    EXPECT_EQ(info.jpegOffset, 0) << "a failed parse leaves the record cleared";
    // The buffer is long enough and its offsets are 0, so only the changed magic byte can cause
    // the refusal.
    Bytes wrong = Header(200);
    wrong[9] = 'X';
    EXPECT_EQ(_elibAnalysOrwHeader(wrong.data(), wrong.size(), &info), ELIB_NG);
    EXPECT_EQ(_elibAnalysOrwHeader(nullptr, 200, &info), ELIB_NG);
}

TEST(ElibOrwHeader, AdjustsTheFourOffsetsOnlyWhenNonZero) {
    ELIB_RD_ORW_INFO info{};
    // These four values pass through unchanged. The others are 0 in the buffer and must stay 0
    // instead of turning into 2048 or -2048.
    const Bytes zero = Header(200, {{84, 150}, {88, 10}, {92, 160}, {96, 26}});
    ASSERT_EQ(_elibAnalysOrwHeader(zero.data(), zero.size(), &info), ELIB_OK);
    EXPECT_EQ(info.jpegLength, 10);
    EXPECT_EQ(info.playOffset, 160);
    EXPECT_EQ(info.playLength, 26);
    for (int64_t v : info.values) {
        EXPECT_EQ(v, 0);
    }
    // values[i] is read from byte 100 + 4 * i, so 128 is values[7] and 144 is values[11]. Indexes
    // 0 and 7 gain 2048 and indexes 1 and 8 lose 2048, which takes 1 to -2047 and needs a signed
    // type. The JPEG offset is left at 0, and the header reader accepts that.
    const Bytes ones = Header(200, {{100, 1}, {104, 1}, {108, 7}, {128, 1}, {132, 1}, {144, 9}});
    ASSERT_EQ(_elibAnalysOrwHeader(ones.data(), ones.size(), &info), ELIB_OK);
    EXPECT_EQ(info.values[0], 2049);
    EXPECT_EQ(info.values[1], -2047);
    EXPECT_EQ(info.values[2], 7) << "the value at 108 is taken unchanged";
    EXPECT_EQ(info.values[7], 2049);
    EXPECT_EQ(info.values[8], -2047);
    EXPECT_EQ(info.values[11], 9);
}

TEST(ElibOrwHeader, KeepsTheLastParsedCompatibilityCode) {
    ELIB_RD_ORW_INFO info{};
    Bytes a = Header(200);
    std::memcpy(a.data() + 20, "FIRST001", 8);
    ASSERT_EQ(_elibAnalysOrwHeader(a.data(), a.size(), &info), ELIB_OK);
    EXPECT_EQ(Code(), "FIRST001");
    // The steps build on each other: each check of the code depends on the header parsed before
    // it. A wrong magic is refused before the code is stored, so the earlier one survives.
    Bytes badMagic = Header(200);
    badMagic[0] = 'X';
    std::memcpy(badMagic.data() + 20, "NOTTAKEN", 8);
    EXPECT_EQ(_elibAnalysOrwHeader(badMagic.data(), badMagic.size(), &info), ELIB_NG);
    EXPECT_EQ(Code(), "FIRST001");
    // 5000 lies outside the 200 bytes, but that is tested after the code has been stored. A failed
    // parse can therefore still replace the code, although the record itself is cleared.
    Bytes badOffset = Header(200, {{84, 5000}});
    std::memcpy(badOffset.data() + 20, "OFFSET01", 8);
    EXPECT_EQ(_elibAnalysOrwHeader(badOffset.data(), badOffset.size(), &info), ELIB_NG);
    EXPECT_EQ(Code(), "OFFSET01") << "only the offset test failed";
}

TEST(ElibPlayback, EmptyBlockGivesTheBitDepthDefaults) {
    ELIB_RD_PLAY_PARA p{};
    const Bytes b = Block(0, {});
    // ELIB_NG does not mean the record is untouched: the defaults are in place even though no tag
    // was read.
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), b.size(), &p), ELIB_NG);
    EXPECT_EQ(p.tag141[0], 12);
    EXPECT_EQ(p.tag141[1], 36);
    EXPECT_EQ(p.tag117, 0xFFFF);
    EXPECT_EQ(p.tag111[0], 0);
}

TEST(ElibPlayback, StoresEachTagAndStopsAboveTag140) {
    ELIB_RD_PLAY_PARA p{};
    // The 0x141 record is what makes the answer ELIB_OK; blocks with only lower tags answer
    // ELIB_NG. The height of 4160 stays as it is, since tag 0x113 is present and bit 3 of the
    // 0x130 byte is set.
    const Bytes b = Block(9, {{0x100, U16s({1, 2})},
                              {0x110, U16s({3, 4})},
                              {0x111, U16s({4160, 6240})},
                              {0x113, U16s({5, 6})},
                              {0x117, U16s({7, 1})},
                              {0x119, U16s({8, 4160})},
                              {0x130, Bytes{0x08, 0, 0, 0}},
                              {0x141, U16s({14, 37})},
                              {0x200, U16s({99, 99})}});
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), b.size(), &p), ELIB_OK);
    EXPECT_EQ(p.tag100[0], 1);
    EXPECT_EQ(p.tag100[1], 2);
    EXPECT_EQ(p.tag110[1], 4);
    EXPECT_EQ(p.tag111[0], 4160);
    EXPECT_EQ(p.tag111[1], 6240);
    EXPECT_EQ(p.tag113[1], 6);
    // Only the second of the two values is kept for this tag, so {7, 1} gives 1.
    EXPECT_EQ(p.tag117, 1);
    EXPECT_EQ(p.tag119[1], 4160);
    EXPECT_EQ(p.tag141[0], 14);
    EXPECT_EQ(p.tag141[1], 37);
}

TEST(ElibPlayback, HalfHeightIsDoubledOnlyWithoutTag113AndWithBit3Clear) {
    struct Case {
        bool with113;
        uint8_t flags130;
        uint16_t height;
    } cases[] = {{false, 0x00, 3000}, {true, 0x00, 1500}, {false, 0x08, 1500}, {false, 0xF7, 3000}};
    for (const Case& c : cases) {
        ELIB_RD_PLAY_PARA p{};
        const Bytes b = c.with113
                            ? Block(3, {{0x111, U16s({1500, 4000})},
                                        {0x113, U16s({0, 0})},
                                        {0x130, Bytes{c.flags130, 0, 0, 0}}})
                            : Block(2, {{0x111, U16s({1500, 4000})}, {0x130, Bytes{c.flags130, 0, 0, 0}}});
        // The result is not checked: neither block has a tag above 0x140. The doubling happens all
        // the same.
        elibRdGetPlaybackParameter(b.data(), b.size(), &p);
        EXPECT_EQ(p.tag111[0], c.height) << "tag 113 " << c.with113 << " flags " << int(c.flags130);
    }
}

TEST(ElibPlayback, ABlockWithoutAHighTagKeepsItsValuesButAnswers255) {
    ELIB_RD_PLAY_PARA p{};
    const Bytes b = Block(2, {{0x111, U16s({100, 200})}, {0x119, U16s({1, 2})}});
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), b.size(), &p), ELIB_NG);
    EXPECT_EQ(p.tag111[1], 200);
    EXPECT_EQ(p.tag119[1], 2);
    EXPECT_EQ(p.tag141[0], 12);
}

TEST(ElibPlayback, AHostileCountOrRecordLengthStopsAtTheEndOfTheBlock) {
    ELIB_RD_PLAY_PARA p{};
    // The block is 4 + 8 + 8 = 20 bytes, so the reader has to stop at its end, long before the
    // count runs out.
    Bytes b = Block(0xFFFFFFFF, {{0x111, U16s({100, 200})}, {0x119, U16s({1, 2})}});
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), b.size(), &p), ELIB_NG);
    EXPECT_EQ(p.tag119[1], 2) << "the records that exist are read";
    b = Block(2, {{0x111, U16s({100, 200})}, {0x141, U16s({14, 0})}});
    // Byte 6 follows the four count bytes and the two tag bytes, which makes it the length of the
    // first record.
    ByteWriter::Put16(b.data() + 6, 0xFFFF, true); // the first record claims 65535 bytes
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), b.size(), &p), ELIB_NG);
    // The same p held 200 here after the call before, so the 0 also shows that a call starts by
    // resetting the record. The 0x141 record behind the bad one is not reached either, hence
    // ELIB_NG.
    EXPECT_EQ(p.tag111[1], 0) << "a record running past the block is not read";
    // Three bytes cannot even hold the count.
    EXPECT_EQ(elibRdGetPlaybackParameter(b.data(), 3, &p), ELIB_NG);
    EXPECT_EQ(elibRdGetPlaybackParameter(nullptr, 100, &p), ELIB_NG);
    // A short record gives zeros for the values it lacks.
    b = Block(1, {{0x111, U16s({300})}});
    // The data is two bytes long: the first value is read from it, and the second must not be
    // taken from beyond the record.
    elibRdGetPlaybackParameter(b.data(), b.size(), &p);
    EXPECT_EQ(p.tag111[0], 300);
    EXPECT_EQ(p.tag111[1], 0);
}

TEST(ElibOrwRead, GeneratedFileGivesHeaderPlaybackAndMakerValues) {
    // The recipe uses values that differ from one another, so a field filled from the wrong tag
    // shows up.
    const rawgen::OrwFile f = SmallOrw([](rawgen::OrwRecipe& s) {
        s.width = 96;
        s.height = 64;
        s.model = "OV-7";
        s.conditionCode = "OV7_0200";
        s.compatibilityCode = "OV7_0100";
        s.headerCode = "HDRCODE1";
        s.rating = 4;
        s.orientation = 6;
        s.serial = "SN0042";
        s.shooting.iso = 800;
        s.shooting.makerShorts[0x1002] = 0x300;
    });
    Work w;
    ASSERT_EQ(ReadOrw(w, f.bytes), ELIB_OK);
    const _ELIB_RD_STIL_INFO& r = w.Stil();
    EXPECT_EQ(r.fileKind, ELIB_KIND_ORW);
    EXPECT_EQ(r.orw.jpegOffset, int64_t(f.layout.jpegOffset));
    EXPECT_EQ(r.orw.jpegLength, int64_t(f.layout.jpegLength));
    EXPECT_EQ(r.orw.playOffset, int64_t(f.layout.playOffset));
    // Index 9 is byte 100 + 4 * 9 = 136 of the header.
    EXPECT_EQ(r.orw.values[9], int64_t(f.layout.sensorOffset)) << "bytes 136-139: the sensor data";
    EXPECT_EQ(Code(), "HDRCODE1");
    EXPECT_EQ(r.exifVersion, 6);
    EXPECT_EQ(Text(r.exif.make), "ORVANTIS");
    EXPECT_EQ(Text(r.exif.model), "OV-7");
    EXPECT_EQ(r.orientation, 6);
    EXPECT_EQ(r.exif.isoSpeedRatings, 800);
    EXPECT_EQ(r.exif.fNumberX10, 28);
    // The Exif dimensions describe the embedded JPEG, which the generator makes half as wide and
    // high as the 96 x 64 picture.
    EXPECT_EQ(r.exif.pixelXDimension, 48);
    EXPECT_EQ(r.exif.pixelYDimension, 32);
    EXPECT_EQ(Text(r.exif.dateTimeOriginal), "2024:05:01 10:20:30");
    EXPECT_EQ(Text(r.exif.subSecTimeOriginal), "123");
    EXPECT_EQ(Text(r.maker.mk1447), "OV7_0200");
    EXPECT_EQ(Text(r.maker.mk1448), "OV7_0100");
    EXPECT_EQ(Text(r.maker.mk0010), "SN0042");
    EXPECT_EQ(r.makerQuality, 2) << "FINE";
    EXPECT_EQ(r.maker.mk1431, 4);
    EXPECT_EQ(r.maker.mk1002, 0x300);
    EXPECT_EQ(r.maker.mk1402, 1);
    EXPECT_EQ(r.maker.mk1403, 200);
    EXPECT_EQ(r.maker.mk4180.count, 2u);
    uint16_t area[2];
    // The values are raw bytes somewhere in the work area with no promise of alignment, so they
    // are copied out and not read through a uint16_t pointer.
    std::memcpy(area, r.maker.mk4180.values, sizeof area);
    EXPECT_EQ(area[0], 1);
    EXPECT_EQ(area[1], 11);
    EXPECT_TRUE(r.sof0Seen);
    EXPECT_EQ(r.sofWidth, 48);

    ELIB_RD_PLAY_PARA p{};
    const uint64_t at = uint64_t(r.orw.playOffset);
    // This stops the test before a pointer past the end of the file could be formed from the
    // header's offset.
    ASSERT_LT(at + 26, f.bytes.size());
    EXPECT_EQ(elibRdGetPlaybackParameter(f.bytes.data() + at, f.bytes.size() - at, &p), ELIB_OK);
    // The height comes first in this tag and the width second.
    EXPECT_EQ(p.tag111[0], 64);
    EXPECT_EQ(p.tag111[1], 96);
    EXPECT_EQ(p.tag141[0], 14);
    EXPECT_EQ(p.tag119[1], 64);
    EXPECT_EQ(p.tag117, 0);
}

TEST(ElibOrwRead, BothByteOrdersOfThePreviewExifGiveTheSameValues) {
    for (bool be : {false, true}) {
        const rawgen::OrwFile f = SmallOrw([be](rawgen::OrwRecipe& s) {
            s.bigEndianExif = be;
            // A negative numerator tells a signed read from an unsigned one, which would give
            // 4294967289.
            s.shooting.biasNum = -7;
            s.shooting.makerShorts[0x1001] = 0x84;
        });
        Work w;
        ASSERT_EQ(ReadOrw(w, f.bytes, 1), ELIB_OK) << "big-endian " << be;
        const _ELIB_RD_STIL_INFO& r = w.Stil();
        EXPECT_EQ(r.byteOrder, be ? 1 : 0);
        EXPECT_EQ(r.exif.exposureBiasValue.num, -7);
        EXPECT_EQ(r.exif.exposureBiasValue.den, 10);
        EXPECT_EQ(r.exif.exposureTime.num, 1u);
        EXPECT_EQ(r.exif.exposureTime.den, 250u);
        EXPECT_EQ(r.exif.focalLength.num, 230u);
        EXPECT_EQ(r.maker.mk1001, 0x84) << "the maker note is little-endian in either file";
        EXPECT_EQ(r.orientation1st, 1) << "the 1st IFD is read with keep";
        EXPECT_NE(r.thumbOffset, 0u);
        EXPECT_EQ(r.fileKind, ELIB_KIND_ORW);
    }
}

TEST(ElibOrwRead, KeepHoldsTheParseInTheChosenSlot) {
    const rawgen::OrwFile a = SmallOrw([](rawgen::OrwRecipe& s) { s.model = "FIRST"; });
    const rawgen::OrwFile b = SmallOrw([](rawgen::OrwRecipe& s) { s.model = "SECOND"; });
    // Two work areas keep the records apart, so the second read cannot overwrite the first one's
    // area.
    Work wa, wb;
    ASSERT_EQ(ReadOrw(wa, a.bytes, 1), ELIB_OK);
    // The SR_ functions use a slot of their own. Both files are read before either slot is asked,
    // which proves that the second read leaves the first slot alone.
    ASSERT_EQ(SR_elibRdGetInfoOrw(b.bytes.data(), wb.Area(), b.bytes.size(), ELIB_WORK_AREA_SIZE, 1),
              ELIB_OK);
    _ELIB_READ_HOLD_TAG t{};
    ASSERT_EQ(elibReadHoldTag(ELIB_IFD_0TH, 0x0110, &t), ELIB_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.value)), "FIRST");
    ASSERT_EQ(SR_elibReadHoldTag(ELIB_IFD_0TH, 0x0110, &t), ELIB_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.value)), "SECOND");
    // Type 2 is ASCII in TIFF, and type 9 below is a signed 32-bit integer.
    EXPECT_EQ(t.type, 2);
    ASSERT_EQ(elibReadHoldTag(ELIB_IFD_MAKER, 0x1431, &t), ELIB_OK);
    EXPECT_EQ(t.type, 9);
    // The start value differs from the expected 0, so the check cannot pass unless the copy really
    // filled it.
    int32_t rating = -5;
    std::memcpy(&rating, t.value, 4);
    EXPECT_EQ(rating, 0);
    EXPECT_EQ(elibReadHoldTag(ELIB_IFD_0TH, 0x013B, &t), ELIB_NG) << "Artist is not in the file";
    EXPECT_EQ(elibReadHoldTag(ELIB_IFD_0TH, 0x1234, &t), ELIB_NG) << "not in the table";
    EXPECT_EQ(elibReadHoldTag(ELIB_IFD_INTEROP, 0x0001, &t), ELIB_NG) << "not kept generically";
}

TEST(ElibOrwRead, RefusesFilesWhoseHeaderOrJpegIsBroken) {
    struct Case {
        const char* what;
        std::function<void(rawgen::OrwRecipe&)> adjust;
    } cases[] = {
        {"JPEG offset past the end", [](rawgen::OrwRecipe& s) { s.faults.jpegOffset = 0x7FFFFFFF; }},
        {"JPEG offset at the header", [](rawgen::OrwRecipe& s) { s.faults.jpegOffset = 0; }},
        {"cut inside the header", [](rawgen::OrwRecipe& s) { s.faults.truncateAt = 140; }},
        {"cut at the JPEG", [](rawgen::OrwRecipe& s) { s.faults.truncateAt = 256; }},
    };
    for (const Case& c : cases) {
        // The cases fail at different depths. 0x7FFFFFFF and the cut at 140 are stopped by the
        // header reader, but an offset of 0 passes it, and the refusal has to come from finding
        // the file's magic where a JPEG should start.
        const rawgen::OrwFile f = SmallOrw(c.adjust);
        Work w;
        // Only the low byte of the result is compared, so bits above it do not matter to this
        // test.
        EXPECT_EQ(ReadOrw(w, f.bytes) & 0xFF, ELIB_NG) << c.what;
    }
}

TEST(ElibOrwWriter, PlaybackBlockHasItsCountAtByte2AndRecordsFromByte8) {
    Bytes source(72 + 22240, 0);
    const uint16_t height = 0x1234, width = 0x0567;
    // The source holds the two numbers in the machine's own byte order; the checks below expect
    // them big-endian in the output.
    std::memcpy(source.data() + 8, &height, 2);
    std::memcpy(source.data() + 10, &width, 2);
    std::memcpy(source.data() + 24, "\x08\x01\x02\x03", 4);
    // The filler is neither 0 nor an expected value, so bytes the writer leaves alone can be
    // recognised.
    Bytes out(64, 0xEE);
    const uint16_t tags[] = {0x111, 0x999, 0x130};
    const uint32_t n = elibWtOrwPlayPara(source.data(), out.data(), uint32_t(out.size()), tags, 3);
    // Eight bytes come before the records, then each known tag takes 2 for the tag, 2 for the
    // length and 4 for the data. Tag 0x999 adds nothing to the size although it is in the count,
    // so the count can exceed the number of records present.
    EXPECT_EQ(n, 8u + 8u + 8u);
    EXPECT_EQ(ByteWriter::Get16(out.data(), true), 0);
    EXPECT_EQ(ByteWriter::Get16(out.data() + 2, true), 3) << "the unknown tag is counted";
    EXPECT_EQ(out[4], 0xEE) << "bytes 4-7 are the caller's";
    EXPECT_EQ(ByteWriter::Get16(out.data() + 8, true), 0x111);
    EXPECT_EQ(ByteWriter::Get16(out.data() + 10, true), 4);
    EXPECT_EQ(ByteWriter::Get16(out.data() + 12, true), 0x1234) << "16-bit values are written big-endian";
    EXPECT_EQ(ByteWriter::Get16(out.data() + 14, true), 0x0567);
    EXPECT_EQ(ByteWriter::Get16(out.data() + 16, true), 0x130);
    EXPECT_EQ(std::memcmp(out.data() + 20, "\x08\x01\x02\x03", 4), 0) << "bytes are copied as they are";
    const uint16_t big[] = {0xC000};
    EXPECT_EQ(elibWtOrwPlayPara(source.data(), out.data(), uint32_t(out.size()), big, 1), 0u)
        << "a record that does not fit the room";
}

TEST(ElibOrwWriter, HeaderImageIsReadBackByTheHeaderReader) {
    ELIB_EEPROM_DATA init{};
    std::strcpy(init.make, "ORVANTIS");
    std::strcpy(init.model, "OV-9 Model");
    // The header writer takes make and model from this library-wide state, not from src, so it
    // must be set before the header is written.
    elibInitialize(&init);
    ELIB_WT_ORW_HEADER_SRC src{};
    // The make ORVANTIS and these seven characters together form the 15-byte magic that the header
    // reader looks for.
    std::memcpy(src.bytes8, "CCD-RAW", 7);
    std::memcpy(src.compatibility, "WRITTEN1", 8);
    // The first four values land on the JPEG and playback offsets and lengths; src.values[4 + i]
    // comes back as info.values[i]. So 1004 returns as 3052 after the reader's adjustment, and
    // 1015 is the last one.
    for (uint32_t i = 0; i < 16; ++i) {
        src.values[i] = 1000 + i;
    }
    // Left at 1000, the offset would lie beyond the header-sized buffer and the reader would
    // refuse it.
    src.values[0] = 212; // the JPEG offset: right after the header
    Bytes out(ELIB_ORW_HEADER_SIZE, 0xEE);
    ASSERT_EQ(elibWtOrwHeader(&src, out.data()), ELIB_ORW_HEADER_SIZE);
    // The model starts right behind the eight code bytes at 20 to 27.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data() + 28)), "OV-9 Model");
    ELIB_RD_ORW_INFO info{};
    ASSERT_EQ(_elibAnalysOrwHeader(out.data(), out.size(), &info), ELIB_OK);
    EXPECT_EQ(Code(), "WRITTEN1");
    EXPECT_EQ(info.jpegOffset, 212);
    EXPECT_EQ(info.jpegLength, 1001);
    EXPECT_EQ(info.playOffset, 1002);
    EXPECT_EQ(info.playLength, 1003);
    EXPECT_EQ(info.values[0], 1004 + 2048);
    EXPECT_EQ(info.values[2], 1006);
    EXPECT_EQ(info.values[11], 1015);
    // The state outlives this test, so it is set back to empty; otherwise later tests in the same
    // process would see this make and model.
    const ELIB_EEPROM_DATA none{};
    elibInitialize(&none);
}

TEST(ElibOrwWriter, AttachmentRecordIsWrittenBigEndianWithItsEntries) {
    ELIB_RAW_ATTACHMENT a{};
    a.identifier = 0x01020304;
    a.width = 640;
    a.entryCount = 2;
    std::memset(a.entries[0], 'A', 20);
    std::memset(a.entries[1], 'B', 20);
    Bytes out(100, 0);
    // The fixed part is 28 bytes and each entry 20, so two entries make 28 + 2 * 20 = 68.
    ASSERT_EQ(elibWtRawDataAttachmentInfo(&a, out.data(), uint32_t(out.size())), 68u);
    EXPECT_EQ(ByteWriter::Get32(out.data(), true), 0x01020304u);
    EXPECT_EQ(ByteWriter::Get32(out.data() + 16, true), 640u);
    EXPECT_EQ(ByteWriter::Get32(out.data() + 24, true), 2u);
    EXPECT_EQ(out[28], 'A');
    EXPECT_EQ(out[48], 'B');
    // One byte too little room gives 0 and not a shortened record.
    EXPECT_EQ(elibWtRawDataAttachmentInfo(&a, out.data(), 67), 0u);
    // One entry more than the array can hold must be refused, since copying that many would read
    // past a.entries.
    a.entryCount = ELIB_RAW_ATTACH_ENTRIES + 1;
    EXPECT_EQ(elibWtRawDataAttachmentInfo(&a, out.data(), uint32_t(out.size())), 0u);
}

} // namespace elib_orw_test
