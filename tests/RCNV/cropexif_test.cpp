// The Exif of a cropped JPEG: the source's metadata rebuilt for the crop, checked with exiv2,
// libjpeg-turbo and the library's own Exif reader.
#include "ImageTestSupport.h"
#include "JpegFixture.h"
#include "JpegSegments.h"
#include "elib_test_util.h"

#include <ctime>

namespace cropexif_test {

using namespace imagetest;

namespace {

// Eighteen characters and a NUL make 19 bytes against 13 for the source's default name, so a run
// with the defaults has to find room for a longer value.
constexpr const char* kSoftware = "Peloria Studio 2.5";

Bytes Jfif() {
    return rawgen::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
}

// The low byte of each unit goes first, and two zero bytes end the text; the 32-bit numbers around
// these names are written high byte first.
void AppendUtf16(Bytes& out, std::u16string_view text) {
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
}

void AppendBe32(Bytes& out, uint32_t value) {
    // The shifts run 24, 16, 8, 0, so 320 becomes 00 00 01 40.
    for (int i = 3; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The maker's preview stream: a contents list naming "/ORVANTIS/Preview", a segment with its size
// 320 x 240, and the stream holding the preview JPEG.
std::vector<Bytes> PreviewStream(const Bytes& preview, std::u16string_view name = u"/ORVANTIS/Preview") {
    // Four bytes stand in front of the preview, so its JPEG does not start at the first byte of
    // the stream. The size announced in the contents list counts them too.
    Bytes stream = {0, 0, 0, 0};
    stream.insert(stream.end(), preview.begin(), preview.end());
    // The last two bytes give the number of entries that follow: the root "/", the Info stream and
    // the stream called name. Another entry needs a higher count here.
    Bytes list = {'F', 'P', 'X', 'R', 0, 0, 1, 0, 3};
    AppendBe32(list, 0xFFFFFFFF);
    list.push_back(0);
    AppendUtf16(list, u"/");
    // The root entry is a storage, marked by the size 0xFFFFFFFF, and 16 bytes of class ID follow
    // its name. The two stream entries have a real size and no such bytes.
    list.insert(list.end(), 16, 0x5A);
    AppendBe32(list, 8);
    list.push_back(0);
    AppendUtf16(list, u"/ORVANTIS/Info");
    AppendBe32(list, uint32_t(stream.size()));
    list.push_back(0);
    AppendUtf16(list, name);
    Bytes size = {'F', 'P', 'X', 'R', 0, 0, 2};
    // The padding places the width at payload bytes 24 to 27 and, after the next resize, the
    // height at 34 to 37. The positions count from the F of "FPXR", not from the segment's marker.
    size.resize(24, 0); // "FPXR" + 24
    AppendBe32(size, 320);
    size.resize(34, 0);
    AppendBe32(size, 240);
    // A header of 13 bytes comes before the stream, so with the stream's own four bytes the
    // preview JPEG begins at payload byte 17.
    Bytes data = {'F', 'P', 'X', 'R', 0, 0, 2, 0, 0, 0, 0, 0, 0};
    data.insert(data.end(), stream.begin(), stream.end());
    return {rawgen::Segment(0xE2, list), rawgen::Segment(0xE2, size), rawgen::Segment(0xE2, data)};
}

// The defaults describe a source with everything in it, and a test names just the field it wants
// different.
struct SourceRecipe {
    bool bigEndian = false;
    bool exif = true;
    bool preview = true;
    std::string software = "OV-1 Ver.1.0";
    // The date has 19 characters, which with the NUL gives the usual 20 bytes; false writes the
    // same text with a length of 24 in IFD0 alone.
    bool dateTime20 = true;
    bool maker1023 = true;
    // The TIFF type of the two pixel dimensions: 3 is SHORT, 4 is LONG, and any other value makes
    // Source write a RATIONAL.
    uint16_t pixelType = 3;
    bool thumbnailSoftware = true;
    Bytes opaqueMakerNote{}; // a maker note of another form in place of the maker's
};

Bytes OldThumbnail() {
    return testsupport::EncodeJpeg({.width = 80, .height = 60, .quality = 50});
}

Bytes OldPreview() {
    return testsupport::EncodeJpeg({.width = 320, .height = 240, .quality = 40});
}

// A camera's JPEG: JFIF, Exif (with a maker note and a thumbnail), the preview stream, the picture.
Bytes Source(const SourceRecipe& recipe) {
    // The order matters to the tests that work out positions: the Exif segment starts right behind
    // SOI and the JFIF segment.
    std::vector<Bytes> segments = {Jfif()};
    if (recipe.exif) {
        rawgen::Ifd maker;
        // The text and the three LONG values are too big for the four bytes of an entry, so the
        // note has values reached by offset, which must still be readable after the note has
        // moved.
        maker.Short(0x1001, {3}).Ascii(0x1010, "maker text for the crop").Long(0x1030, {7, 8, 9});
        if (recipe.maker1023)
            maker.Short(0x1023, {1, 2});
        rawgen::Ifd exif;
        exif.Ascii(0x9003, "2024:05:01 10:20:30");
        if (recipe.opaqueMakerNote.empty())
            exif.MakerNote(maker);
        else
            exif.MakerNoteBytes(recipe.opaqueMakerNote);
        if (recipe.pixelType == 3)
            exif.Short(0xA002, {640}).Short(0xA003, {480});
        else if (recipe.pixelType == 4)
            exif.Long(0xA002, {640}).Long(0xA003, {480});
        else
            exif.Rational(0xA002, {{640, 1}}).Rational(0xA003, {{480, 1}});
        rawgen::Ifd ifd1;
        // Orientation 6 here and in IFD0 means a rotated picture, so reading 1 from the output
        // proves that both were reset.
        ifd1.Short(0x0103, {6}).Short(0x0112, {6}).JpegThumbnail(OldThumbnail());
        if (recipe.thumbnailSoftware)
            ifd1.Ascii(0x0131, recipe.software).Ascii(0x0132, "2024:05:01 10:20:30");
        rawgen::Ifd ifd0;
        ifd0.Ascii(0x010F, "ORVANTIS")
            .Ascii(0x0110, "OV-1")
            .Short(0x0112, {6})
            .Ascii(0x0131, recipe.software);
        if (recipe.dateTime20)
            ifd0.Ascii(0x0132, "2024:05:01 10:20:30");
        else
            ifd0.AsciiN(0x0132, "2024:05:01 10:20:30", 24);
        ifd0.Sub(0x8769, exif).Next(ifd1);
        segments.push_back(rawgen::ExifSegment(rawgen::BuildTiff(ifd0, recipe.bigEndian).bytes));
    }
    if (recipe.preview) {
        const auto stream = PreviewStream(OldPreview());
        segments.insert(segments.end(), stream.begin(), stream.end());
    }
    // The source picture is 96 x 64 and the crop 48 x 32, so the decoded size tells whose image
    // data the output holds.
    return rawgen::SpliceAfterSoi(testsupport::EncodeJpeg({.width = 96, .height = 64}), segments, true);
}

Bytes Cropped() {
    return testsupport::EncodeJpeg({.width = 48, .height = 32, .quality = 95});
}
Bytes Thumbnail() {
    return testsupport::EncodeJpeg({.width = 64, .height = 48, .quality = 95});
}
// Same size as the old preview but quality 95 instead of 40, so the bytes differ and a search can
// tell the new one from the old.
Bytes Preview() {
    return testsupport::EncodeJpeg({.width = 320, .height = 240, .quality = 95});
}
// Needs a JPEG that opens with the 18-byte JFIF segment libjpeg writes: SOI takes 2 bytes, the
// segment 18, and the copy resumes at byte 20 behind a fresh SOI. This is the form in which
// thumbnail and preview are expected inside the output.
Bytes WithoutJfif(const Bytes& jpeg) {
    Bytes out = {0xFF, 0xD8};
    out.insert(out.end(), jpeg.begin() + 20, jpeg.end());
    return out;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Each run writes to the same crop.jpg in the test's folder, so a file left by one run is still
// there for the next.
class Crop : public ImageService {
protected:
    // The default 4000 x 3000 is far from the crop's real 48 x 32, which shows that the Exif
    // dimensions come from these arguments and not from the encoded picture.
    RCNVResultCode Run(const Bytes& source, Bytes& output, int32_t width = 4000, int32_t height = 3000,
                       const std::string& software = kSoftware, const Bytes& thumbnail = Thumbnail()) {
        const RCNVResultCode result = images->JfifToExif(File("crop.jpg").c_str(), source, Cropped(),
                                                         thumbnail, Preview(), width, height, software);
        // The file is read whatever the result was, so a failing run shows either an empty output
        // or the file that stood there before.
        output = fs::exists(File("crop.jpg")) ? ReadBytes(File("crop.jpg")) : Bytes{};
        return result;
    }
    Bytes Output(const Bytes& source, const std::string& software = kSoftware,
                 const Bytes& thumbnail = Thumbnail()) {
        Bytes output;
        // A fatal assertion cannot be used in a function that returns a value, so after a failure
        // the test goes on with whatever Run read.
        EXPECT_EQ(Run(source, output, 4000, 3000, software, thumbnail), RCNV_OK);
        return output;
    }
};

// Tests compare just the year of a new time stamp, which spares them from knowing the second at
// which it was written. tm_year counts from 1900.
std::string Year() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_year + 1900);
}

Bytes Exiv2Thumbnail(const Exiv2::ExifData& exif) {
    Exiv2::ExifThumbC thumb(exif);
    const Exiv2::DataBuf data = thumb.copy();
    // The bytes are copied out because the buffer is released when the function returns.
    return Bytes(data.pData_, data.pData_ + data.size_);
}

} // namespace

TEST_F(Crop, TheCropCarriesTheSourcesMetadataUpdated) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        const Bytes output = Output(Source({.bigEndian = bigEndian}));
        int width = 0, height = 0;
        ASSERT_TRUE(testsupport::DecodesCleanly(output, &width, &height));
        EXPECT_EQ(width, 48);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(output[2], 0xFF);
        EXPECT_EQ(output[3], 0xE1) << "the JFIF segment is gone; Exif comes first";

