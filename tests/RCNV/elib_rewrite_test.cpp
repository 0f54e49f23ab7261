// The orientation rewrite in place: JPEG, TIFF with its embedded JPEG, ORW and the general tag
// rewriter. Only the reported byte ranges change, a refused rewrite changes nothing, and the
// independent readers see the new Orientation.
#include "elib_test_util.h"

#include <tiffio.h>

#include <cstring>

#include "JpegFixture.h"
#include "TempDir.h"

namespace elib_rewrite_test {

using namespace elibtest;
using rawgen::ByteWriter;
using rawgen::Ifd;

namespace {

// Builds a request that changes only the orientation: Software and DateTime are copied from the
// parse, so they are rewritten with the text already read. Each copy takes the size of the
// destination field, so the source field must be at least that long.
ELIB_REWRITE_DATA Rewrite(int orientation, const _ELIB_RD_STIL_INFO& read) {
    ELIB_REWRITE_DATA d{};
    d.orientation = orientation;
    std::memcpy(d.software, read.exif.software, sizeof d.software);
    std::memcpy(d.dateTime, read.exif.dateTime, sizeof d.dateTime);
    return d;
}

// Collects entries up to the first one whose position and length are both 0. It has no other
// bound, so the list must hold that terminator.
std::vector<ELIB_REWRITE_INFO> Ranges(const ELIB_REWRITE_INFO* list) {
    std::vector<ELIB_REWRITE_INFO> out;
    for (; list->position != 0 || list->length != 0; ++list) {
        out.push_back(*list);
    }
    return out;
}

// Every changed byte lies in a reported range, and every range lies inside [from, to).
void ExpectChangesInside(const Bytes& before, const Bytes& after,
                         const std::vector<ELIB_REWRITE_INFO>& ranges, uint64_t from, uint64_t to) {
    // A fatal assertion leaves only this helper, not the calling test. It must come first because
    // the byte loop indexes both buffers by the size of the first.
    ASSERT_EQ(before.size(), after.size());
    for (const ELIB_REWRITE_INFO& r : ranges) {
        EXPECT_GE(r.position, from);
        // Ranges are half-open, so a range that ends exactly at the limit is still inside.
        EXPECT_LE(r.position + r.length, to);
    }
    for (size_t i = 0; i < before.size(); ++i) {
        // Unchanged bytes inside a range are fine. Orientation 1 to 6 in little-endian turns 01 00
        // into 06 00, so one of the two reported bytes stays the same.
        if (before[i] == after[i]) {
            continue;
        }
        bool reported = false;
        for (const ELIB_REWRITE_INFO& r : ranges) {
            reported = reported || (i >= r.position && i < r.position + r.length);
        }
        EXPECT_TRUE(reported) << "byte " << i << " changed outside the reported ranges";
    }
}

// A missing tag comes back as -1 from Exiv2Long and so never equals a real orientation. The
// message list is not cleared here, so a warning from an earlier exiv2 read in the same process
// fails this check too.
long Exiv2Orientation(const Bytes& image) {
    const Exiv2::ExifData d = Exiv2Read(image);
    EXPECT_TRUE(Exiv2Messages().empty()) << Exiv2Messages().front();
    return Exiv2Long(d, "Exif.Image.Orientation");
}

} // namespace

TEST(ElibRotateStill, RewritesOrientationSoftwareAndDateTimeInPlace) {
    for (bool be : {false, true}) {
        Bytes jpeg = PreviewJpeg(1, be);
        const Bytes before = jpeg;
        Work w;
        // The last argument keeps this parse as the held one. The checks at the end of the loop
        // need it, as they look at the held tag and the work area after the rewrite.
        ASSERT_EQ(ReadStill(w, jpeg, 1), ELIB_OK);
        const ELIB_REWRITE_DATA d = Rewrite(6, w.Stil());
        ELIB_REWRITE_INFO out[8];
        // The nonzero fill proves that the terminator found by Ranges was written by the call and
        // was not there by chance.
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(elibRotateStill(jpeg.data(), out, jpeg.size(), &d), ELIB_OK);
        const std::vector<ELIB_REWRITE_INFO> ranges = Ranges(out);
        EXPECT_EQ(ranges.size(), 4u) << "three values of the 0th IFD and the 1st IFD's Orientation";
        EXPECT_EQ(ranges[0].length, 2u);
        // The terminating NUL belongs to the value: 12 characters give 13 bytes, and the 19
        // characters of a DateTime give 20.
        EXPECT_EQ(ranges[1].length, std::strlen("OV-1 Ver.1.0") + 1);
        EXPECT_EQ(ranges[2].length, 20u);
        // The JPEG segment length is big-endian whatever the byte order of the Exif inside. It
        // sits at offset 4, after SOI and the APP1 marker, and counts its own two bytes, so the
        // segment ends at 4 plus the length, and its payload starts at 6.
        const uint64_t app1End = 4 + ByteWriter::Get16(jpeg.data() + 4, true);
        ExpectChangesInside(before, jpeg, ranges, 6, app1End);
        EXPECT_EQ(ByteWriter::Get16(jpeg.data() + ranges[0].position, be), 6);
        EXPECT_EQ(Exiv2Orientation(jpeg), 6) << "big-endian " << be;
        EXPECT_EQ(Exiv2Long(Exiv2Read(jpeg), "Exif.Thumbnail.Orientation"), 6);
        EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));

