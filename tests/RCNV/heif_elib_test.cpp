// The Exif library's HEIF reader and rotator through the HEIF facade, over files written by libheif.
#include "exif_heif.h"

#include "../support/HeifLibheif.h"
#include "TiffBuilder.h"
#include "elib_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace heif_elib_test {

using namespace heiftest;

namespace {

// Starts with the six bytes "Exif\0\0" and appends a TIFF whose IFD0 points to the Exif IFD
// through tag 0x8769. The reader must follow that pointer to reach the original date, tag 0x9003.
Bytes ExifBlock(uint16_t orientation) {
    rawgen::Ifd exif;
    exif.Ascii(0x9003, "2024:01:02 03:04:05").Long(0xA002, {128}).Long(0xA003, {64});
    rawgen::Ifd ifd0;
    ifd0.Ascii(0x010F, "ORVANTIS").Ascii(0x0110, "OV-1").Short(0x0112, {orientation});
    ifd0.Ascii(0x0131, "OV-1 Ver.1.0").Ascii(0x0132, "2024:01:02 03:04:05").Sub(0x8769, exif);
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes tiff = rawgen::BuildTiff(ifd0, true).bytes;
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

// The Exif orientation is 1 while the picture itself is stored with a 90 degree turn, so a reader
// that mixes up the two sources gives a wrong value in one of the checks.
LibheifFile Recipe() {
    LibheifFile recipe;
    recipe.bitDepth = 10;
    recipe.orientation = heif_orientation_rotate_90_cw;
    recipe.thumbnail = true;
    recipe.exif = ExifBlock(1);
    recipe.xmp = "<?xpacket begin=\"\"?><x:xmpmeta/>";
    return recipe;
}

} // namespace

TEST(HeifThroughTheExifLibrary, TheReaderFindsTheExifItemAndTheImageProperties) {
    const Bytes file = WriteWithLibheif(Recipe());
    EXPECT_EQ(elibRdGetFileType(file.data(), file.size()), ELIB_FILE_HEIF);
    elibtest::Work work;
    ASSERT_EQ(elibRdGetInfoHeif(file.data(), work.Area(), file.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
    const _ELIB_RD_STIL_INFO& info = work.Stil();
    EXPECT_STREQ(info.exif.make, "ORVANTIS");
    EXPECT_STREQ(info.exif.dateTimeOriginal, "2024:01:02 03:04:05");
    EXPECT_EQ(info.orientation, 1);
    LibheifReader oracle(file);
    // libheif's ispe getters give the size before any rotation, which is what the facade must
    // report too. With the plain width and height, the 90 degree turn would swap the two.
    EXPECT_EQ(info.heif.width, static_cast<uint64_t>(heif_image_handle_get_ispe_width(oracle.Primary())));
    EXPECT_EQ(info.heif.height, static_cast<uint64_t>(heif_image_handle_get_ispe_height(oracle.Primary())));
    EXPECT_EQ(info.heif.bits[0], 10);
    EXPECT_EQ(info.heif.channels, 3);
    // irot counts quarter turns anticlockwise, so 90 degrees clockwise is 270 anticlockwise, which
    // is 3.
    EXPECT_EQ(info.heif.rotation, 3);

    uint64_t offset = 0;
    uint64_t size = 0;
    ASSERT_EQ(elibRdGetHeifXmpOffsetSize(file.data(), file.size(), &offset, &size), 0);
    EXPECT_EQ(
        Bytes(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset + size)),
        oracle.Metadata("mime"));
}

TEST(HeifThroughTheExifLibrary, TheRotatorWritesTheOrientationAndEveryIrot) {
    const Bytes original = WriteWithLibheif(Recipe());
    // The rotator works in place on a buffer of fixed size, so the untouched copy can be compared
    // with it byte for byte.
    Bytes file = original;
    ELIB_REWRITE_DATA data{};
    data.orientation = 6;
    std::strcpy(data.software, "Develop 1.0");
    std::strcpy(data.dateTime, "2024:02:03 04:05:06");
    // Zeroed so that entries the call leaves unused keep length 0, which the range check below
    // skips.
    ELIB_REWRITE_INFO changed[8] = {};
    ASSERT_EQ(elibRotateHeif(file.data(), changed, file.size(), &data, 1), ELIB_OK);

    // The Exif orientation reads back as written.
    elibtest::Work work;
    ASSERT_EQ(elibRdGetInfoHeif(file.data(), work.Area(), file.size(), ELIB_WORK_AREA_SIZE, 0), ELIB_OK);
    EXPECT_EQ(work.Stil().orientation, 6);
    EXPECT_STREQ(work.Stil().exif.software, "Develop 1.0");
    EXPECT_EQ(work.Stil().heif.rotation, 1);

    // Only the reported Exif bytes and the irot bytes changed.
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] == original[i]) {
            continue;
        }
        bool reported = false;
        for (const ELIB_REWRITE_INFO& range : changed) {
            reported =
                reported || (range.length != 0 && i >= range.position && i < range.position + range.length);
        }
        // The irot payload is one byte right after the four type characters, so a changed byte at
        // i must have "irot" at i - 4. The test for i >= 4 comes first because the unsigned index
        // would wrap otherwise.
        const bool irot = i >= 4 && std::memcmp(&file[i - 4], "irot", 4) == 0;
        EXPECT_TRUE(reported || irot) << "byte " << i;
    }

    // libheif shows the picture and its thumbnail turned by the new angle.
    LibheifReader oracle(file);
    // Held in a named pointer because the loop below only borrows the raw handle.
    const LibheifPtr<heif_image_handle> thumbnail = oracle.Thumbnail();
    for (heif_image_handle* handle : {oracle.Primary(), thumbnail.get()}) {
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(Decode(handle, true), Rotated(Decode(handle, false), 1));
    }
}

} // namespace heif_elib_test