        // Messages pile up from earlier reads, so the list is emptied first; the check below then
        // speaks for this read alone.
        elibtest::Exiv2Messages().clear();
        const auto exif = elibtest::Exiv2Read(output);
        EXPECT_TRUE(elibtest::Exiv2Messages().empty()) << elibtest::Exiv2Messages().front();
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelXDimension"), 4000);
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelYDimension"), 3000);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Software"), kSoftware);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Thumbnail.Software"), kSoftware);
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Image.Orientation"), 1);
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Thumbnail.Orientation"), 1);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.DateTime").substr(0, 4), Year());
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
        EXPECT_EQ(Exiv2Thumbnail(exif), WithoutJfif(Thumbnail()));

        // The maker note lost its entry 0x1023 and kept the others.
        elibtest::Work work;
        // Only the low byte of the result is compared with ELIB_OK; the higher bits are ignored.
        ASSERT_EQ(elibtest::ReadStill(work, output) & 0xFF, ELIB_OK);
        EXPECT_EQ(work.Stil().maker.mk1023[0], 0xFFFF);
        EXPECT_EQ(work.Stil().maker.mk1001, 3);
        // Reading the source as well shows that the reader does find 0x1023 when it is there, so
        // the 0xFFFF above comes from the removal and not from a reader that misses the entry.
        elibtest::Work sourceWork;
        ASSERT_EQ(elibtest::ReadStill(sourceWork, Source({.bigEndian = bigEndian})) & 0xFF, ELIB_OK);
        EXPECT_EQ(sourceWork.Stil().maker.mk1023[0], 1);

        // The preview stream now holds the new preview where the old one began.
        EXPECT_TRUE(Contains(output, WithoutJfif(Preview())));
    }
}