        // The held parse follows.
        _ELIB_READ_HOLD_TAG t{};
        ASSERT_EQ(elibReadHoldTag(ELIB_IFD_0TH, 0x0112, &t), ELIB_OK);
        uint16_t held = 0;
        // The held value is compared in the host's byte order, so 6 is expected for the big-endian
        // file as well.
        std::memcpy(&held, t.value, 2);
        EXPECT_EQ(held, 6);
        EXPECT_EQ(w.Stil().orientation, 6);
        EXPECT_EQ(w.Stil().orientation1st, 6);
    }
}

TEST(ElibRotateStill, RefusesWithoutChangingAByte) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    } cases[] = {
        {"JFIF first",
         [] { return testsupport::WithSegments(PreviewJpeg(), {rawgen::Segment(0xE0, Bytes(14, 0))}); }},
        {"APP1 length past the end",
         [] {
             Bytes b = PreviewJpeg();
             // The cut leaves the length field as it was, so the segment now claims more bytes
             // than the buffer has.
             b.resize(200);
             return b;
         }},
        {"APP1 length 1",
         [] {
             Bytes b = PreviewJpeg();
             // The length includes its own two bytes, so 2 is the smallest valid value;
             // subtracting 2 from 1 would wrap around in unsigned arithmetic.
             ByteWriter::Put16(b.data() + 4, 1, true);
             return b;
         }},
        {"no Software entry",
         [] {
             Ifd ifd0;
             // Orientation and DateTime are both usable here, so the absent 0x0131 alone must
             // cause the refusal.
             ifd0.Short(0x0112, {1}).Ascii(0x0132, "2024:05:01 10:20:30");
             return testsupport::WithSegments(testsupport::EncodeJpeg(),
                                              {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
         }},
        {"Orientation of another type",
         [] {
             Ifd ifd0;
             ifd0.Long(0x0112, {1}).Ascii(0x0131, "S").Ascii(0x0132, "2024:05:01 10:20:30");
             return testsupport::WithSegments(testsupport::EncodeJpeg(),
                                              {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
         }},
        {"DateTime offset past the APP1",
         [] {
             Ifd ifd0;
             // The type and the count of 20 are those of a normal DateTime; only the offset is
             // wrong. The entry follows two good ones, so writing them before checking this one
             // would show up as changed bytes.
             ifd0.Short(0x0112, {1}).Ascii(0x0131, "S").RawEntry(0x0132, rawgen::kAscii, 20, 0x00FFFFF0);
             return testsupport::WithSegments(testsupport::EncodeJpeg(),
                                              {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
         }},
        {"not Exif",
         [] { return testsupport::WithSegments(testsupport::EncodeJpeg(), {rawgen::XmpSegment("<x/>")}); }},
    };
    for (const Case& c : cases) {
        Bytes jpeg = c.make();
        const Bytes before = jpeg;
        ELIB_REWRITE_DATA d{};
        d.orientation = 3;
        ELIB_REWRITE_INFO out[8];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(elibRotateStill(jpeg.data(), out, jpeg.size(), &d), ELIB_NG) << c.what;
        EXPECT_EQ(jpeg, before) << c.what;
        // A refused call must still terminate the list at its first entry, so that a caller can
        // walk it whatever the result was.
        EXPECT_TRUE(Ranges(out).empty()) << c.what;
    }
    ELIB_REWRITE_INFO out[2];
    ELIB_REWRITE_DATA d{};
    EXPECT_EQ(elibRotateStill(nullptr, out, 100, &d), ELIB_NG);
    // The temporary JPEG lives until the end of the full expression, so the pointer stays valid
    // during the call.
    EXPECT_EQ(elibRotateStill(PreviewJpeg().data(), nullptr, 100, &d), ELIB_NG);
}

TEST(ElibRotateStill, ALongerDateTimeEntryIsPaddedWithBlanks) {
    Ifd ifd0;
    // The entry has a count of 25 although the text with its NUL needs only 20, which leaves 5
    // bytes to fill.
    ifd0.Short(0x0112, {1}).Ascii(0x0131, "S").AsciiN(0x0132, "2000:01:01 00:00:00", 25);
    Bytes jpeg = testsupport::WithSegments(testsupport::EncodeJpeg(),
                                           {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
    ELIB_REWRITE_DATA d{};
    d.orientation = 8;
    std::strcpy(d.software, "S");
    std::strcpy(d.dateTime, "2024:12:31 23:59:59");
    ELIB_REWRITE_INFO out[8];
    ASSERT_EQ(elibRotateStill(jpeg.data(), out, jpeg.size(), &d), ELIB_OK);
    const ELIB_REWRITE_INFO dt = Ranges(out)[2];
    ASSERT_EQ(dt.length, 25u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(jpeg.data() + dt.position)), "2024:12:31 23:59:59");
    // Bytes 0 to 18 hold the text and byte 19 the NUL, so the padding is bytes 20 to 24. The
    // string comparison above stops at the NUL and cannot see them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(jpeg.data() + dt.position + 20), 5), "     ");
    EXPECT_EQ(Ranges(out).size(), 3u) << "no 1st IFD";
}

// The two structures take two calls: elibRotateTiff changes the IFDs and leaves the embedded JPEG
// alone, then elibRotateStill rewrites that JPEG through a pointer into the same buffer.
TEST(ElibRotateTiff, RewritesTheTiffAndItsEmbeddedJpeg) {
    for (bool be : {false, true}) {
        Bytes tiff = TiffWithJpeg(be);
        const Bytes before = tiff;
        Work w;
        ASSERT_EQ(ReadTiff(w, tiff, 1), ELIB_OK);
        ELIB_REWRITE_DATA d = Rewrite(6, w.Stil());
        // These are the texts the fixture already has in its 0th IFD, so Orientation is the only
        // value that becomes different.
        std::strcpy(d.software, "Camera 1.0");
        std::strcpy(d.dateTime, "2024:05:01 10:20:30");
        ELIB_REWRITE_INFO out[8];
        ASSERT_EQ(elibRotateTiff(tiff.data(), out, tiff.size(), &d), ELIB_OK);
        const std::vector<ELIB_REWRITE_INFO> tiffRanges = Ranges(out);
        ASSERT_EQ(tiffRanges.size(), 4u);
        EXPECT_EQ(tiff[tiffRanges[0].position], be ? 0 : 6);
        EXPECT_EQ(tiff[tiffRanges[0].position + 1], be ? 6 : 0) << "big-endian files get 00 06";
        const uint64_t jpegAt = w.Stil().tiffJpeg[0];
        const uint64_t jpegSize = w.Stil().tiffJpeg[1];
        // The fixture appends the JPEG after the TIFF structure, so everything below its offset is
        // TIFF and a change at or above it is an error.
        ExpectChangesInside(before, tiff, tiffRanges, 0, jpegAt);

        // A new snapshot is needed because the first call has already changed the TIFF part;
        // compared with the original, those bytes would count as unreported.
        const Bytes middle = tiff;
        d = Rewrite(6, w.Stil());
        ASSERT_EQ(elibRotateStill(tiff.data() + jpegAt, out, jpegSize, &d), ELIB_OK);
        std::vector<ELIB_REWRITE_INFO> jpegRanges = Ranges(out);
        for (ELIB_REWRITE_INFO& r : jpegRanges) {
            // elibRotateStill was given the start of the JPEG, so its positions count from there
            // and must be shifted to file offsets before the comparison.
            r.position += jpegAt;
        }
        ExpectChangesInside(middle, tiff, jpegRanges, jpegAt, jpegAt + jpegSize);

        {
            const LibtiffFile t(tiff);
            ASSERT_NE(t.Get(), nullptr);
            uint16_t orientation = 0;
            ASSERT_EQ(TIFFGetField(t.Get(), TIFFTAG_ORIENTATION, &orientation), 1);
            EXPECT_EQ(orientation, 6);
            // TIFFOpen stops at the 0th IFD; this moves on to the next directory, so the second
            // lookup reads the 1st IFD.
            ASSERT_EQ(TIFFReadDirectory(t.Get()), 1);
            ASSERT_EQ(TIFFGetField(t.Get(), TIFFTAG_ORIENTATION, &orientation), 1);
            EXPECT_EQ(orientation, 6) << "the 1st IFD";
            EXPECT_TRUE(LibtiffWarnings().empty()) << LibtiffWarnings().front();
        }
        EXPECT_EQ(Exiv2Orientation(Slice(tiff, jpegAt, jpegSize)), 6);
    }
}

TEST(ElibRotateTiff, RefusesWhenThe1stIfdOrTheHeldParseLacksOrientation) {
    // The second argument leaves Orientation out of the 1st IFD. Unlike a JPEG without a 1st IFD,
    // which is rewritten with three ranges, this file is refused as a whole.
    Bytes tiff = TiffWithJpeg(false, false);
    Work w;
    ASSERT_EQ(ReadTiff(w, tiff, 1), ELIB_OK);
    const Bytes before = tiff;
    ELIB_REWRITE_DATA d{};
    d.orientation = 3;
    ELIB_REWRITE_INFO out[8];
    EXPECT_EQ(elibRotateTiff(tiff.data(), out, tiff.size(), &d), ELIB_NG);
    EXPECT_EQ(tiff, before);

    // The held parse is of a JPEG without a 1st IFD.
    Bytes complete = TiffWithJpeg(false, true);
    Ifd ifd0;
    ifd0.Short(0x0112, {1}).Ascii(0x0131, "S").Ascii(0x0132, "2024:05:01 10:20:30");
    // Keeping this parse replaces the one held for the TIFF. The file passed next has both
    // Orientation entries, so its refusal shows that elibRotateTiff also relies on the held parse.
    Work other;
    ASSERT_EQ(
        ReadStill(other,
                  testsupport::WithSegments(testsupport::EncodeJpeg(),
                                            {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)}),
                  1),
        ELIB_OK);
    const Bytes kept = complete;
    EXPECT_EQ(elibRotateTiff(complete.data(), out, complete.size(), &d), ELIB_NG);
    EXPECT_EQ(complete, kept);
    // A TIFF header takes 8 bytes: byte order, the number 42 and the offset of the first IFD.
    EXPECT_EQ(elibRotateTiff(complete.data(), out, 7, &d), ELIB_NG) << "shorter than a TIFF header";
}

TEST(ElibRotateOrw, ReportsPositionsInsideTheEmbeddedJpegOfTheFile) {
    rawgen::OrwFile f = SmallOrw([](rawgen::OrwRecipe& s) { s.orientation = 1; });
    const Bytes before = f.bytes;
    Work w;
    ASSERT_EQ(ReadOrw(w, f.bytes, 1), ELIB_OK);
    const ELIB_REWRITE_DATA d = Rewrite(8, w.Stil());
    ELIB_REWRITE_INFO out[8];
    ASSERT_EQ(elibRotateOrw(f.bytes.data(), out, f.bytes.size(), &d), ELIB_OK);
    const std::vector<ELIB_REWRITE_INFO> ranges = Ranges(out);
    EXPECT_EQ(ranges.size(), 4u);
    // The positions count from the start of the ORW file, so they need no shift, unlike those of a
    // JPEG passed on its own.
    ExpectChangesInside(before, f.bytes, ranges, f.layout.jpegOffset,
                        f.layout.jpegOffset + f.layout.jpegLength);
    EXPECT_EQ(Exiv2Orientation(Slice(f.bytes, f.layout.jpegOffset, f.layout.jpegLength)), 8);
    // A separate work area makes sure that the orientation comes from the rewritten bytes and not
    // from the earlier parse.
    Work again;
    ASSERT_EQ(ReadOrw(again, f.bytes), ELIB_OK);
    EXPECT_EQ(again.Stil().orientation, 8);
    EXPECT_TRUE(rawgen::ReadSensorData(f.bytes.data(), f.bytes.size()).has_value());

    // Each recipe puts the embedded JPEG out of reach in another way: a length or an offset far
    // beyond the file, or a file cut to 100 bytes. The request is the one that worked above.
    for (auto adjust : std::vector<std::function<void(rawgen::OrwRecipe&)>>{
             [](rawgen::OrwRecipe& s) { s.faults.jpegLength = 0x7FFFFFFF; },
             [](rawgen::OrwRecipe& s) { s.faults.jpegOffset = 0x7FFFFFFF; },
             [](rawgen::OrwRecipe& s) { s.faults.truncateAt = 100; }}) {
        rawgen::OrwFile broken = SmallOrw(adjust);
        const Bytes kept = broken.bytes;
        EXPECT_EQ(elibRotateOrw(broken.bytes.data(), out, broken.bytes.size(), &d), ELIB_NG);
        EXPECT_EQ(broken.bytes, kept);
    }
}

TEST(ElibRotateHeif, AFileWithoutAnExifItemIsLeftAlone) {
    // A single ftyp box whose big-endian size of 16 covers the whole array, so there is no meta
    // box that could list an Exif item.
    unsigned char heif[] = {0, 0, 0, 16, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0};
    ELIB_REWRITE_DATA d{};
    d.orientation = 6;
    ELIB_REWRITE_INFO out[4];
    EXPECT_EQ(elibRotateHeif(heif, out, sizeof heif, &d, 3), ELIB_RD_NO_EXIF);
    // Only the last argument differs from the call above, yet the result is the general error and
    // not the one for missing Exif.
    EXPECT_EQ(elibRotateHeif(heif, out, sizeof heif, &d, 4), ELIB_NG);
    EXPECT_EQ(heif[3], 16);
}

namespace {

// A little- or big-endian Exif structure with a maker note, for the general rewriter.
rawgen::Built RewriteTarget(bool bigEndian) {
    Ifd maker;
    maker.Short(0x1001, {3}).Ascii(0x1447, "OV1_0100");
    Ifd exif;
    exif.Long(0xA002, {100}).Rational(0x829A, {{1, 60}}).MakerNote(maker);
    Ifd ifd0;
    // The 1st IFD exists so that a request of type 6 has an Orientation of its own to change.
    ifd0.Short(0x0112, {1}).Ascii(0x0131, "Old").Sub(0x8769, exif).Next(Ifd().Short(0x0112, {1}));
    return rawgen::BuildTiff(ifd0, bigEndian);
}

} // namespace

TEST(ElibReWriteExifTag, WritesEachRequestInItsIfdAndByteOrder) {
    for (bool be : {false, true}) {
        rawgen::Built built = RewriteTarget(be);
        Bytes buf = built.bytes;
        // Offsets inside a TIFF structure count from its own start. With the prefix, a rewriter
        // that took them as buffer offsets would write 16 bytes too early.
        buf.insert(buf.begin(), 16, 0xAB); // the TIFF structure starts 16 bytes into the buffer
        const Bytes before = buf;
        const uint16_t orientation = 3, sharpness = 0x84;
        const uint32_t width = 0x01020304;
        const uint32_t exposure[2] = {1, 125};
        // The first number selects the IFD: 0 for the 0th, 1 for Exif, 2 for the maker note and 6
        // for the 1st; -1 ends the list. The values are given in host order, and the rewriter
        // converts them.
        const ELIB_REWRITE_TAG list[] = {{0, 0x0112, 0, &orientation}, {1, 0xA002, 0, &width},
                                         {1, 0x829A, 0, exposure},     {2, 0x1001, 0, &sharpness},
                                         {6, 0x0112, 0, &orientation}, {-1, 0, 0, nullptr}};
        ELIB_REWRITE_INFO out[8];
        // The 16 is where the TIFF structure starts and the 8 is the 0th IFD's offset within it,
        // so that IFD lies at byte 24 of the buffer.
        ASSERT_EQ(elibReWriteExifTag(buf.data(), buf.size(), be ? 1 : 0, out, 16, 8, list), ELIB_OK);
        const std::vector<ELIB_REWRITE_INFO> ranges = Ranges(out);
        ASSERT_EQ(ranges.size(), 5u);
        ExpectChangesInside(before, buf, ranges, 16, buf.size());
        EXPECT_EQ(ByteWriter::Get16(buf.data() + ranges[0].position, be), 3);
        EXPECT_EQ(ByteWriter::Get32(buf.data() + ranges[1].position, be), 0x01020304u)
            << "LONG in the file's order";
        // A rational is two 32-bit numbers, so the denominator of 1/125 follows 4 bytes after the
        // start of the range.
        EXPECT_EQ(ByteWriter::Get32(buf.data() + ranges[2].position + 4, be), 125u);
        EXPECT_EQ(ByteWriter::Get16(buf.data() + ranges[3].position, false), 0x84)
            << "the maker note is little-endian";
        const Bytes tiff(buf.begin() + 16, buf.end());
        Work w;
        ASSERT_EQ(ReadTiff(w, tiff, 1), ELIB_OK);
        EXPECT_EQ(w.Stil().orientation, 3);
        EXPECT_EQ(w.Stil().orientation1st, 3);
        EXPECT_EQ(w.Stil().exif.pixelXDimension, 0x01020304);
        EXPECT_EQ(w.Stil().exif.exposureTime.den, 125u);
        EXPECT_EQ(w.Stil().maker.mk1001, 0x84);
    }
}

TEST(ElibReWriteExifTag, RefusesABadRequestBeforeWritingAnything) {
    rawgen::Built built = RewriteTarget(false);
    const uint16_t v = 6;
    // Each list opens with a valid request that would turn Orientation 1 into 6. If the rewriter
    // wrote while still checking, the buffer would already differ when the second request is
    // refused.
    const std::vector<std::vector<ELIB_REWRITE_TAG>> lists = {
        {{0, 0x0112, 0, &v}, {5, 0x0001, 0, &v}, {-1, 0, 0, nullptr}}, // GPS is no rewrite type
        {{0, 0x0112, 0, &v}, {0, 0x013B, 0, &v}, {-1, 0, 0, nullptr}}, // not in the file
        {{0, 0x0112, 0, &v}, {1, 0xA002, 0, nullptr}, {-1, 0, 0, nullptr}},
        {{0, 0x0112, 0, &v}, {3, 0x0100, 0, &v}, {-1, 0, 0, nullptr}},
    };
    for (const auto& list : lists) {
        Bytes buf = built.bytes;
        ELIB_REWRITE_INFO out[8];
        EXPECT_EQ(elibReWriteExifTag(buf.data(), buf.size(), 0, out, 0, 8, list.data()), ELIB_NG);
        EXPECT_EQ(buf, built.bytes);
    }
    Bytes buf = built.bytes;
    ELIB_REWRITE_INFO out[8];
    const ELIB_REWRITE_TAG one[] = {{0, 0x0112, 0, &v}, {-1, 0, 0, nullptr}};
    EXPECT_EQ(elibReWriteExifTag(buf.data(), buf.size(), 0, out, 0, 0x7FFFFFFF, one), ELIB_NG)
        << "0th IFD past the end";
    // The structure is said to start 4 bytes before the end, so its 0th IFD at offset 8 would
    // begin 4 bytes past the end.
    EXPECT_EQ(elibReWriteExifTag(buf.data(), buf.size(), 0, out, buf.size() - 4, 8, one), ELIB_NG);
    EXPECT_EQ(buf, built.bytes);
}

} // namespace elib_rewrite_test
