/*
 * Checks the Exif tag tables and the reader that follows the pointers between directories: 0th,
 * Exif, GPS, Interoperability, 1st, and the last one's own Exif and GPS directories. ExifLayout
 * builds a file with all seven, which the tests read whole, or damage in one place and read again.
 * Files written by libtiff and tagged by Exiv2 give an independent check of the values. The rule
 * running through the reader tests is that initializeSubfiles either succeeds or leaves no
 * directory behind, and mutated files are held to it as well.
 */
#include "EXIFRD.h"
#include "EXIFTAGS.h"

#include "RESULT.h"
#include "TestSupport.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>

namespace exifreader_test {

using namespace LibExif;
using namespace testsupport;

namespace {

// A table ends at the first entry whose count is 0. That entry is not part of the length.
unsigned tableLength(const TIFF_Entry* t) {
    unsigned n = 0;
    while (t[n].count != 0) {
        ++n;
    }
    return n;
}

// Storage and reader are both constructed from over.stream, so over must stay the first member.
// The read happens in the constructor, and its code is kept in result for the test to check.
struct Read {
    StreamOver over;
    TIFF_Storage storage;
    Exif_Reader reader;
    short result;
    Read(Bytes bytes, bool tiffOnly) : over(std::move(bytes)), storage(over.stream), reader(over.stream) {
        result = reader.initializeSubfiles(storage, tiffOnly);
    }
    // True when all seven directories are null, the state expected after a failed read and after
    // releaseSubfiles().
    bool none() const {
        const Exif_Reader& r = reader;
        return !r.zerothIFD() && !r.firstIFD() && !r.exifIFD() && !r.gpsIFD() && !r.firstExifIFD() &&
               !r.firstGPSIFD() && !r.interoperabilityIFD();
    }
};

// 0th IFD -> Exif IFD -> Interoperability IFD, GPS IFD, 1st IFD -> its Exif and GPS IFDs.
struct ExifLayout {
    // The integers are indexes into b.ifds, as returned by addIfd(). They are used both as pointer
    // targets and to reach a directory that a test wants to alter.
    TiffBuilder b;
    int zeroth, exif, interop, gps, first, firstExif, firstGPS;
    explicit ExifLayout(bool big) : b(big) {
        zeroth = b.addIfd();
        exif = b.addIfd();
        interop = b.addIfd();
        gps = b.addIfd();
        first = b.addIfd();
        firstExif = b.addIfd();
        firstGPS = b.addIfd();
        // The edge cases address entries by position, so the order of these calls matters: in the
        // 0th IFD, entries[2] is the Exif pointer and entries[3] the GPS pointer. Position 2 is
        // likewise the Interoperability pointer in the Exif IFD and the GPS pointer in the 1st
        // IFD. Append new entries at the end of a directory.
        b.shorts(zeroth, 274, {6});
        b.ascii(zeroth, 271, "Maker");
        b.pointer(zeroth, 34665, exif);
        b.pointer(zeroth, 34853, gps);
        // The 1st IFD is reached through the next-directory link of the 0th, not through a tag.
        b.ifds[zeroth].next = first;
        b.rationals(exif, 33434, {1, 250});
        b.ascii(exif, 36867, "2026:01:02 03:04:05");
        b.pointer(exif, 40965, interop);
        b.ascii(interop, 1, "R98");
        b.add(gps, 0, 1, 4, {2, 2, 0, 0});
        b.shorts(first, 259, {6});
        b.pointer(first, 34665, firstExif);
        b.pointer(first, 34853, firstGPS);
        b.shorts(firstExif, 37383, {5});
        b.add(firstGPS, 5, 1, 1, {1});
    }
};

} // namespace

// Length, first tag and last tag together reveal an entry lost or added in a table, and the bound
// on the field type reveals a type outside the range that ends at Double.
TEST(EntryTables, HoldTheDocumentedEntries) {
    struct Case {
        const char* name;
        const TIFF_Entry* table;
        unsigned length;
        unsigned short first, last;
    } cases[] = {
        {"Exif_CompEntries", Exif_CompEntries, 19, 270, 34853},
        {"Exif_UncompRGBEntries", Exif_UncompRGBEntries, 27, 256, 34853},
        {"Exif_UncompYCCEntries", Exif_UncompYCCEntries, 30, 256, 34853},
        {"Exif_CompThumbnailEntries", Exif_CompThumbnailEntries, 22, 259, 34853},
        {"Exif_ExifIFDEntries", Exif_ExifIFDEntries, 60, 33434, 42016},
        {"Exif_CompMandatoryEntries", Exif_CompMandatoryEntries, 3, 282, 296},
        {"Exif_RGBMandatoryEntries", Exif_RGBMandatoryEntries, 3, 282, 296},
        {"Exif_ExifIFDMandatoryEntries", Exif_ExifIFDMandatoryEntries, 3, 36864, 40961},
        {"GPS_Entries", GPS_Entries, 31, 0, 30},
        {"Exif_InterOperabilityIFDEntries", Exif_InterOperabilityIFDEntries, 5, 1, 4098},
    };
    for (const Case& c : cases) {
        // A fatal check, because the lines below index the table with c.length.
        ASSERT_EQ(tableLength(c.table), c.length) << c.name;
        EXPECT_EQ(c.table[0].tag, c.first) << c.name;
        EXPECT_EQ(c.table[c.length - 1].tag, c.last) << c.name;
        for (unsigned i = 0; i < c.length; ++i) {
            EXPECT_LE(c.table[i].fieldType(), TIFFType::Double) << c.name << " " << c.table[i].tag;
        }
    }
    // The table for YCC has no mandatory entries. It stays out of the cases because length - 1
    // would wrap around for a length of 0.
    EXPECT_EQ(tableLength(Exif_YCCMandatoryEntries), 0u);
    for (unsigned short tag = 0; tag <= 30; ++tag) {
        // GPS tags run from 0 to 30 without a gap, so the position in the table equals the tag
        // number.
        EXPECT_EQ(GPS_Entries[tag].tag, tag);
    }
    EXPECT_EQ(0, std::memcmp(Exif_Version, "0230", 4));
    EXPECT_EQ(0, std::memcmp(FlashPixVersion, "0100", 4));
}

TEST(EntryTables, TransferCurveAndDefaultsReadThroughTheTables) {
    EXPECT_EQ(Exif_TransferCurve[0], 0);
    EXPECT_EQ(Exif_TransferCurve[2], 2);
    EXPECT_EQ(Exif_TransferCurve[255], 65535);

    // The subfile below receives no tags, so the values that get() returns further down can come
    // from nothing but the defaults in the tables.
    WriteStream w(64);
    TIFF_Storage s(w.stream);
    s.createAs(0);
    TIFF_Subfile empty(s);
    unsigned short curve[256] = {};
    ASSERT_EQ(Exif_CompEntries->get(301, curve, empty), kOK);
    EXPECT_EQ(curve[255], 65535);
    unsigned rows = 0;
    ASSERT_EQ(Exif_UncompRGBEntries->get(278, &rows, empty), kOK);
    // 4294967295 is 2^32 - 1, the TIFF default for rows per strip, which means that the whole
    // image is one strip.
    EXPECT_EQ(rows, 4294967295u);
    unsigned short sampling[2] = {};
    ASSERT_EQ(Exif_UncompYCCEntries->get(530, sampling, empty), kOK);
    EXPECT_EQ(sampling[0], 2);
    EXPECT_EQ(sampling[1], 2);
    TIFF_Rational blackWhite[6] = {};
    ASSERT_EQ(Exif_UncompRGBEntries->get(532, blackWhite, empty), kOK);
    // The six values are black and white pairs for three components, so index 2 is the black of
    // the second one. For RGB that is 0; for YCC it belongs to Cb, whose zero point is 128.
    EXPECT_EQ(blackWhite[2].numerator, 0u);
    ASSERT_EQ(Exif_UncompYCCEntries->get(532, blackWhite, empty), kOK);
    EXPECT_EQ(blackWhite[2].numerator, 128u);
    unsigned char components[4] = {};
    ASSERT_EQ(Exif_ExifIFDEntries->get(37121, components, empty), kOK);
    EXPECT_EQ(components[0], 1);
    EXPECT_EQ(components[3], 0);
    char datum[64] = {};
    ASSERT_EQ(GPS_Entries->get(18, datum, empty), kOK);
    EXPECT_STREQ(datum, "TOKYO");
    // Two different failures: 34665 is listed in the table but has no default to fall back on,
    // while 256 is not in this table at all. Neither call needs a destination.
    EXPECT_EQ(Exif_CompEntries->get(34665, nullptr, empty), kTagAbsent);
    EXPECT_EQ(Exif_CompEntries->get(256, nullptr, empty), kInvalidRequest);
    EXPECT_EQ(Exif_YCCThumbnailRequiredTags[5], 530);
    EXPECT_EQ(Exif_ThumbnailRequiredTags[5], 0);
}

// The same layout is read in both byte orders, with one value checked in each of four directories
// of different depth, down to the Exif and GPS IFDs of the 1st IFD.
TEST(Exif_Reader, ReadsTheWholeDirectorySetInBothOrders) {
    for (bool big : {false, true}) {
        ExifLayout layout(big);
        Read r(layout.b.build(), false);
        ASSERT_EQ(r.result, kOK) << big;
        const Exif_Reader& x = r.reader;
        ASSERT_TRUE(x.zerothIFD() && x.exifIFD() && x.interoperabilityIFD() && x.gpsIFD() && x.firstIFD() &&
                    x.firstExifIFD() && x.firstGPSIFD());
        // Nineteen characters and the NUL fill the 20 bytes exactly.
        char date[20] = {};
        ASSERT_EQ(x.exifIFD()->valueAt(36867, date), kOK);
        EXPECT_STREQ(date, "2026:01:02 03:04:05");
        char index[4] = {};
        ASSERT_EQ(x.interoperabilityIFD()->valueAt(1, index), kOK);
        EXPECT_STREQ(index, "R98");
        unsigned short metering = 0;
        ASSERT_EQ(x.firstExifIFD()->valueAt(37383, &metering), kOK);
        EXPECT_EQ(metering, 5);
        unsigned char altitudeRef = 0;
        ASSERT_EQ(x.firstGPSIFD()->valueAt(5, &altitudeRef), kOK);
        EXPECT_EQ(altitudeRef, 1);
        r.reader.releaseSubfiles();
        EXPECT_TRUE(r.none());
    }
}

TEST(Exif_Reader, DirectorySetEdgeCases) {
    // The damage function alters the layout before it is built. The last three flags say which
    // directories must exist afterwards; they are all false whenever the expected code is not kOK.
    struct Case {
        const char* what;
        void (*damage)(ExifLayout&);
        bool tiffOnly;
        short expected;
        bool exif, gps, first;
    } cases[] = {
        {"intact", [](ExifLayout&) {}, false, kOK, true, true, true},
        {"no Exif pointer",
         [](ExifLayout& l) {
             std::erase_if(l.b.ifds[l.zeroth].entries, [](auto& e) { return e.tag == 34665; });
         },
         false, kNotExif, false, false, false},
        {"no Exif pointer, plain TIFF",
         [](ExifLayout& l) {
             // The same damage as in the case above, but a plain TIFF read does not require the
             // Exif pointer, so it succeeds and still delivers the GPS and 1st IFDs.
             std::erase_if(l.b.ifds[l.zeroth].entries, [](auto& e) { return e.tag == 34665; });
         },
         true, kOK, false, true, true},
        {"plain TIFF skips the Exif IFD", [](ExifLayout&) {}, true, kOK, false, true, true},
        {"Exif pointer beyond the stream", [](ExifLayout& l) { l.b.ifds[l.zeroth].entries[2].ifdRef = 99; },
         false, kNotExif, false, false, false},
        {"Exif pointer of type SHORT",
         [](ExifLayout& l) {
             auto& e = l.b.ifds[l.zeroth].entries[2];
             // Setting ifdRef to -1 replaces the reference to a directory with the literal value
             // below. In little-endian order the SHORTs 8 and 0 have the same four bytes as the
             // LONG 8, so what is wrong with this entry is its type, not an unreadable offset.
             e.ifdRef = -1;
             e.type = 3;
             e.value = l.b.u16({8, 0});
         },
         false, kNotExif, false, false, false},
        {"GPS pointer of type SHORT is ignored",
         [](ExifLayout& l) {
             // A GPS pointer of the wrong type is treated as if it were absent and the read
             // succeeds. A pointer of the right type to garbage, in the next case, fails the whole
             // read.
             auto& e = l.b.ifds[l.zeroth].entries[3];
             e.ifdRef = -1;
             e.type = 3;
             e.value = l.b.u16({8, 0});
         },
         false, kOK, true, false, true},
        {"GPS pointer to garbage", [](ExifLayout& l) { l.b.ifds[l.zeroth].entries[3].ifdRef = 99; }, false,
         kNotExif, false, false, false},
        {"1st IFD offset to garbage", [](ExifLayout& l) { l.b.ifds[l.zeroth].rawNext = 3; }, false, kNotTIFF,
         false, false, false},
        {"1st IFD running past the end", [](ExifLayout& l) { l.b.ifds[l.zeroth].rawNext = 0x7FFFFFF0; },
         false, kNotTIFF, false, false, false},
        {"1st IFD loops back to the 0th", [](ExifLayout& l) { l.b.ifds[l.zeroth].next = l.zeroth; }, false,
         kNotTIFF, false, false, false},
        {"Exif IFD pointing at the 0th IFD",
         [](ExifLayout& l) { l.b.ifds[l.zeroth].entries[2].ifdRef = l.zeroth; }, false, kNotExif, false,
         false, false},
        {"Interoperability pointer at the Exif IFD",
         [](ExifLayout& l) { l.b.ifds[l.exif].entries[2].ifdRef = l.exif; }, false, kNotExif, false, false,
         false},
        {"1st IFD's GPS pointer at the 0th GPS IFD",
         [](ExifLayout& l) { l.b.ifds[l.first].entries[2].ifdRef = l.gps; }, false, kNotExif, false, false,
         false},
    };
    for (const Case& c : cases) {
        // A new layout for each case, since damage() changes it in place.
        ExifLayout layout(false);
        c.damage(layout);
        Read r(layout.b.build(), c.tiffOnly);
        EXPECT_EQ(r.result, c.expected) << c.what;
        EXPECT_EQ(r.reader.exifIFD() != nullptr, c.exif) << c.what;
        EXPECT_EQ(r.reader.gpsIFD() != nullptr, c.gps) << c.what;
        EXPECT_EQ(r.reader.firstIFD() != nullptr, c.first) << c.what;
        if (c.expected != kOK) {
            EXPECT_TRUE(r.none()) << c.what;
        }
    }
}

TEST(Exif_Reader, StorageFailuresPassThrough) {
    Read notTiff(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, false);
    EXPECT_EQ(notTiff.result, kNotTIFF);
    EXPECT_TRUE(notTiff.none());
    // a second read on an opened storage is a state error
    ExifLayout layout(true);
    Read r(layout.b.build(), false);
    ASSERT_EQ(r.result, kOK);
    // The refused second read does not keep the directories of the first: none() is true
    // afterwards, although the first read had succeeded.
    EXPECT_EQ(r.reader.initializeSubfiles(r.storage, false), kWrongState);
    EXPECT_TRUE(r.none());
}

// --- exiv2 as the oracle -------------------------------------------------------------------------

namespace {

// Writes a 4 by 2 RGB file and returns its path. The mode letters "b" and "l" choose the byte
// order in libtiff, so one helper supplies both variants.
std::string writeRGBTiff(const TempDir& dir, const std::string& name, bool bigEndian) {
    std::string path = dir.file(name);
    TIFF* t = TIFFOpen(path.c_str(), bigEndian ? "wb" : "wl");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // 4 pixels of 3 samples make the 12 bytes of a row.
    unsigned char row[12] = {};
    for (unsigned y = 0; y < 2; ++y) {
        TIFFWriteScanline(t, row, y, 0);
    }
    TIFFClose(t);
    return path;
}

// Adds tags to an existing file in place. Reading the metadata first keeps the tags that libtiff
// wrote, and nothing reaches the file before writeMetadata().
void addExifWithExiv2(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Exiv2 Maker";
    exif["Exif.Image.Model"] = "Model Seven";
    exif["Exif.Image.Orientation"] = uint16_t(8);
    exif["Exif.Photo.DateTimeOriginal"] = "2025:12:31 23:59:58";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
    exif["Exif.Photo.Flash"] = uint16_t(16);
    exif["Exif.Iop.InteroperabilityIndex"] = "R98";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    image->setExifData(exif);
    image->writeMetadata();
}

} // namespace

TEST(Exif_Reader, ReadsExifThatExiv2WroteIntoTiffFiles) {
    TempDir dir;
    for (bool big : {false, true}) {
        std::string path = writeRGBTiff(dir, big ? "big.tif" : "little.tif", big);
        addExifWithExiv2(path);
        Read r(readFile(path), false);
        ASSERT_EQ(r.result, kOK) << big;
        // The byte order chosen by libtiff is expected to survive the rewrite by Exiv2, so both
        // orders are really tested.
        EXPECT_EQ(r.storage.fileByteOrder(), big ? kTIFFBigEndian : kTIFFLittleEndian);
        const Exif_Reader& x = r.reader;
        ASSERT_TRUE(x.zerothIFD() && x.exifIFD() && x.interoperabilityIFD() && x.gpsIFD());
        std::string make(x.zerothIFD()->sizeAt(271), '\0');
        ASSERT_EQ(x.zerothIFD()->valueAt(271, make.data()), kOK);
        EXPECT_STREQ(make.c_str(), "Exiv2 Maker");
        unsigned short orientation = 0;
        ASSERT_EQ(x.zerothIFD()->valueAt(274, &orientation), kOK);
        EXPECT_EQ(orientation, 8);
        TIFF_Rational t{};
        ASSERT_EQ(x.exifIFD()->valueAt(33434, &t), kOK);
        EXPECT_EQ(t.numerator, 1u);
        EXPECT_EQ(t.denominator, 125u);
        TIFF_Rational bias{};
        ASSERT_EQ(x.exifIFD()->valueAt(37380, &bias), kOK);
        // The fields of TIFF_Rational are unsigned, so the stored -2 is held as 4294967294, and
        // the cast turns it back into -2.
        EXPECT_EQ(int(bias.numerator), -2);
        EXPECT_EQ(bias.denominator, 3u);
        char date[20] = {};
        ASSERT_EQ(x.exifIFD()->valueAt(36867, date), kOK);
        EXPECT_STREQ(date, "2025:12:31 23:59:58");
        unsigned char version[4] = {};
        ASSERT_EQ(x.gpsIFD()->valueAt(0, version), kOK);
        EXPECT_EQ(version[1], 3);
        char index[4] = {};
        ASSERT_EQ(x.interoperabilityIFD()->valueAt(1, index), kOK);
        EXPECT_STREQ(index, "R98");
    }
}

// --- hostile input -------------------------------------------------------------------------------

namespace {

// Reads the bytes in both modes. A failed read must leave no directory; after a successful one,
// each entry of each directory present is fetched, whatever its type.
void exerciseSet(const Bytes& bytes) {
    for (bool tiffOnly : {false, true}) {
        Read r(bytes, tiffOnly);
        if (r.result != kOK) {
            EXPECT_TRUE(r.none());
            continue;
        }
        for (TIFF_Subfile* ifd :
             {r.reader.zerothIFD(), r.reader.exifIFD(), r.reader.gpsIFD(), r.reader.firstIFD(),
              r.reader.interoperabilityIFD(), r.reader.firstExifIFD(), r.reader.firstGPSIFD()}) {
            if (!ifd) {
                continue;
            }
            // indexAt() gives null past the last entry, which ends the loop without a separate
            // count.
            for (unsigned i = 0; const TIFF_DirectoryEntry* e = ifd->indexAt(i); ++i) {
                // The extra byte keeps the vector from being empty when sizeAt() is 0, so data()
                // still points at real storage.
                std::vector<unsigned char> value(ifd->sizeAt(e->tag) + 1);
                ifd->valueAt(e->tag, value.data());
            }
        }
    }
}

} // namespace

// Mutates two unlike originals: the little-endian layout with all seven directories, and a
// big-endian file as libtiff and Exiv2 arrange it.
TEST(Exif_Reader, MutatedFilesGiveCodesNotCrashes) {
    TempDir dir;
    std::string path = writeRGBTiff(dir, "fuzz.tif", true);
    addExifWithExiv2(path);
    ExifLayout layout(false);
    for (const Bytes& original : {layout.b.build(), readFile(path)}) {
        forEachMutation(original, exerciseSet);
    }
}

} // namespace exifreader_test