TEST_F(Crop, ASourceWithoutExifGivesTheCropAsEncoded) {
    Bytes output;
    // This source still has its preview stream, yet the output equals the crop byte for byte, JFIF
    // segment included. An empty source gives the same.
    ASSERT_EQ(Run(Source({.exif = false}), output), RCNV_OK);
    EXPECT_EQ(output, Cropped());
    ASSERT_EQ(Run({}, output), RCNV_OK);
    EXPECT_EQ(output, Cropped());
}

TEST_F(Crop, PixelDimensionsAsLongAndOfAnotherType) {
    const auto exif = elibtest::Exiv2Read(Output(Source({.pixelType = 4})));
    EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelXDimension"), 4000);
    EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelYDimension"), 3000);
    // Without this the second run, which writes nothing, would read back the first run's file and
    // the check for an empty output would fail.
    fs::remove(File("crop.jpg"));
    Bytes output;
    EXPECT_EQ(Run(Source({.pixelType = 5}), output), RCNV_ERR_FILE_READ);
    EXPECT_TRUE(output.empty()) << "nothing is written";
    EXPECT_TRUE(Logged("JfifToExif-->,Jpeg TAG PIXEL X Type error, result=00091002h, "));
}

TEST_F(Crop, ALargerThumbnailGrowsTheExifSegment) {
    const Bytes large = testsupport::EncodeJpeg({.width = 160, .height = 120, .quality = 95});
    const Bytes output = Output(Source({}), kSoftware, large);
    // The length is stored high byte first and counts its own two bytes but not the marker. With
    // SOI and the marker in front, a length of 0x1234 (4660) puts the next marker at byte 4664.
    const size_t length = size_t(output[4]) << 8 | output[5];
    ASSERT_EQ(output[2 + 2 + length], 0xFF) << "the segment's length field names its end";
    const auto exif = elibtest::Exiv2Read(output);
    EXPECT_EQ(Exiv2Thumbnail(exif), WithoutJfif(large));
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
}

