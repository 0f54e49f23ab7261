// HEIF files written by libheif, read through our facade and checked against what libheif reads:
// image size and bit depth, rotation, the Exif, XMP and JPEG items, and rotations we write.
#include "exif_heif.h"

#include "../support/HeifLibheif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace heif_libheif_test {

using namespace heiftest;

namespace {

Bytes ExifBlock() {
    // The length is given because the text contains zero bytes and would otherwise end after
    // "Exif". The 32 bytes are the 6-byte prefix, an 8-byte big-endian TIFF header, and an IFD of
    // 18 bytes with one entry: orientation, tag 0x0112, with value 1.
    const std::string block("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x01\0\0\0\0\0\0", 32);
    return Bytes(block.begin(), block.end());
}

const std::string kXmp =
    "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><xmp:Rating>3</xmp:Rating>"
    "</x:xmpmeta><?xpacket end=\"w\"?>";

// Puts all three metadata items into every file, so the image tests also run with unrelated items
// present. Only orientation, bit depth and the grid wrapper vary.
LibheifFile Recipe(heif_orientation orientation, int bitDepth = 8, bool grid = true) {
    LibheifFile recipe;
    recipe.orientation = orientation;
    recipe.bitDepth = bitDepth;
    recipe.gridWrapper = grid;
    recipe.exif = ExifBlock();
    recipe.xmp = kXmp;
    recipe.jpegItem = {0xFF, 0xD8, 0xFF, 0xDB, 0, 3, 0, 0xFF, 0xD9};
    return recipe;
}

// Our view of the primary image's rotation must explain libheif's decoded picture.
void ExpectRotationAsLibheifDecodes(const Bytes& file, heif_image_handle* handle, int ourAngle) {
    const DecodedLayout stored = Decode(handle, false);
    const DecodedLayout shown = Decode(handle, true);
    // The stored picture needs a recognised bright corner, otherwise two equal layouts would say
    // nothing about the rotation.
    ASSERT_NE(stored.brightCorner, -1);
    EXPECT_EQ(shown, Rotated(stored, ourAngle))
        << "angle " << ourAngle << ", file of " << file.size() << " bytes";
}

} // namespace

struct ImageCase {
    heif_orientation orientation;
    int bitDepth;
    bool grid;
};

// Has no state of its own and exists to give the test its ImageCase parameter.
class HeifLibheifImage : public testing::TestWithParam<ImageCase> {};

TEST_P(HeifLibheifImage, SizeDepthAndRotationMatchLibheif) {
    const ImageCase c = GetParam();
    const Bytes file = WriteWithLibheif(Recipe(c.orientation, c.bitDepth, c.grid));
    ASSERT_EQ(IsHeifFormat(file.data(), file.size()), 1);
    LibheifReader oracle(file);

    _ELIB_RD_HEIF_INFO info;
    std::memset(&info, 0, sizeof info);
    // No irot angle can be 0x55, since the valid ones are 0 to 3. The value therefore survives
    // only if the facade found no irot, which a starting value of 0 could not show.
    info.rotation = 0x55;
    ASSERT_EQ(GetHeifImageInfo(file.data(), file.size(), &info), 0);
    // The ispe size is the one before rotation. For the 90 and 270 degree cases the displayed size
    // has width and height swapped.
    EXPECT_EQ(info.width, static_cast<uint64_t>(heif_image_handle_get_ispe_width(oracle.Primary())));
    EXPECT_EQ(info.height, static_cast<uint64_t>(heif_image_handle_get_ispe_height(oracle.Primary())));
    EXPECT_EQ(info.bits[0], heif_image_handle_get_luma_bits_per_pixel(oracle.Primary()));
    // Checked against the requested depth as well, so that a file written with the wrong depth
    // does not pass merely because both readers agree on it.
    EXPECT_EQ(info.bits[0], c.bitDepth);
    EXPECT_EQ(info.channels, 3);
    // Without an irot property the caller's value stays.
    const int angle = info.rotation == 0x55 ? 0 : info.rotation;
    // Holds in both directions: libheif writes no irot for the normal orientation, and each other
    // orientation used here must produce one.
    EXPECT_EQ(info.rotation == 0x55, c.orientation == heif_orientation_normal);
    ExpectRotationAsLibheifDecodes(file, oracle.Primary(), angle);
}

// The clockwise orientations turn into anticlockwise quarter turns: 90 gives 3, 180 gives 2 and
// 270 gives 1. Together with the normal cases this covers all four angles, with and without the
// grid wrapper and at both depths.
INSTANTIATE_TEST_SUITE_P(Orientations, HeifLibheifImage,
                         testing::Values(ImageCase{heif_orientation_normal, 8, true},
                                         ImageCase{heif_orientation_rotate_180, 8, true},
                                         ImageCase{heif_orientation_rotate_90_cw, 8, true},
                                         ImageCase{heif_orientation_rotate_270_cw, 8, true},
                                         ImageCase{heif_orientation_rotate_90_cw, 8, false},
                                         ImageCase{heif_orientation_normal, 10, false},
                                         ImageCase{heif_orientation_rotate_270_cw, 10, true}));

