// The Exif metadata reader: loading, frame size, parse states, tag values (first values only),
// shutter texts, and hostile JPEGs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ExifMetaInfo.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "Mutator.h"
#include "RawGen.h"
#include "TempDir.h"
#include "TiffBuilder.h"
#include "exiv2_oracle.h"

namespace exifmetainfo_test {

namespace {

using rawgen::Bytes;
using rawgen::Ifd;

constexpr uint16_t kOrientation = 274;

// The picture with one Exif APP1 carrying ifd0 (after the JFIF APP0 when asked).
Bytes ExifJpeg(const Ifd& ifd0, bool bigEndian = false, bool app0First = false,
               const testsupport::JpegOptions& options = {}) {
    const Bytes tiff = rawgen::BuildTiff(ifd0, bigEndian).bytes;
    const Bytes jpeg = testsupport::EncodeJpeg(options);
    const Bytes exif = rawgen::ExifSegment(tiff);
    // WithSegments puts the APP1 right behind the start marker; the other call leaves the JFIF
    // segment in front of it. The reader has to find the Exif in either place.
    return app0First ? testsupport::WithSegmentsAfterApp0(jpeg, {exif})
                     : testsupport::WithSegments(jpeg, {exif});
}

// Hangs exif under tag 34665, the pointer to the Exif IFD, beside a camera make in IFD0. No
// orientation is written, and the check for a missing orientation tag counts on that.
Ifd WithExif(Ifd exif) {
    Ifd ifd0;
    ifd0.Ascii(271, "ORVANTIS").Sub(34665, std::move(exif));
    return ifd0;
}

// Holds one loaded reader for the length of a test. EXPECT is used because an ASSERT cannot return
// out of a constructor, so the test body still runs after a failed load. The length limit 0 takes
// all bytes.
struct Loaded {
    CExifMetaInfo info;
    explicit Loaded(const Bytes& bytes) { EXPECT_EQ(info.LoadMemory(bytes.data(), bytes.size(), 0), 0); }
    // The parse is dropped before the buffer it was made from. A test may have made both calls
    // itself, as the one on parse states does, so they must also work on an emptied object.
    ~Loaded() {
        info.ClearParse();
        info.Release();
    }
};

// Parse gives -3 with nothing loaded, -4 for bytes that are no JPEG with Exif, and 0 on success.
// Release leads back to -3, so an emptied object answers like a fresh one.
TEST(PlrExifMetaInfo, ParseStatesAndEdgeCases) {
    CExifMetaInfo empty;
    EXPECT_EQ(empty.Parse(), -3);
    uint32_t w = 9, h = 9;
    EXPECT_FALSE(empty.GetJpegSize(w, h));

    // A JPEG without Exif: no parse, no size.
    Loaded plain(testsupport::EncodeJpeg());
    EXPECT_EQ(plain.info.Parse(), -4);
    EXPECT_FALSE(plain.info.GetJpegSize(w, h));

    // A TIFF is no Exif JPEG either.
    Loaded tiff(rawgen::BuildTiff(Ifd().Short(kOrientation, {6}), false).bytes);
    EXPECT_EQ(tiff.info.Parse(), -4);

    // Parsed: the size query answers true without touching its outputs.
    Loaded exif(ExifJpeg(WithExif(Ifd().Rational(33434, {{1, 250}}))));
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(exif.info.GetJpegSize(width, height));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    ASSERT_EQ(exif.info.Parse(), 0);
    // Neither 7 nor 8 is a side of the picture, so a write would show. Code that needs the frame
    // size has to ask before Parse; afterwards, true says nothing about the outputs.
    width = 7;
    height = 8;
    EXPECT_TRUE(exif.info.GetJpegSize(width, height));
    EXPECT_EQ(width, 7u);
    EXPECT_EQ(height, 8u);

    // No orientation tag: -1 and 0.
    uint32_t orientation = 5;
    EXPECT_EQ(exif.info.Get0thTagUInt32(kOrientation, orientation), -1);
    EXPECT_EQ(orientation, 0u);

    // Back to loaded: tags are gone, the data stays.
    EXPECT_EQ(exif.info.ClearParse(), 0);
    char make[16];
    EXPECT_EQ(exif.info.Get0thTagString(271, sizeof make, make), -1);
    EXPECT_NE(exif.info.GetDataLength(), 0u);
    EXPECT_EQ(exif.info.Release(), 0);
    EXPECT_EQ(exif.info.GetDataLength(), 0u);
    EXPECT_EQ(exif.info.Parse(), -3);
}

// The bytes the calling thread has read from files so far, as the kernel counts them.
uint64_t ThreadBytesRead() {
    // The file holds lines such as "rchar: 1234", so one read takes the name with its colon and
    // the next the number. The count is per thread: reads made by another thread would not show.
    // Without that line the result is 0.
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

// A file read whole is read in pieces, a stop request looked at before each: a stopped load holds
// nothing and has not read the file's bytes. The bytes loaded are handed over as they are.
TEST(PlrExifMetaInfo, AStoppedLoadReadsNothingMoreAndTheBytesAreHandedOver) {
    testsupport::TempDir dir;
    Bytes big(24 * 1024 * 1024 + 5);
    // i * 13 repeats after 256 bytes, and i >> 16 adds one for each 64 KiB: byte 0 is 0, byte
    // 65536 is 1. Neighbouring blocks of that size put together in the wrong order therefore
    // differ from the source.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
    ASSERT_TRUE(testsupport::WriteFile(dir / "big.bin", big));
    CExifMetaInfo info;
    std::atomic<bool> stop{true};
    const uint64_t before = ThreadBytesRead();
    EXPECT_EQ(info.LoadFile((dir / "big.bin").c_str(), 0, &stop), -1);
    // The limit is 1 MiB and not 0 because reading the counter file itself counts for the same
    // thread.
    EXPECT_LT(ThreadBytesRead() - before, uint64_t{1} << 20);
    EXPECT_EQ(info.GetData(), nullptr);
    EXPECT_EQ(info.GetDataLength(), 0u);

    stop.store(false);
    ASSERT_EQ(info.LoadFile((dir / "big.bin").c_str(), 0, &stop), 0);
    ASSERT_EQ(info.GetDataLength(), big.size());
    const uint8_t* loaded = info.GetData();
    // From here on the caller owns the buffer and frees it with delete[], hence the array form of
    // unique_ptr. The pointer noted before the call shows that the buffer itself changes hands and
    // no copy is made.
    const std::unique_ptr<uint8_t[]> taken(info.TakeData());
    EXPECT_EQ(taken.get(), loaded);
    EXPECT_EQ(0, std::memcmp(taken.get(), big.data(), big.size()));
    EXPECT_EQ(info.GetData(), nullptr);
    EXPECT_EQ(info.GetDataLength(), 0u);
    EXPECT_EQ(info.Parse(), -3);
}

TEST(PlrExifMetaInfo, LoadMemoryAndFile) {
    const Bytes jpeg = ExifJpeg(WithExif(Ifd().Rational(33434, {{1, 250}})));
    CExifMetaInfo info;
    // The last argument limits the bytes taken: 100 keeps the first 100, while 0 and -1 both mean
    // no limit. LoadFile follows the same rule. No Release is needed between loads, as each
    // replaces the data before it.
    ASSERT_EQ(info.LoadMemory(jpeg.data(), jpeg.size(), 100), 0);
    ASSERT_EQ(info.GetDataLength(), 100u);
    EXPECT_EQ(0, std::memcmp(info.GetData(), jpeg.data(), 100));
    ASSERT_EQ(info.LoadMemory(jpeg.data(), jpeg.size(), -1), 0);
    EXPECT_EQ(info.GetDataLength(), jpeg.size());

    testsupport::TempDir dir;
    // Larger than one read is sure to deliver.
    Bytes big(3 * 1024 * 1024 + 17);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    ASSERT_TRUE(testsupport::WriteFile(dir / "big.bin", big));
    ASSERT_EQ(info.LoadFile((dir / "big.bin").c_str(), -1), 0);
    ASSERT_EQ(info.GetDataLength(), big.size());
    EXPECT_EQ(0, std::memcmp(info.GetData(), big.data(), big.size()));
    ASSERT_EQ(info.LoadFile((dir / "big.bin").c_str(), 1000), 0);
    EXPECT_EQ(info.GetDataLength(), 1000u);
    ASSERT_EQ(info.LoadFile((dir / "big.bin").c_str(), 0), 0);
    EXPECT_EQ(info.GetDataLength(), big.size());

    // A parse over the old buffer is dropped by a new load, also by a failing one.
    ASSERT_EQ(info.LoadMemory(jpeg.data(), jpeg.size(), 0), 0);
    ASSERT_EQ(info.Parse(), 0);
    EXPECT_EQ(info.LoadFile((dir / "missing.jpg").c_str(), 0), -1);
    uint32_t value = 0;
    EXPECT_EQ(info.Get0thTagUInt32(kOrientation, value), -1);
    // On Linux a folder can be opened for reading but yields no bytes, so it is a case apart from
    // a missing file.
    EXPECT_EQ(info.LoadFile(dir.Path().c_str(), 0), -1);
    EXPECT_EQ(info.GetDataLength(), 0u);
    EXPECT_EQ(info.LoadFile(nullptr, 0), -1);
    info.Release();
}

// Every fixture: frame size as libjpeg-turbo decodes it, orientation as exiv2 reads it.
TEST(PlrExifMetaInfo, SizeAndOrientationMatchOracles) {
    struct Case {
        int orientation; // 0: no tag
        bool bigEndian;
        bool app0First;
        int width, height;
    };
    std::vector<Case> cases;
    // Even orientations are written big-endian, odd ones little-endian. Both 3 and 6 keep the JFIF
    // segment in front, so that place is tried in both byte orders. The sides run from 40 x 24 to
    // 104 x 56 and are never equal, so swapped sides show.
    for (int o = 0; o <= 8; ++o)
        cases.push_back({o, o % 2 == 0, o == 3 || o == 6, 40 + 8 * o, 24 + 4 * o});
    cases.push_back({6, true, true, 96, 64});
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        Ifd ifd0;
        ifd0.Ascii(271, "ORVANTIS");
        if (c.orientation != 0)
            ifd0.Short(kOrientation, {static_cast<uint16_t>(c.orientation)});
        ifd0.Sub(34665, Ifd().Rational(33434, {{1, 60}}));
        testsupport::JpegOptions options;
        options.width = c.width;
        options.height = c.height;
        const Bytes jpeg = ExifJpeg(ifd0, c.bigEndian, c.app0First, options);

        int decodedWidth = 0, decodedHeight = 0;
        ASSERT_TRUE(testsupport::DecodesCleanly(jpeg, &decodedWidth, &decodedHeight));
        const oracle::Exiv2Read exiv2 = oracle::readWithExiv2(jpeg);
        ASSERT_TRUE(exiv2.opened) << exiv2.text();

        // The size is asked before Parse; a parsed object would leave both outputs at 0.
        Loaded loaded(jpeg);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(loaded.info.GetJpegSize(width, height));
        EXPECT_EQ(width, static_cast<uint32_t>(decodedWidth));
        EXPECT_EQ(height, static_cast<uint32_t>(decodedHeight));
        ASSERT_EQ(loaded.info.Parse(), 0);
        uint32_t orientation = 0;
        const int rc = loaded.info.Get0thTagUInt32(kOrientation, orientation);
        if (c.orientation == 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_FALSE(exiv2.has("Exif.Image.Orientation"));
        } else {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(static_cast<long>(orientation), exiv2.number("Exif.Image.Orientation"));
        }
        uint16_t shortValue = 0;
        EXPECT_EQ(loaded.info.Get0thTagUInt16(kOrientation, shortValue), rc);
        EXPECT_EQ(shortValue, orientation);
    }
}

// Many values are read as their first one only: nothing is written past the output.
TEST(PlrExifMetaInfo, LongValuesGiveTheirFirstValue) {
    // The first value differs from those behind it, 6 against 3 and 300/7 against 1/1, so reading
    // a later one shows. One hundred SHORTs take 200 bytes, too many for the entry's four-byte
    // value slot, so they are reached through an offset.
    std::vector<uint16_t> orientations(100, 3);
    orientations[0] = 6;
    std::vector<std::pair<uint32_t, uint32_t>> resolutions(1000, {1, 1});
    resolutions[0] = {300, 7};
    std::vector<uint32_t> longs(50, 9);
    longs[0] = 123456;
    Ifd ifd0;
    // The two SHORTs of tag 0x0101 fill the value slot exactly. Read as one 32-bit number they
    // would give 720908 in the big-endian file, so the type has to decide the width.
    ifd0.Short(kOrientation, orientations)
        .Rational(282, resolutions)
        .Long(0x0100, longs)
        .Short(0x0101, {11, 12})
        .Sub(34665, Ifd().Rational(33434, {{1, 250}}));
    for (bool bigEndian : {false, true}) {
        Loaded loaded(ExifJpeg(ifd0, bigEndian));
        ASSERT_EQ(loaded.info.Parse(), 0);
        uint32_t value = 0;
        EXPECT_EQ(loaded.info.Get0thTagUInt32(kOrientation, value), 0);
        EXPECT_EQ(value, 6u);
        EXPECT_EQ(loaded.info.Get0thTagUInt32(0x0100, value), 0);
        EXPECT_EQ(value, 123456u);
        EXPECT_EQ(loaded.info.Get0thTagUInt32(0x0101, value), 0);
        EXPECT_EQ(value, 11u);
        uint32_t numerator = 0, denominator = 0;
        EXPECT_EQ(loaded.info.Get0thTagRational(282, numerator, denominator), 0);
        EXPECT_EQ(numerator, 300u);
        EXPECT_EQ(denominator, 7u);
        // Other types are no number of these forms.
        EXPECT_EQ(loaded.info.Get0thTagRational(kOrientation, numerator, denominator), -1);
        // A failed read replaces the 300/7 from before with 0/1 and not 0/0, so a caller that
        // divides gets 0.
        EXPECT_EQ(numerator, 0u);
        EXPECT_EQ(denominator, 1u);
        EXPECT_EQ(loaded.info.Get0thTagUInt32(282, value), -1);
        EXPECT_EQ(loaded.info.GetExifTagRational(33434, numerator, denominator), 0);
        EXPECT_EQ(numerator, 1u);
        EXPECT_EQ(denominator, 250u);
    }
}

// A text is handed out whole with its terminator or not at all; it is not cut to fit. Tag 272 is
// stored as four letters without a zero and needs a buffer of 5, while "ABC" and its zero fit in
// 4.
TEST(PlrExifMetaInfo, StringsNeedRoomForTheirTerminator) {
    Ifd ifd0;
    ifd0.Ascii(271, "ABC").AsciiN(272, "WXYZ", 4).Sub(34665, Ifd().Ascii(0x9003, "2024:05:01 10:20:30"));
    Loaded loaded(ExifJpeg(ifd0));
    ASSERT_EQ(loaded.info.Parse(), 0);
    struct Case {
        uint16_t tag;
        uint32_t bufferSize;
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {271, 4, 0, "ABC"},   // value "ABC\0" fills the buffer and ends in 0
        {271, 16, 0, "ABC"},  //
        {271, 3, -1, ""},     // larger than the buffer
        {272, 4, -1, ""},     // fills the buffer without a terminator
        {272, 5, 0, "WXYZ"},  //
        {273, 16, -1, ""},    // missing
        {271, 0, -1, nullptr} // no room at all
    };
    for (const Case& c : cases) {
        char text[32];
        // The array is longer than the largest size passed, 16, so text[c.bufferSize] is a guard
        // letter in each case. For size 0 that is text[0]: a buffer without room stays untouched,
        // where the other failures write an empty string.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(loaded.info.Get0thTagString(c.tag, c.bufferSize, text), c.rc)
            << c.tag << "/" << c.bufferSize;
        if (c.text != nullptr) {
            EXPECT_STREQ(text, c.text) << c.tag << "/" << c.bufferSize;
        }
        // Nothing is written past the buffer.
        EXPECT_EQ(text[c.bufferSize], 'x');
    }
    EXPECT_EQ(loaded.info.Get0thTagString(271, 16, nullptr), -1);
    char date[20];
    EXPECT_EQ(loaded.info.GetExifTagString(0x9003, sizeof date, date), 0);
    EXPECT_STREQ(date, "2024:05:01 10:20:30");
}

// Two tags feed the text. 33434 is an exposure time, shown as a number or as one over a number:
// 3/10 becomes 1/3.3. 37377 is a Tv, for a time of two to the power of minus Tv, but the texts
// follow customary steps: Tv 8 is exactly 1/256 and gives 1/250.
TEST(PlrExifMetaInfo, ExposureCodesAndShutterTexts) {
    struct Case {
        const char* what;
        Ifd exif;
        int rc;
        const char* text;
    };
    // Code and text have to be looked at together: a Tv of 20.1 or with a zero denominator gives
    // code 0 and an empty text. 1203 means that neither tag is there, 1205 a wrong type, 1206 more
    // than one value.
    const std::vector<Case> cases = {
        {"1/250", Ifd().Rational(33434, {{1, 250}}), 0, "1/250"},
        {"2/1", Ifd().Rational(33434, {{2, 1}}), 0, "2"},
        {"5/2", Ifd().Rational(33434, {{5, 2}}), 0, "2.5"},
        {"10/30", Ifd().Rational(33434, {{10, 30}}), 0, "1/3"},
        {"0/1", Ifd().Rational(33434, {{0, 1}}), 0, "0"},
        {"1/3 rounded", Ifd().Rational(33434, {{3, 10}}), 0, "1/3.3"},
        {"Tv 8", Ifd().SRational(37377, {{8, 1}}), 0, "1/250"},
        {"Tv 20", Ifd().SRational(37377, {{20, 1}}), 0, "1/1000000"},
        {"Tv 19.9", Ifd().SRational(37377, {{199, 10}}), 0, "1/950000"},
        {"Tv 18", Ifd().SRational(37377, {{18, 1}}), 0, "1/260000"},
        {"Tv 10", Ifd().SRational(37377, {{10, 1}}), 0, "1/1000"},
        {"Tv 6", Ifd().SRational(37377, {{6, 1}}), 0, "1/60"},
        {"Tv 4", Ifd().SRational(37377, {{40, 10}}), 0, "1/15"},
        {"Tv 2", Ifd().SRational(37377, {{2, 1}}), 0, "1/4"},
        {"Tv 0.4", Ifd().SRational(37377, {{4, 10}}), 0, "1/1"},
        {"Tv 0.1", Ifd().SRational(37377, {{1, 10}}), 0, "1/1"},
        {"Tv 0", Ifd().SRational(37377, {{0, 1}}), 0, "1"},
        {"Tv -2", Ifd().SRational(37377, {{-2, 1}}), 0, "4"},
        {"Tv -4", Ifd().SRational(37377, {{-4, 1}}), 0, "15"},
        {"Tv 5", Ifd().SRational(37377, {{5, 1}}), 0, "1/30"},
        {"Tv 7", Ifd().SRational(37377, {{7, 1}}), 0, "1/125"},
        {"Tv 15", Ifd().SRational(37377, {{15, 1}}), 0, "1/32000"},
        {"Tv 19", Ifd().SRational(37377, {{19, 1}}), 0, "1/500000"},
        {"Tv 6.5, half a stop", Ifd().SRational(37377, {{65, 10}}), 0, "1/85"},
        {"Tv 9.3", Ifd().SRational(37377, {{93, 10}}), 0, "1/620"},
        {"Tv 19.95 rounds to 20", Ifd().SRational(37377, {{1995, 100}}), 0, "1/1000000"},
        {"Tv -1.5", Ifd().SRational(37377, {{-15, 10}}), 0, "3"},
        {"Tv on a missing row", Ifd().SRational(37377, {{201, 10}}), 0, ""},
        {"Tv far above the table", Ifd().SRational(37377, {{2147483647, 1}}), 0, ""},
        {"Tv zero denominator", Ifd().SRational(37377, {{5, 0}}), 0, ""},
        {"none", Ifd().Short(0x8822, {2}), 1203, ""},
        {"Tv of wrong type", Ifd().Rational(37377, {{8, 1}}), 1205, ""},
        {"Tv of two values", Ifd().SRational(37377, {{8, 1}, {8, 1}}), 1206, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded loaded(ExifJpeg(WithExif(c.exif)));
        ASSERT_EQ(loaded.info.Parse(), 0);
        std::string text = "old";
        EXPECT_EQ(loaded.info.GetShutterSpeedText(text), c.rc);
        EXPECT_EQ(text, c.text);
    }

    Loaded wrong(ExifJpeg(WithExif(Ifd().SRational(33434, {{1, 250}}))));
    ASSERT_EQ(wrong.info.Parse(), 0);
    uint32_t n = 0, d = 0;
    EXPECT_EQ(wrong.info.GetExposureTime(n, d), 1205);
    Loaded twice(ExifJpeg(WithExif(Ifd().Rational(33434, {{1, 250}, {1, 2}}))));
    ASSERT_EQ(twice.info.Parse(), 0);
    EXPECT_EQ(twice.info.GetExposureTime(n, d), 1206);
    CExifMetaInfo unparsed;
    EXPECT_EQ(unparsed.GetExposureTime(n, d), 1100);
    std::string text;
    EXPECT_EQ(unparsed.GetShutterSpeedText(text), 1100);
}

// Every tenth from Tv 0.0 to 20.0 has a row, and a faster Tv never gives a longer time.
TEST(PlrExifMetaInfo, ShutterTableCoversEveryTenthInOrder) {
    double previous = 0;
    // The last row is 200; the test above shows that 201 tenths gives an empty text.
    for (int tenths = 0; tenths <= 200; ++tenths) {
        SCOPED_TRACE(tenths);
        Loaded loaded(ExifJpeg(WithExif(Ifd().SRational(37377, {{tenths, 10}}))));
        ASSERT_EQ(loaded.info.Parse(), 0);
        std::string text;
        ASSERT_EQ(loaded.info.GetShutterSpeedText(text), 0);
        ASSERT_FALSE(text.empty());
        // For 80 tenths the text is "1/250", and cutting two characters leaves 250. Tv 0 gives a
        // plain "1", on which substr(2) would throw, so its denominator is set by hand.
        const double denominator = tenths == 0 ? 1 : std::stod(text.substr(2));
        // Equal neighbours are allowed, as 0.1 and 0.4 both read 1/1.
        EXPECT_GE(denominator, previous);
        previous = denominator;
    }
}

// The index lies in an IFD of its own below the Exif IFD, so reaching it takes one step more than
// the other Exif tags. A parsed picture without it answers -256.
TEST(PlrExifMetaInfo, InteropIndexAndMakerNoteForms) {
    rawgen::OrwRecipe recipe;
    Loaded preview(rawgen::PreviewJpeg(recipe));
    ASSERT_EQ(preview.info.Parse(), 0);
    std::string index;
    EXPECT_EQ(preview.info.GetInteropIndex(index), 0);
    EXPECT_EQ(index, "R98");

    Loaded none(ExifJpeg(WithExif(Ifd().Rational(33434, {{1, 250}}))));
    ASSERT_EQ(none.info.Parse(), 0);
    EXPECT_EQ(none.info.GetInteropIndex(index), -256);

    uint32_t value = 1;
    uint16_t shortValue = 1;
    uint32_t n = 1, d = 1;
    char text[8] = "x";
    EXPECT_EQ(preview.info.GetMakerNoteTagUInt32(0x1002, value), -1);
    EXPECT_EQ(preview.info.GetMakerNoteTagUInt16(0x1002, shortValue), -1);
    EXPECT_EQ(preview.info.GetMakerNoteTagRational(0x1404, n, d), -1);
    EXPECT_EQ(preview.info.GetMakerNoteTagString(0x1000, sizeof text, text), -1);
    std::string quality = "x", tone = "x", balance = "x";
    // The codes differ, but all three texts are emptied. Joining them checks this at once, since
    // an x left in one of them would show.
    EXPECT_EQ(preview.info.GetQualityText(quality), 0);
    EXPECT_EQ(preview.info.GetToneStyleText(tone), -256);
    EXPECT_EQ(preview.info.GetWhiteBalanceText(balance), 0);
    EXPECT_EQ(quality + tone + balance, "");
}

TEST(PlrExifMetaInfo, ReduceFraction) {
    struct Case {
        int64_t n, d, rn, rd;
        int rc;
    };
    const Case cases[] = {
        {6, 8, 3, 4, 0}, {7, 13, 7, 13, 0}, {250, 1000, 1, 4, 0}, {5, 5, 1, 1, 0}, {3, 0, 0, 1, -1}};
    // 250/1000 is divided by the common divisor 250 and gives 1/4; 7/13 has none above 1 and
    // stays. The outputs start at -9, so the row 3/0 shows that a zero denominator still writes
    // them, as 0/1.
    for (const Case& c : cases) {
        int64_t rn = -9, rd = -9;
        EXPECT_EQ(ReduceFraction(c.n, c.d, rn, rd), c.rc);
        EXPECT_EQ(rn, c.rn);
        EXPECT_EQ(rd, c.rd);
    }
}

// Every truncation and every trusted number at its extremes: codes only.
TEST(PlrExifMetaInfo, MutatedJpegsGiveCodesOnly) {
    Ifd ifd0;
    ifd0.Ascii(271, "ORVANTIS")
        .Short(kOrientation, {6})
        .Rational(282, {{72, 1}})
        .Sub(34665,
             Ifd().Rational(33434, {{1, 250}}).SRational(37377, {{8, 1}}).Sub(40965, Ifd().Ascii(1, "R98")));
    for (bool bigEndian : {false, true}) {
        rawgen::Built tiff = rawgen::BuildTiff(ifd0, bigEndian);
        const Bytes jpeg =
            testsupport::WithSegments(testsupport::EncodeJpeg(), {rawgen::ExifSegment(tiff.bytes)});
        std::vector<rawgen::Field> fields = tiff.fields;
        // TIFF fields count from the TIFF header, mutants from the start of the JPEG. Between them
        // stand 12 bytes: 2 of start marker, 2 of APP1 marker, 2 of segment length and 6 of Exif
        // signature. A field at 4 moves to 16.
        rawgen::ShiftFields(fields, 12);
        for (const rawgen::Field& f : rawgen::SegmentFields(jpeg))
            fields.push_back(f);
        for (const testsupport::Mutant& m : testsupport::Mutants(jpeg, fields, 7)) {
            SCOPED_TRACE(m.what);
            CExifMetaInfo info;
            // Results are ignored, as a damaged picture has no right answer to compare; what
            // counts is that each call returns. Tags are read only after a parse that gave 0, but
            // the clean-up below runs after a failed one too.
            info.LoadMemory(m.bytes.data(), m.bytes.size(), 0);
            uint32_t width = 0, height = 0, value = 0, n = 0, d = 0;
            info.GetJpegSize(width, height);
            if (info.Parse() == 0) {
                info.Get0thTagUInt32(kOrientation, value);
                info.Get0thTagRational(282, n, d);
                char text[16];
                info.Get0thTagString(271, sizeof text, text);
                std::string s;
                info.GetShutterSpeedText(s);
                info.GetInteropIndex(s);
            }
            info.ClearParse();
            info.Release();
        }
    }
}

} // namespace

} // namespace exifmetainfo_test