TEST_F(Crop, SoftwareNamesOfEveryLength) {
    // With the NUL the names take 3, 11, 19 and 301 bytes: one fits inside the entry, one fits in
    // the old 13 bytes, and two are longer than the old value.
    for (const std::string& name :
         {std::string("PL"), std::string("OV-1 Ver.1"), std::string(kSoftware), std::string(300, 'S')}) {
        SCOPED_TRACE(name);
        const Bytes output = Output(Source({}), name);
        elibtest::Exiv2Messages().clear();
        const auto exif = elibtest::Exiv2Read(output);
        EXPECT_TRUE(elibtest::Exiv2Messages().empty()) << elibtest::Exiv2Messages().front();
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Software"), name);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Thumbnail.Software"), name);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30")
            << "offsets behind the name still hold";
        EXPECT_EQ(Exiv2Thumbnail(exif), WithoutJfif(Thumbnail()));
        elibtest::Work work;
        ASSERT_EQ(elibtest::ReadStill(work, output) & 0xFF, ELIB_OK);
        EXPECT_EQ(work.Stil().maker.mk1001, 3) << "maker values still read";
    }
    // A short old name that lives in its entry.
    const Bytes output = Output(Source({.software = "OV1"}), kSoftware);
    EXPECT_EQ(elibtest::Exiv2String(elibtest::Exiv2Read(output), "Exif.Image.Software"), kSoftware);
}