TEST(HeifLibheifItems, ExifXmpAndJpegItemsAreLibheifsMetadata) {
    const LibheifFile recipe = Recipe(heif_orientation_rotate_90_cw);
    const Bytes file = WriteWithLibheif(recipe);
    LibheifReader oracle(file);

    unsigned char* exif = nullptr;
    unsigned short tiffOffset = 0;
    unsigned long exifSize = 0;
    ASSERT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &exif, &tiffOffset, &exifSize), 0);
    const Bytes exifItem = oracle.Metadata("Exif");
    // libheif returns the whole item with its 4-byte header, which the facade leaves out of its
    // size. This has to hold before the next line steps back 4 bytes from the pointer.
    ASSERT_EQ(exifItem.size(), exifSize + 4);
    EXPECT_EQ(Bytes(exif - 4, exif + exifSize), exifItem);
    EXPECT_EQ(Bytes(exif, exif + exifSize), recipe.exif);
    // The explicit length of 4 keeps the zero byte in "MM\0*", the big-endian TIFF signature.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exif + tiffOffset), 4), std::string("MM\0*", 4));

    unsigned long xmpOffset = 0;
    unsigned long xmpSize = 0;
    ASSERT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), &xmpOffset, &xmpSize), 0);
    // The XMP lookup does not promise that the data lies inside the buffer, so the range is
    // checked before iterators are built from it.
    ASSERT_LE(xmpOffset + xmpSize, file.size());
    EXPECT_EQ(Bytes(file.begin() + xmpOffset, file.begin() + xmpOffset + xmpSize), oracle.Metadata("mime"));
    EXPECT_EQ(std::string(file.begin() + xmpOffset, file.begin() + xmpOffset + xmpSize), kXmp);

    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    ASSERT_EQ(GetHeifIntensionsJepegOffsetSize(file.data(), file.size(), &jpeg, &jpegSize), 0);
    EXPECT_EQ(Bytes(jpeg, jpeg + jpegSize), oracle.Metadata("jpeg"));
}

TEST(HeifLibheifItems, AHeadOfTheFileStillLocatesXmpButNotExifBeyondIt) {
    const Bytes file = WriteWithLibheif(Recipe(heif_orientation_normal));
    unsigned char* exif = nullptr;
    unsigned long exifSize = 0;
    ASSERT_EQ(GetHeifExifOffsetSize(file.data(), file.size(), &exif, nullptr, &exifSize), 0);
    unsigned long xmpOffset = 0;
    unsigned long xmpSize = 0;
    ASSERT_EQ(GetHeifXmpOffsetSize(file.data(), file.size(), &xmpOffset, &xmpSize), 0);

    // The head ends inside the Exif item: its location is known but its bytes are not there.
    const size_t exifOffset = static_cast<size_t>(exif - file.data());
    // Cuts off just the last byte of the Exif item. Everything else about it is readable, so the
    // failure shows that the end of the item is checked and not only its start.
    const Bytes head(file.begin(), file.begin() + static_cast<long>(exifOffset + exifSize - 1));
    unsigned char* headExif = nullptr;
    EXPECT_EQ(GetHeifExifOffsetSize(head.data(), head.size(), &headExif, nullptr, &exifSize), -1);
    EXPECT_EQ(headExif, nullptr);
    unsigned long headXmpOffset = 0;
    EXPECT_EQ(GetHeifXmpOffsetSize(head.data(), head.size(), &headXmpOffset, &xmpSize), 0);
    // The offset comes from the item's location entry, so it is the same for the head as for the
    // whole file. A caller can use it to read the XMP from the file later.
    EXPECT_EQ(headXmpOffset, xmpOffset);
}

TEST(HeifLibheifAngle, LibheifReadsTheRotationWeWrite) {
    // The starting orientation must not be the normal one, or the file would have no irot to
    // overwrite.
    LibheifFile recipe = Recipe(heif_orientation_rotate_90_cw);
    recipe.thumbnail = true;
    const Bytes original = WriteWithLibheif(recipe);
    for (unsigned angle = 0; angle < 4; ++angle) {
        // Each angle starts from a new copy, so the differences found below belong to this one
        // write.
        Bytes file = original;
        ASSERT_EQ(SetHeifAngle(file.data(), file.size(), angle), 0);
        for (size_t i = 0; i < file.size(); ++i) {
            if (file[i] != original[i]) {
                // Stops the test before i - 4 can wrap around and index outside the buffer.
                ASSERT_GE(i, 4u);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[i - 4]), 4), "irot") << i;
            }
        }
        // Opened after the write so that libheif parses the changed bytes.
        LibheifReader oracle(file);
        ExpectRotationAsLibheifDecodes(file, oracle.Primary(), static_cast<int>(angle));
        // The thumbnail's irot is written too.
        LibheifPtr<heif_image_handle> thumbnail = oracle.Thumbnail();
        ASSERT_NE(thumbnail, nullptr);
        ExpectRotationAsLibheifDecodes(file, thumbnail.get(), static_cast<int>(angle));
    }
    Bytes file = original;
    // 4 is the first value beyond the four quarter turns. It is refused, not reduced to 0, and the
    // file stays as it was.
    EXPECT_EQ(SetHeifAngle(file.data(), file.size(), 4), -1);
    EXPECT_EQ(file, original);
}

TEST(HeifLibheifAngle, AFileWithoutIrotIsLeftAlone) {
    const Bytes original = WriteWithLibheif(Recipe(heif_orientation_normal));
    Bytes file = original;
    // The angle is valid but has no box to go into. The setter adds none and still reports
    // success.
    EXPECT_EQ(SetHeifAngle(file.data(), file.size(), 1), 0);
    EXPECT_EQ(file, original);
}

} // namespace heif_libheif_test
