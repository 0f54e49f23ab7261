// The Exif orientation of developed images: combining the camera's orientation with the added
// rotation, and the rewrite in place in JPEG, TIFF (with its embedded JPEG) and HEIF buffers.
#include "HeifLibheif.h"
#include "ImageTestSupport.h"
#include "JpegFixture.h"
#include "elib_test_util.h"

namespace rotation_test {

using namespace imagetest;

namespace {

class Rotation : public ImageService {
protected:
    // The call takes the pointer and the length by address and could replace either. It therefore
    // gets local copies, and the two checks fail if one comes back changed, because the vector
    // would not follow such a change. The checks do not stop the test, so the result code still
    // reaches the caller.
    RCNVResultCode Rotate(Bytes& image, long value, long format, long absolute) {
        unsigned char* data = image.data();
        unsigned long size = image.size();
        const RCNVResultCode result = images->ChangeExifImageRotation(&data, &size, value, format, absolute);
        EXPECT_EQ(data, image.data()) << "rewritten in place";
        EXPECT_EQ(size, image.size());
        return result;
    }
};

// Reads the tag through Exiv2, so the expected values do not rest on the library's own parser.
long Exiv2Orientation(const Bytes& image) {
    return elibtest::Exiv2Long(elibtest::Exiv2Read(image), "Exif.Image.Orientation");
}

// A JPEG whose Exif has no orientation at all (no 1st IFD either).
Bytes JpegWithoutOrientation() {
    // Make, Software and DateTime are written but tag 0x0112, Orientation, is not, so the missing
    // tag is what sets this Exif apart from an ordinary one.
    rawgen::Ifd ifd0;
    ifd0.Ascii(0x010F, "ORVANTIS").Ascii(0x0131, "OV-1 Ver.1.0").Ascii(0x0132, "2024:05:01 10:20:30");
    return testsupport::WithSegments(testsupport::EncodeJpeg(),
                                     {rawgen::ExifSegment(rawgen::BuildTiff(ifd0, false).bytes)});
}

} // namespace

TEST(CalcImageRotation, TurnsClockwise) {
    // The added rotation counts from 1: 1 keeps the image, 2 is a quarter turn clockwise, 3 a half
    // turn and 4 three quarters. Upright orientations run through the cycle 1, 6, 3, 8 and back to
    // 1, so 3 with 4 steps over 8 and 1 to 6, and 8 with 2 wraps round to 1. A result of 0 means
    // refused.
    struct Case {
        long orientation, add, result;
    } cases[] = {
        {1, 1, 1}, {1, 2, 6}, {1, 3, 3}, {1, 4, 8}, {6, 2, 3}, {8, 2, 1}, {3, 4, 6}, {3, 3, 1},
        {1, 0, 0}, {1, 5, 0}, {2, 1, 0}, {4, 2, 0}, {5, 1, 0}, {7, 1, 0}, {0, 1, 0}, {0xFFFF, 2, 0},
    };
    // The refused rows are directions outside 1 to 4, the mirrored orientations 2, 4, 5 and 7, and
    // the values 0 and 0xFFFF, which are no Exif orientation.
    for (const Case& c : cases)
        EXPECT_EQ(ImageClass::CalcImageRotation(c.orientation, c.add), c.result)
            << c.orientation << " + " << c.add;
}

TEST_F(Rotation, AJpegTurnsAndKeepsItsSoftwareAndDate) {
    // The orientation is stored in the byte order of the Exif block, so a rewrite that ignored
    // that order would pass for one kind of file and fail for the other.
    for (bool bigEndian : {false, true}) {
        Bytes jpeg = elibtest::PreviewJpeg(1, bigEndian);
        const auto before = elibtest::Exiv2Read(jpeg);
        ASSERT_EQ(Rotate(jpeg, 2, CAMKIT_FORMAT_JPEG, 0), RCNV_OK);
        const auto after = elibtest::Exiv2Read(jpeg);
        EXPECT_EQ(elibtest::Exiv2Long(after, "Exif.Image.Orientation"), 6);
        EXPECT_EQ(elibtest::Exiv2String(after, "Exif.Image.Software"),
                  elibtest::Exiv2String(before, "Exif.Image.Software"));
        EXPECT_EQ(elibtest::Exiv2String(after, "Exif.Image.DateTime"),
                  elibtest::Exiv2String(before, "Exif.Image.DateTime"));
        EXPECT_TRUE(testsupport::DecodesCleanly(jpeg));
        // The second turn starts from what the first one stored: 6 with another quarter turn gives
        // 3, not 6 again.
        ASSERT_EQ(Rotate(jpeg, 2, CAMKIT_FORMAT_JPEG, 0), RCNV_OK);
        EXPECT_EQ(Exiv2Orientation(jpeg), 3);
        // With the last argument set, the value is the orientation itself. A relative 1 would have
        // kept 3, so reading back 1 tells the two modes apart.
        ASSERT_EQ(Rotate(jpeg, 1, CAMKIT_FORMAT_JPEG, 1), RCNV_OK) << "absolute";
        EXPECT_EQ(Exiv2Orientation(jpeg), 1);
    }
}

TEST_F(Rotation, RefusalsLeaveTheBufferAsItWas) {
    // Each row is refused for its own reason. The mirrored image is refused even for value 1,
    // which would leave an upright image as it is.
    struct Case {
        const char* what;
        Bytes image;
        long value, format, absolute;
    } cases[] = {
        {"mirrored orientation", elibtest::PreviewJpeg(2), 1, CAMKIT_FORMAT_JPEG, 0},
        {"rotation 0", elibtest::PreviewJpeg(1), 0, CAMKIT_FORMAT_JPEG, 0},
        {"rotation 5", elibtest::PreviewJpeg(1), 5, CAMKIT_FORMAT_JPEG, 0},
        {"another format", elibtest::PreviewJpeg(1), 2, 8, 0},
        {"a TIFF read as JPEG", elibtest::TiffWithJpeg(false), 2, CAMKIT_FORMAT_JPEG, 0},
        {"no orientation to turn", JpegWithoutOrientation(), 2, CAMKIT_FORMAT_JPEG, 0},
        {"not an image", Bytes(64, 0x20), 2, CAMKIT_FORMAT_HEIF, 0},
    };
    for (Case& c : cases) {
        // Rotate works on the buffer in place, so the comparison needs a copy taken before the
        // call.
        const Bytes original = c.image;
        EXPECT_EQ(Rotate(c.image, c.value, c.format, c.absolute), RCNV_ERR_UNKNOWN) << c.what;
        EXPECT_EQ(c.image, original) << c.what;
    }
    // These lines come from three of the rows above: format 8, value 5 and the image with
    // orientation 2.
    EXPECT_TRUE(Logged("ChangeExifImageRotation-->,RAWSettings FileType is invalid, FileType=8"));
    EXPECT_TRUE(Logged("CalcImageRotation-->,Add direction parameter is invalid, AddDirection=5"));
    EXPECT_TRUE(Logged("CalcImageRotation-->,Exif orientation parameter is invalid, Orientation=2"));
    // A null image with a length other than zero, so the pointer itself has to be checked.
    unsigned long size = 4;
    EXPECT_EQ(images->ChangeExifImageRotation(nullptr, &size, 1, CAMKIT_FORMAT_JPEG, 0), RCNV_ERR_UNKNOWN);
}

TEST_F(Rotation, AnAbsoluteOrientationNeedsNoneWhereThereIsNone) {
    Bytes jpeg = JpegWithoutOrientation();
    const Bytes original = jpeg;
    // The same file is refused for a relative turn, which needs a starting orientation. An
    // absolute value needs none, so here the call succeeds and adds no tag.
    EXPECT_EQ(Rotate(jpeg, 1, CAMKIT_FORMAT_JPEG, 1), RCNV_OK);
    EXPECT_EQ(jpeg, original);
}

TEST_F(Rotation, ATiffTurnsWithItsEmbeddedJpeg) {
    for (bool bigEndian : {false, true}) {
        // Both TIFF format codes must be accepted and lead to the same result.
        for (long format : {CAMKIT_FORMAT_TIFF, ImageClass::kFormatTiff16}) {
            const rawgen::Built built = elibtest::TiffWithJpegBuilt(bigEndian);
            Bytes tiff = built.bytes;
            ASSERT_EQ(Rotate(tiff, 4, format, 0), RCNV_OK);
            // The library's own reader supplies the place of the embedded JPEG, which is then cut
            // out and read by Exiv2. The outer and the inner orientation must both be 8, as 1 with
            // value 4 gives; turning just one would leave the file contradicting itself.
            elibtest::Work work;
            ASSERT_EQ(elibtest::ReadTiff(work, tiff), ELIB_OK);
            EXPECT_EQ(work.Stil().orientation, 8);
            const Bytes inner = elibtest::Slice(tiff, work.Stil().tiffJpeg[0], work.Stil().tiffJpeg[1]);
            EXPECT_EQ(Exiv2Orientation(inner), 8);
            EXPECT_EQ(Exiv2Orientation(tiff), 8);
        }
    }
}

namespace {

// A TIFF (0th and 1st IFD with Orientation) embedding the JPEG through tag C4FA.
Bytes TiffEmbedding(const Bytes& inner) {
    rawgen::Ifd ifd1;
    // The strip lengths fit three bytes a pixel: 8 x 8 x 3 = 192 here, and 4 x 4 x 3 = 48 in the
    // 0th IFD.
    ifd1.Short(0x0100, {8}).Short(0x0101, {8}).Short(0x0112, {1}).Long(0x0111, {8}).Long(0x0117, {192});
    rawgen::Ifd ifd0;
    ifd0.Short(0x0100, {4})
        .Short(0x0101, {4})
        .Short(0x0112, {1})
        .Long(0x0111, {8})
        .Long(0x0117, {48})
        .Ascii(0x0131, "Camera 1.0")
        .Ascii(0x0132, "2024:05:01 10:20:30")
        .Long(0xC4FA, {0, uint32_t(inner.size()), 0, 0})
        .Next(ifd1);
    // The place of the JPEG is known only once the TIFF is laid out. C4FA is therefore built with
    // 0 as its first value, the JPEG is appended, and that value is then set to the old end of the
    // file. Four 32-bit values take 16 bytes, too many for the entry's own 4-byte field, so they
    // are patched where they are stored out of line.
    rawgen::Built built = rawgen::BuildTiff(ifd0, false);
    const uint32_t at = uint32_t(built.bytes.size());
    built.bytes.insert(built.bytes.end(), inner.begin(), inner.end());
    elibtest::SetOutOfLine(built.bytes, elibtest::FieldNamed(built.fields, "0th IFD 0xC4FA offset"), 0, at);
    return built.bytes;
}

} // namespace

TEST_F(Rotation, ATiffWhoseEmbeddedJpegCannotTurnIsLeftWhole) {
    // The embedded JPEG reads, but its Exif segment is not the first one, so it cannot be rewritten;
    // the TIFF's own IFD could be.
    const Bytes app0 = rawgen::Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    // The JFIF segment goes in straight after the start marker, which pushes the Exif segment to
    // second place.
    const Bytes inner = rawgen::SpliceAfterSoi(elibtest::PreviewJpeg(1), {app0}, false);
    Bytes tiff = TiffEmbedding(inner);
    elibtest::Work work;
    // The file must read without error first; otherwise the refusal below could come from a
    // malformed TIFF instead of the JPEG that cannot be rewritten.
    ASSERT_EQ(elibtest::ReadTiff(work, tiff, 1), ELIB_OK);
    const Bytes original = tiff;
    EXPECT_EQ(Rotate(tiff, 2, CAMKIT_FORMAT_TIFF, 0), RCNV_ERR_UNKNOWN);
    // Had the TIFF's own orientation been written before the JPEG was found unfit, this comparison
    // would fail.
    EXPECT_EQ(tiff, original) << "neither part turned";
    EXPECT_TRUE(Logged("ChangeExifImageRotation-->,elibRotateTiff error, result=000000FFh"));

    // The same TIFF with a rewritable JPEG turns whole.
    Bytes good = TiffEmbedding(elibtest::PreviewJpeg(1));
    EXPECT_EQ(Rotate(good, 2, CAMKIT_FORMAT_TIFF, 0), RCNV_OK);
    EXPECT_EQ(Exiv2Orientation(good), 6);

    // An embedded JPEG that claims to reach beyond the buffer.
    Bytes cut = elibtest::TiffWithJpeg(false);
    cut.resize(cut.size() - 100);
    const Bytes cutOriginal = cut;
    EXPECT_EQ(Rotate(cut, 2, CAMKIT_FORMAT_TIFF, 0), RCNV_ERR_UNKNOWN);
    EXPECT_EQ(cut, cutOriginal);
}

TEST_F(Rotation, AHeifTurnsItsRotationProperty) {
    rawgen::Ifd ifd0;
    ifd0.Ascii(0x010F, "ORVANTIS").Short(0x0112, {1}).Ascii(0x0131, "OV-1 Ver.1.0");
    ifd0.Ascii(0x0132, "2024:01:02 03:04:05");
    heiftest::LibheifFile recipe;
    // The rotation property starts at 90 degrees clockwise while the Exif block says 1. The result
    // expected below is 8, which is 1 with value 4; counting from the property, 6 with value 4
    // would give 1.
    recipe.orientation = heif_orientation_rotate_90_cw;
    // The payload is the Exif signature with its two zero bytes, followed directly by the TIFF
    // structure.
    recipe.exif = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = rawgen::BuildTiff(ifd0, false).bytes;
    recipe.exif.insert(recipe.exif.end(), tiff.begin(), tiff.end());
    Bytes heif = heiftest::WriteWithLibheif(recipe);
    ASSERT_EQ(Rotate(heif, 4, CAMKIT_FORMAT_HEIF, 0), RCNV_OK);
    elibtest::Work work;
    ASSERT_EQ(elibRdGetInfoHeif(heif.data(), work.Area(), heif.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
    EXPECT_EQ(work.Stil().orientation, 8);
    EXPECT_EQ(work.Stil().heif.rotation, 1) << "270 degrees clockwise is one quarter turn anticlockwise";
    heiftest::LibheifReader oracle(heif);
    // The image decoded with its transformations must equal the untransformed one turned once, so
    // libheif confirms the property by the pixels as well.
    EXPECT_EQ(heiftest::Decode(oracle.Primary(), true),
              heiftest::Rotated(heiftest::Decode(oracle.Primary(), false), 1));
}

} // namespace rotation_test