TEST_F(Crop, ADateTimeOfAnotherLengthKeepsItsValue) {
    const auto exif = elibtest::Exiv2Read(Output(Source({.dateTime20 = false})));
    // The cut at 19 characters drops the padding of the 24-byte value. The thumbnail's date has
    // the usual 20 bytes and is still updated.
    EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.DateTime").substr(0, 19), "2024:05:01 10:20:30");
    EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Thumbnail.DateTime").substr(0, 4), Year());
}

TEST_F(Crop, AMakerNoteWithoutTheEntryStaysAsItWas) {
    const Bytes source = Source({.maker1023 = false});
    const auto before = elibtest::Exiv2Read(source);
    const auto after = elibtest::Exiv2Read(Output(source));
    EXPECT_EQ(after.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"))->toString(),
              before.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"))->toString());
}

TEST_F(Crop, WithoutThePreviewStreamOnlyALineIsLogged) {
    const Bytes output = Output(Source({.preview = false}));
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
    EXPECT_TRUE(Logged("JfifToExif-->,Jpeg App2 undefined "));
    EXPECT_FALSE(Contains(output, WithoutJfif(Preview())));
}

TEST_F(Crop, APreviewStreamOfAnotherNameIsLeftAlone) {
    const auto stream = PreviewStream(OldPreview(), u"/OTHER/Preview");
    Bytes source = Source({.preview = false});
    // Behind the JFIF and the Exif segment.
    const size_t exif = 2 + Jfif().size();
    // The Exif marker is at byte 20 and its length at 22 and 23, so the segment ends at 20 + 2 +
    // length.
    const size_t behind = exif + 2 + (size_t(source[exif + 2]) << 8 | source[exif + 3]);
    // The contents list alone goes in, since the name it carries is what this test is about.
    source.insert(source.begin() + long(behind), stream[0].begin(), stream[0].end());
    const Bytes output = Output(source);
    EXPECT_TRUE(Logged("JfifToExif-->,Jpeg App2 ORVANTIS  Not applicable"));
    EXPECT_TRUE(Contains(output, stream[0]));
}

TEST_F(Crop, TheOutputMayReplaceTheSourceFile) {
    const Bytes source = Source({});
    WriteBytes(File("crop.jpg"), source);
    {
        // The limit of half the source's size makes the write fail. The block ends it before the
        // second run, which has to succeed over the same file.
        FileSizeLimit limit(source.size() / 2);
        Bytes output;
        EXPECT_EQ(Run(source, output), RCNV_ERR_WRITE);
    }
    EXPECT_EQ(ReadBytes(File("crop.jpg")), source) << "a failed write leaves the source as it was";
    // A failed write must not leave a temporary file beside the source either.
    EXPECT_EQ(FolderEntries(folder.path), std::vector<std::string>{"crop.jpg"});
    const Bytes output = Output(source);
    EXPECT_NE(output, source);
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
}

TEST_F(Crop, AnOutputThatCannotBeWritten) {
    // A folder standing at the output path makes the write fail, and it must survive the attempt.
    fs::create_directory(File("crop.jpg"));
    Bytes output;
    EXPECT_EQ(Run(Source({}), output), RCNV_ERR_WRITE);
    EXPECT_TRUE(fs::is_directory(File("crop.jpg")));
    fs::remove(File("crop.jpg"));

    fs::create_directory(File("ro"));
    // The unprivileged call must be able to pass through the parent folder, so that the missing
    // write permission on "ro" is what stops it.
    fs::permissions(folder.path, fs::perms::all);
    fs::permissions(File("ro"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const Bytes source = Source({});
    const std::string path = (File("ro") / "crop.jpg").string();
    // Permission bits do not hold back root, so the call runs without privileges for the refusal
    // to happen on every account.
    EXPECT_TRUE(RunUnprivileged([&] {
        return images->JfifToExif(path.c_str(), source, Cropped(), Thumbnail(), Preview(), 48, 32,
                                  kSoftware) == RCNV_ERR_WRITE;
    }));
    EXPECT_TRUE(FolderEntries(File("ro")).empty());
}

TEST_F(Crop, TheFreeSpaceBehindASmallerThumbnailTakesALongerName) {
    const Bytes source = Source({});
    const size_t exif = 2 + Jfif().size();
    const size_t sourceLength = size_t(source[exif + 2]) << 8 | source[exif + 3];
    const Bytes tiny = testsupport::EncodeJpeg({.width = 8, .height = 8, .quality = 10});
    // Two new names of 19 bytes, one in IFD0 and one for the thumbnail, come to 38, so a gap of
    // more than 40 bytes has room for both.
    ASSERT_LT(tiny.size() + 40, OldThumbnail().size());
    const Bytes output = Output(source, kSoftware, tiny);
    EXPECT_EQ(size_t(output[4]) << 8 | output[5], sourceLength) << "the Exif segment keeps its length";
    const auto exifData = elibtest::Exiv2Read(output);
    EXPECT_EQ(elibtest::Exiv2String(exifData, "Exif.Image.Software"), kSoftware);
    EXPECT_EQ(Exiv2Thumbnail(exifData), WithoutJfif(tiny));
    EXPECT_TRUE(testsupport::DecodesCleanly(output));
}

namespace {

// The offset of the maker note from the TIFF header of a JPEG's Exif segment, and its bytes.
std::pair<uint64_t, Bytes> MakerNoteOf(const Bytes& jpeg) {
    const auto exif = std::search(jpeg.begin(), jpeg.end(), std::begin("Exif"), std::end("Exif"));
    // "Exif" and two zero bytes take six bytes, and the TIFF header follows; offsets inside the
    // Exif data count from there.
    const uint64_t base = uint64_t(exif - jpeg.begin()) + 6;
    ImageClass::TiffLayout layout;
    EXPECT_TRUE(ImageClass::ReadTiffLayout(jpeg, base, layout));
    const ImageClass::TiffEntry* note = layout.exif.Find(0x927C);
    if (note == nullptr) {
        ADD_FAILURE() << "no maker note";
        return {};
    }
    // The entry's value is a position in the whole JPEG. Taking base away makes source and output
    // comparable, because losing the JFIF segment shifts the Exif data within the file.
    return {note->value - base, elibtest::Slice(jpeg, note->value, note->bytes)};
}

} // namespace

TEST_F(Crop, AMakerNoteOfAnotherFormNeverMoves) {
    // Its offsets may count from the TIFF header: a longer name goes where nothing has to move.
    Bytes note = {'O', 'T', 'H', 'E', 'R', 0, 0, 0, 1, 0, 0x01, 0x10, 4, 0, 2, 0, 0, 0, 0x40, 0, 0, 0};
    note.resize(64, 0x33);
    const Bytes source = Source({.opaqueMakerNote = note});
    for (const std::string& name : {std::string(kSoftware), std::string(300, 'S')}) {
        SCOPED_TRACE(name.size());
        const Bytes output = Output(source, name);
        // Offset and bytes are compared together, so a note that is intact but has moved also
        // fails.
        EXPECT_EQ(MakerNoteOf(output), MakerNoteOf(source));
        elibtest::Exiv2Messages().clear();
        const auto exif = elibtest::Exiv2Read(output);
        EXPECT_TRUE(elibtest::Exiv2Messages().empty()) << elibtest::Exiv2Messages().front();
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Image.Software"), name);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Thumbnail.Software"), name);
        EXPECT_EQ(elibtest::Exiv2String(exif, "Exif.Photo.DateTimeOriginal"), "2024:05:01 10:20:30");
        EXPECT_EQ(elibtest::Exiv2Long(exif, "Exif.Photo.PixelXDimension"), 4000);
        EXPECT_EQ(Exiv2Thumbnail(exif), WithoutJfif(Thumbnail()));
        EXPECT_TRUE(testsupport::DecodesCleanly(output));
    }
}

} // namespace cropexif_test
