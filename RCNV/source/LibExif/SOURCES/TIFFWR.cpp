/*
 * Writes uncompressed RGB and YCbCr images as strips into a TIFF directory, and copies strips from
 * one directory to another. Writing takes two stages: a describe call first adds the entries,
 * fixes the strip count and writes the directory; a pixel call then appends the strips at the end
 * of the storage and writes the directory again with their places and sizes. The strip tables
 * shared through the base class live only for the length of one pixel call. The strip count is
 * therefore settled before any pixel is seen, and the pixel calls derive the rows per strip from
 * it.
 */
#include "TIFFWR.h"

#include <cstring>
#include <memory>
#include <vector>

#include "EXIFTAGS.h"
#include "RESULT.h"

using namespace LibExif;

namespace {

// Sizes are computed in 64 bits and compared with this limit before they are narrowed to the
// 32-bit values that a strip table holds.
constexpr unsigned long long kTiffWriteMax32 = 0xFFFFFFFFull;

const unsigned short theBitsParSample[3] = {8, 8, 8};
const unsigned short theCompression = 1;
const unsigned short theSamplesPerPixel = 3;
// 720000 / 10000 is 72, which together with resolution unit 2 means 72 pixels per inch.
const TIFF_Rational theWriteResolution = {720000, 10000};
const unsigned short theResolutionUnit = 2;
// Black and white points as pairs for Y, Cb and Cr: luma spans 0 to 255, while both chroma
// components start from their zero point at 128.
const TIFF_Rational referenceBlackWhite[6] = {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}};
const unsigned short planarSeparate = 2;

// Rounds the quotient up, so 10 rows over 4 strips give 3 rows each; b must not be zero.
unsigned long long ceilDiv(unsigned long long a, unsigned long long b) {
    return (a + b - 1) / b;
}

// Packs unit rows of YCbCr data units: for each group of h x v luma samples, the luma samples row by
// row, then one Cb and one Cr sample.
void packUnitRows(const Image_YCC& ycc, int firstRow, int unitRows, unsigned char* out) {
    // Both factors come from the image, so firstRow must be a multiple of v and the width a
    // multiple of h, or the loops would read across a row's end. The planes have no row padding:
    // luma rows are w bytes apart and chroma rows cw. A 4-pixel-wide image at 2 x 2 gives 12 bytes
    // per unit row: two groups of 4 luma, 1 Cb and 1 Cr.
    const int h = ycc.hFactor, v = ycc.vFactor, w = ycc.width, cw = ycc.chromaWidth;
    for (int k = 0; k < unitRows; ++k) {
        int row = firstRow + k * v;
        const unsigned char* y0 = ycc.lumaPlane + static_cast<long>(row) * w;
        const unsigned char* y1 = y0 + w;
        const unsigned char* cb = ycc.cbPlane + static_cast<long>(row / v) * cw;
        const unsigned char* cr = ycc.crPlane + static_cast<long>(row / v) * cw;
        for (int x = 0, u = 0; x < w; x += h, ++u) {
            for (int i = 0; i < h; ++i)
                *out++ = y0[x + i];
            // With v equal to 1 the second luma row belongs to the next unit row, so y1 is left
            // unread.
            if (v == 2)
                for (int i = 0; i < h; ++i)
                    *out++ = y1[x + i];
            *out++ = cb[u];
            *out++ = cr[u];
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TIFF_Writer

const unsigned short TIFF_Writer::photometricRGB = 2;
const unsigned short TIFF_Writer::photometricYCC = 6;

// The nullptr rows have no fixed value: PhotometricInterpretation is put by the describe calls,
// while the size and RowsPerStrip are put by writeSegments once the strips are written. The zero
// row ends the list.
const TIFF_Entry TIFF_Writer::theRequiredTags[] = {
    {ExifTag::ImageWidth, TIFFType::Long, 1, nullptr},
    {ExifTag::ImageLength, TIFFType::Long, 1, nullptr},
    {ExifTag::BitsPerSample, TIFFType::Short, 3, theBitsParSample},
    {ExifTag::Compression, TIFFType::Short, 1, &theCompression},
    {ExifTag::PhotometricInterpretation, TIFFType::Short, 1, nullptr},
    {ExifTag::RowsPerStrip, TIFFType::Long, 1, nullptr},
    {ExifTag::SamplesPerPixel, TIFFType::Short, 1, &theSamplesPerPixel},
    {ExifTag::XResolution, TIFFType::Rational, 1, &theWriteResolution},
    {ExifTag::YResolution, TIFFType::Rational, 1, &theWriteResolution},
    {ExifTag::ResolutionUnit, TIFFType::Short, 1, &theResolutionUnit},
    {0, 0, 0, nullptr}};

const TIFF_Entry TIFF_Writer::theGPSRequired[] = {{ExifTag::GPSInfoIFDPointer, TIFFType::Long, 1, nullptr},
                                                  {0, 0, 0, nullptr}};

// Resetting the pointers and the count makes a repeated call harmless, which initializeSegments
// relies on when it calls this first.
void TIFF_Writer::releaseSegments() {
    delete[] myStripOffsets;
    delete[] myStripByteCounts;
    myStripOffsets = nullptr;
    myStripByteCounts = nullptr;
    myStripCount = 0;
}

// Allocates zeroed tables sized by the directory's own strip entries, so a describe call or an
// equivalent setup must come first. Every failure returns before the allocation, so callers have
// to release the tables only after a kOK.
short TIFF_Writer::initializeSegments() {
    releaseSegments();
    const TIFF_DirectoryEntry* offsets = mySubfile.search(ExifTag::StripOffsets);
    const TIFF_DirectoryEntry* counts = mySubfile.search(ExifTag::StripByteCounts);
    if (offsets == nullptr || counts == nullptr)
        return kTagAbsent;
    // The tables are handed to atPut as 32-bit arrays, so SHORT entries cannot take them.
    if (offsets->type != TIFFType::Long || counts->type != TIFFType::Long)
        return kWrongType;
    if (offsets->count != counts->count)
        return kWrongCount;
    myStripCount = offsets->count;
    myStripOffsets = new unsigned[myStripCount]();
    myStripByteCounts = new unsigned[myStripCount]();
    return kOK;
}

// Run after the last strip, when the tables are complete. The size and RowsPerStrip stored here
// are those really used by the pixel call, and the first nonzero result ends the chain before the
// directory is written.
short TIFF_Writer::writeSegments(unsigned width, unsigned height, unsigned rowsPerStrip) {
    short rc = kOK;
    if ((rc = theRequiredTags->put(ExifTag::ImageWidth, &width, mySubfile)) ||
        (rc = theRequiredTags->put(ExifTag::ImageLength, &height, mySubfile)) ||
        (rc = theRequiredTags->put(ExifTag::RowsPerStrip, &rowsPerStrip, mySubfile)) ||
        (rc = mySubfile.atPut(ExifTag::StripOffsets, myStripOffsets)) ||
        (rc = mySubfile.atPut(ExifTag::StripByteCounts, myStripByteCounts)))
        return rc;
    return mySubfile.write();
}

// Makes sure both strip entries exist. A count already in the directory wins over the computed
// one, StripOffsets being asked first, so a caller can fix the number of strips beforehand. Two
// existing entries with different counts pass here and are refused later by initializeSegments.
short TIFF_Writer::addStripEntries(unsigned long long computed) {
    unsigned count;
    if (mySubfile.search(ExifTag::StripOffsets) != nullptr) {
        count = mySubfile.countAt(ExifTag::StripOffsets);
    } else {
        // Each LONG takes 4 bytes, so dividing the limit by 4 keeps the table's own size within 32
        // bits. The computed count is tested only when neither entry supplies one.
        if (mySubfile.search(ExifTag::StripByteCounts) != nullptr)
            count = mySubfile.countAt(ExifTag::StripByteCounts);
        else if (computed == 0 || computed > kTiffWriteMax32 / 4)
            return kInvalidRequest;
        else
            count = static_cast<unsigned>(computed);
        if (short rc = mySubfile.add(ExifTag::StripOffsets, TIFFType::Long, count))
            return rc;
    }
    if (mySubfile.search(ExifTag::StripByteCounts) == nullptr)
        return mySubfile.add(ExifTag::StripByteCounts, TIFFType::Long, count);
    return kOK;
}

// The storage must stand at its end and i must be below myStripCount. The position is taken before
// the write, because writing moves it on. An empty strip still gets the current position and a
// zero count, so the tables have no gaps.
short TIFF_Writer::appendStrip(unsigned i, const unsigned char* data, unsigned size) {
    TIFF_Storage& storage = mySubfile.storage();
    myStripOffsets[i] = storage.position();
    myStripByteCounts[i] = size;
    return size == 0 ? kOK : storage.writeByte(size, data);
}

// Prepares the directory for an RGB image without touching pixels. A non-null gpsEntries is what
// asks for a GPS directory, and storage must then be non-null too.
short TIFF_Writer::describeRGB(int width, int height, bool planar, const TIFF_Entry* gpsEntries,
                               TIFF_Storage* storage) {
    if (width < 1 || height < 1)
        return kInvalidRequest;
    // Strips of about 8 KiB, at least one row each.
    unsigned long long rowBytes = planar ? static_cast<unsigned long long>(width) : 3ull * width;
    // This is the smallest number of rows that reaches 8192 bytes. At 640 x 480, chunky rows have
    // 1920 bytes, giving 5 rows and 96 strips; planar rows have 640 bytes, giving 13 rows and 37
    // strips per plane, 111 in all.
    unsigned long long rowsPerStrip = (rowBytes + 8191) / rowBytes;
    unsigned long long strips =
        ceilDiv(static_cast<unsigned long long>(height), rowsPerStrip) * (planar ? 3 : 1);
    short rc = kOK;
    if ((rc = addStripEntries(strips)))
        return rc;
    // The pointer entry is added before the directory is written, because linkGPS only puts a
    // value into it.
    if (gpsEntries != nullptr && (rc = mySubfile.addAll(theGPSRequired)))
        return rc;
    // A PlanarConfiguration entry that is already there is accepted, since its value is put
    // further down anyway.
    if (planar && (rc = mySubfile.add(ExifTag::PlanarConfiguration, TIFFType::Short, 1)) && rc != kTagPresent)
        return rc;
    // Entries are all added before write, and values are put after it. PhotometricInterpretation
    // comes last because the shared list holds no value for it.
    if ((rc = mySubfile.addAll(theRequiredTags)) || (rc = mySubfile.write()) ||
        (rc = mySubfile.putAll(theRequiredTags)) ||
        (rc = mySubfile.atPut(ExifTag::PhotometricInterpretation, &photometricRGB)))
        return rc;
    if (planar && (rc = mySubfile.atPut(ExifTag::PlanarConfiguration, &planarSeparate)))
        return rc;
    if (gpsEntries != nullptr)
        return linkGPS(gpsEntries, *storage);
    return kOK;
}

// The gps flag only turns a missing entry list into an error; whether a GPS directory is made
// depends on gpsEntries in the overload called here.
short TIFF_Writer::describeRGB(const Image_RGB* rgb, bool planar, bool gps, const TIFF_Entry* gpsEntries,
                               TIFF_Storage* storage) {
    if (rgb == nullptr || (gps && gpsEntries == nullptr))
        return kInvalidRequest;
    return describeRGB(rgb->width, rgb->height, planar, gpsEntries, storage);
}

// Makes the main directory the first one of the file, then builds the GPS directory and stores its
// offset in the main one. The main directory must have been written already, since its offset is
// used at once.
short TIFF_Writer::linkGPS(const TIFF_Entry* gpsEntries, TIFF_Storage& storage) {
    short rc = storage.setFirstIFDOffset(mySubfile.directoryOffset());
    if (rc != kOK)
        return rc;
    auto gps = std::make_unique<TIFF_Subfile>(storage);
    // The first write comes before directoryOffset is read, and the one at the end follows once
    // the values have been put.
    if ((rc = gps->addAll(gpsEntries)) || (rc = gps->write()) || (rc = gps->putAll(gpsEntries)))
        return rc;
    unsigned offset = gps->directoryOffset();
    if ((rc = mySubfile.atPut(ExifTag::GPSInfoIFDPointer, &offset)))
        return rc;
    return gps->write();
}

// ---------------------------------------------------------------------------------------------
// TIFF_RGBWriter

short TIFF_RGBWriter::writeRGB(const Image_RGB* rgb) {
    // Only pixel type 0 is taken, because the rows are copied as 3 interleaved bytes per pixel
    // without conversion.
    if (rgb == nullptr || rgb->pixels == nullptr || rgb->pixelType() != 0 || rgb->width < 1 ||
        rgb->height < 1)
        return kInvalidRequest;
    short rc = kOK;
    // Moving to the end comes first, since appendStrip records whatever position the storage has.
    if ((rc = mySubfile.storage().tail()) || (rc = initializeSegments()))
        return rc;
    const unsigned width = static_cast<unsigned>(rgb->width), height = static_cast<unsigned>(rgb->height);
    const unsigned long long rowBytes = 3ull * width;
    // All strips but the last ones are full. With 5 rows and 4 strips, rows is 2 and the strips
    // take 2, 2, 1 and 0 rows; the empty one keeps the count declared in the directory.
    const unsigned long long rows = ceilDiv(height, myStripCount);
    if (rows * rowBytes > kTiffWriteMax32) {
        releaseSegments();
        return kInvalidRequest;
    }
    std::vector<unsigned char> buffer(rows * rowBytes);
    unsigned row = 0;
    for (unsigned i = 0; i < myStripCount && rc == kOK; ++i) {
        unsigned n = static_cast<unsigned>(std::min<unsigned long long>(rows, height - row));
        // The rows are packed tightly: the image's rowBytes may be larger than 3 * width, and any
        // such padding must not reach the file.
        for (unsigned k = 0; k < n; ++k)
            std::memcpy(buffer.data() + k * rowBytes,
                        rgb->pixels + static_cast<long>(row + k) * rgb->rowBytes, rowBytes);
        rc = appendStrip(i, buffer.data(), static_cast<unsigned>(n * rowBytes));
        row += n;
    }
    // After a failed strip the directory is not updated, so it does not take half-filled tables.
    if (rc == kOK)
        rc = writeSegments(width, height, static_cast<unsigned>(rows));
    releaseSegments();
    return rc;
}

// ---------------------------------------------------------------------------------------------
// TIFF_PlanarRGBWriter

const TIFF_Entry TIFF_PlanarRGBWriter::tag[] = {{ExifTag::PlanarConfiguration, TIFFType::Short, 1, nullptr},
                                                {0, 0, 0, nullptr}};

// Writes all red strips, then all green, then all blue. The directory must already declare planar
// storage, since no PlanarConfiguration value is put here.
short TIFF_PlanarRGBWriter::writeRGB(const Image_RGB* rgb) {
    if (rgb == nullptr || rgb->pixels == nullptr || rgb->pixelType() != 0 || rgb->width < 1 ||
        rgb->height < 1)
        return kInvalidRequest;
    short rc = kOK;
    if ((rc = mySubfile.storage().tail()) || (rc = initializeSegments()))
        return rc;
    // Each plane needs the same number of strips, so the total has to divide by 3.
    if (myStripCount % 3 != 0) {
        releaseSegments();
        return kWrongCount;
    }
    const unsigned width = static_cast<unsigned>(rgb->width), height = static_cast<unsigned>(rgb->height);
    const unsigned perPlane = myStripCount / 3;
    const unsigned long long rows = ceilDiv(height, perPlane);
    if (rows * width > kTiffWriteMax32) {
        releaseSegments();
        return kInvalidRequest;
    }
    std::vector<unsigned char> buffer(rows * width);
    for (unsigned plane = 0; plane < 3 && rc == kOK; ++plane) {
        // The row restarts for each plane, because every plane covers the full height.
        unsigned row = 0;
        for (unsigned s = 0; s < perPlane && rc == kOK; ++s) {
            unsigned n = static_cast<unsigned>(std::min<unsigned long long>(rows, height - row));
            unsigned char* out = buffer.data();
            for (unsigned k = 0; k < n; ++k) {
                // Starting at the plane's byte and stepping by 3 picks one component out of the
                // interleaved pixels.
                const unsigned char* in = rgb->pixels + static_cast<long>(row + k) * rgb->rowBytes + plane;
                for (unsigned x = 0; x < width; ++x, in += 3)
                    *out++ = *in;
            }
            // Strip numbers run on from plane to plane: with 111 strips, perPlane is 37 and green
            // starts at strip 37.
            rc = appendStrip(plane * perPlane + s, buffer.data(), n * width);
            row += n;
        }
    }
    if (rc == kOK)
        rc = writeSegments(width, height, static_cast<unsigned>(rows));
    releaseSegments();
    return rc;
}

// ---------------------------------------------------------------------------------------------
// TIFF_YCCWriter

const TIFF_Entry TIFF_YCCWriter::tags[] = {
    {ExifTag::YCbCrCoefficients, TIFFType::Rational, 3, nullptr},
    {ExifTag::YCbCrSubSampling, TIFFType::Short, 2, nullptr},
    {ExifTag::YCbCrPositioning, TIFFType::Short, 1, nullptr},
    {ExifTag::ReferenceBlackWhite, TIFFType::Rational, 6, referenceBlackWhite},
    {0, 0, 0, nullptr}};

// The default coefficients make the writer usable without a call to setYCCParams.
TIFF_YCCWriter::TIFF_YCCWriter(TIFF_Subfile& subfile) : TIFF_Writer(subfile) {
    for (int i = 0; i < 3; ++i)
        myCoefficients[i] = Image_DefaultCoefficients[i];
}

// Checks the parameters and stores them through the references, which setYCCParams binds to the
// writer's members. Null coefficients select the default ones.
short TIFF_YCCWriter::storeYCCParams(short hFactor, short vFactor, short positioning,
                                     const Image_Rational* coefficients, short& storedH, short& storedV,
                                     short& storedPositioning, Image_Rational storedCoefficients[3]) {
    // The last test rules out (1, 2), leaving the pairs (1, 1), (2, 1) and (2, 2).
    if (hFactor < 1 || hFactor > 2 || vFactor < 1 || vFactor > 2 || hFactor < vFactor)
        return kInvalidRequest;
    storedH = hFactor;
    storedV = vFactor;
    if (positioning < 1 || positioning > 2)
        return kInvalidRequest;
    storedPositioning = positioning;
    if (coefficients == nullptr)
        coefficients = Image_DefaultCoefficients;
    for (int i = 2; i >= 0; --i) {
        if (coefficients[i].denominator == 0)
            return kInvalidRequest;
        storedCoefficients[i] = coefficients[i];
    }
    return kOK;
}

short TIFF_YCCWriter::setYCCParams(short hFactor, short vFactor, short positioning,
                                   const Image_Rational* coefficients) {
    return storeYCCParams(hFactor, vFactor, positioning, coefficients, myHFactor, myVFactor, myPositioning,
                          myCoefficients);
}

// The returned coefficients point into the writer itself, so they last only as long as it does and
// change with a later setYCCParams.
short TIFF_YCCWriter::getYCCParams(short& hFactor, short& vFactor, short& positioning,
                                   const Image_Rational*& coefficients) const {
    hFactor = myHFactor;
    vFactor = myVFactor;
    positioning = myPositioning;
    coefficients = myCoefficients;
    return kOK;
}

// Taking the factors from the image at describe time is what lets writeYCC accept that same image
// later.
short TIFF_YCCWriter::takeParamsOf(const Image_YCC* ycc) {
    if (ycc == nullptr)
        return kInvalidRequest;
    return setYCCParams(ycc->hFactor, ycc->vFactor, ycc->positioning, ycc->coefficients);
}

short TIFF_YCCWriter::writeInformation(const Image_YCC* ycc) {
    return writeInformation(ycc, tags);
}

short TIFF_YCCWriter::writeInformation(const Image_YCC* ycc, const TIFF_Entry* extra) {
    if (short rc = takeParamsOf(ycc))
        return rc;
    return describe(static_cast<unsigned>(ycc->width), static_cast<unsigned>(ycc->height), extra, false);
}

// With no image to take them from, this overload uses the factors, positioning and coefficients
// already held by the writer.
short TIFF_YCCWriter::writeInformation(unsigned width, unsigned height, const TIFF_Entry* extra) {
    return describe(width, height, extra, false);
}

// The GPS link is requested from describe so that the pointer entry exists when linkGPS puts the
// offset into it.
short TIFF_YCCWriter::writeGPSInfo(const Image_YCC* ycc, const TIFF_Entry* gpsEntries,
                                   TIFF_Storage& storage) {
    if (gpsEntries == nullptr)
        return kInvalidRequest;
    if (short rc = takeParamsOf(ycc))
        return rc;
    short rc = describe(static_cast<unsigned>(ycc->width), static_cast<unsigned>(ycc->height), tags, true);
    if (rc != kOK)
        return rc;
    return linkGPS(gpsEntries, storage);
}

// Uses the writer's current parameters, so they must be set before this call. The strip count it
// fixes is later divided among the rows by writeYCC or writeRGB.
short TIFF_YCCWriter::describe(unsigned width, unsigned height, const TIFF_Entry* extra, bool gpsLink) {
    const unsigned h = static_cast<unsigned>(myHFactor), v = static_cast<unsigned>(myVFactor);
    // Partial data units are left out of the strip estimate only; the stored width and height come
    // later from writeSegments. An image smaller than one unit is refused, which also keeps the
    // divisor below from being zero.
    unsigned long long w = width - width % h, lines = height - height % v;
    if (w == 0 || lines == 0)
        return kInvalidRequest;
    // Bytes per luma column in a unit row: v luma samples plus 2 / h chroma bytes, so 3 for (1,
    // 1), 2 for (2, 1) and 3 for (2, 2). At 640 x 480 with (2, 2) a unit row has 1920 bytes, 5 of
    // them reach 8192, and the 10-row strips number 48.
    unsigned long long unitBytes = w * (v + 2 / h);
    unsigned long long rowsPerStrip = v * ((unitBytes + 8191) / unitBytes);
    short rc = kOK;
    if ((rc = addStripEntries(ceilDiv(lines, rowsPerStrip))))
        return rc;
    if (gpsLink && (rc = mySubfile.addAll(theGPSRequired)))
        return rc;
    if ((rc = mySubfile.addAll(theRequiredTags)))
        return rc;
    if (extra != nullptr && (rc = mySubfile.addAll(extra)))
        return rc;
    if ((rc = mySubfile.write()))
        return rc;
    // The caller's values go in before the required ones, so for a tag in both lists the required
    // value is put last.
    if (extra != nullptr && (rc = mySubfile.putAll(extra)))
        return rc;
    if ((rc = mySubfile.putAll(theRequiredTags)))
        return rc;
    // The caller's list may omit the YCbCr tags, so each is filled only if present. These puts
    // follow both lists, so the writer's own parameters replace any value given there.
    if (mySubfile.search(ExifTag::YCbCrCoefficients) != nullptr) {
        TIFF_Rational coefficients[3];
        for (int i = 0; i < 3; ++i)
            coefficients[i] = {myCoefficients[i].numerator, myCoefficients[i].denominator};
        if ((rc = mySubfile.atPut(ExifTag::YCbCrCoefficients, coefficients)))
            return rc;
    }
    if (mySubfile.search(ExifTag::YCbCrSubSampling) != nullptr) {
        const unsigned short sampling[2] = {static_cast<unsigned short>(h), static_cast<unsigned short>(v)};
        if ((rc = mySubfile.atPut(ExifTag::YCbCrSubSampling, sampling)))
            return rc;
    }
    if (mySubfile.search(ExifTag::YCbCrPositioning) != nullptr) {
        const unsigned short positioning = static_cast<unsigned short>(myPositioning);
        if ((rc = mySubfile.atPut(ExifTag::YCbCrPositioning, &positioning)))
            return rc;
    }
    return mySubfile.atPut(ExifTag::PhotometricInterpretation, &photometricYCC);
}

// Packs the planes directly, with no conversion or padding, which is why the size must be a whole
// number of data units.
short TIFF_YCCWriter::writeYCC(const Image_YCC* ycc) {
    if (ycc == nullptr || ycc->lumaPlane == nullptr || ycc->width < 1 || ycc->height < 1)
        return kInvalidRequest;
    // The data units must be those the directory declares.
    if (ycc->hFactor != myHFactor || ycc->vFactor != myVFactor || ycc->width % ycc->hFactor != 0 ||
        ycc->height % ycc->vFactor != 0)
        return kInvalidRequest;
    short rc = kOK;
    if ((rc = mySubfile.storage().tail()) || (rc = initializeSegments()))
        return rc;
    const unsigned h = static_cast<unsigned>(myHFactor), v = static_cast<unsigned>(myVFactor);
    const unsigned width = static_cast<unsigned>(ycc->width), height = static_cast<unsigned>(ycc->height);
    const unsigned long long unitBytes = static_cast<unsigned long long>(width) * (v + 2 / h);
    // A strip holds whole unit rows.
    const unsigned long long rows = ceilDiv(ceilDiv(height, myStripCount), v) * v;
    if (rows / v * unitBytes > kTiffWriteMax32) {
        releaseSegments();
        return kInvalidRequest;
    }
    std::vector<unsigned char> buffer(rows / v * unitBytes);
    unsigned row = 0;
    for (unsigned i = 0; i < myStripCount && rc == kOK; ++i) {
        // With 10 rows, v of 2 and 4 strips, rows is 4 and the strips take 4, 4, 2 and 0 rows.
        // Both rows and height are multiples of v, so n / v loses nothing.
        unsigned n = static_cast<unsigned>(std::min<unsigned long long>(rows, height - row));
        packUnitRows(*ycc, static_cast<int>(row), static_cast<int>(n / v), buffer.data());
        rc = appendStrip(i, buffer.data(), static_cast<unsigned>(n / v * unitBytes));
        row += n;
    }
    if (rc == kOK)
        rc = writeSegments(width, height, static_cast<unsigned>(rows));
    releaseSegments();
    return rc;
}

// Converts to YCbCr one strip at a time through a single reused band, so the whole converted image
// is never held in memory. The writer's parameters must be those the directory was described with,
// as no YCbCr tag is put here.
short TIFF_YCCWriter::writeRGB(const Image_RGB* rgb) {
    if (rgb == nullptr || rgb->pixels == nullptr || rgb->width < 1 || rgb->height < 1)
        return kInvalidRequest;
    short rc = kOK;
    if ((rc = mySubfile.storage().tail()) || (rc = initializeSegments()))
        return rc;
    std::unique_ptr<Image_ColorConverter> converter(Image_ColorConverter::rgb2ycc(myCoefficients));
    if (converter == nullptr) {
        releaseSegments();
        return kCapacityExhausted;
    }
    const unsigned h = static_cast<unsigned>(myHFactor), v = static_cast<unsigned>(myVFactor);
    const unsigned width = static_cast<unsigned>(rgb->width), height = static_cast<unsigned>(rgb->height);
    // An odd width is rounded up when h is 2, so 101 becomes 102; the padded width is also what
    // ImageWidth receives at the end.
    const unsigned paddedWidth = (width + h - 1) / h * h;
    const unsigned long long unitBytes = static_cast<unsigned long long>(paddedWidth) * (v + 2 / h);
    const unsigned long long rows = ceilDiv(ceilDiv(height, myStripCount), v) * v;
    // The second test is needed because the band's height is passed on as an int.
    if (rows / v * unitBytes > kTiffWriteMax32 || rows > 0x7FFFFFFF) {
        releaseSegments();
        return kInvalidRequest;
    }
    Image_YCC band(myHFactor, myVFactor);
    band.positioning = myPositioning;
    if ((rc = converter->initialize(rgb, 0, 0, rgb->width, rgb->height)) ||
        (rc = band.setCoefficients(myCoefficients)) ||
        (rc = band.create(static_cast<int>(paddedWidth), static_cast<int>(rows)))) {
        releaseSegments();
        return rc;
    }
    // Samples the converter does not reach (a padding column) hold the library's padding values.
    std::memset(band.lumaPlane, 165, static_cast<size_t>(paddedWidth) * rows);
    // The planes exist only after create, so the fill follows it. 128 is the zero point of 8-bit
    // chroma, and there is one chroma row for every v luma rows.
    std::memset(band.cbPlane, 128, static_cast<size_t>(band.chromaWidth) * (rows / v));
    std::memset(band.crPlane, 128, static_cast<size_t>(band.chromaWidth) * (rows / v));
    std::vector<unsigned char> buffer(rows / v * unitBytes);
    unsigned row = 0;
    for (unsigned i = 0; i < myStripCount && rc == kOK; ++i) {
        unsigned n = static_cast<unsigned>(std::min<unsigned long long>(rows, height - row));
        // Rounded up so that an incomplete group of rows is still written: 5 rows with v of 2 make
        // 3 unit rows.
        unsigned unitRows = (n + v - 1) / v;
        // No row number is passed, so successive strips depend on the converter continuing where
        // its last copy ended. When no rows are left the call is skipped and an empty strip is
        // recorded.
        if (n != 0 && (rc = converter->copy(&band, 0, 0)))
            break;
        // The first row is always 0 because the band holds just the current strip.
        packUnitRows(band, 0, static_cast<int>(unitRows), buffer.data());
        rc = appendStrip(i, buffer.data(), static_cast<unsigned>(unitRows * unitBytes));
        row += n;
    }
    if (rc == kOK)
        rc = writeSegments(paddedWidth, height, static_cast<unsigned>(rows));
    releaseSegments();
    return rc;
}

// ---------------------------------------------------------------------------------------------
// TIFF_Copyist

short TIFF_Copyist::copy() const {
    // The destination's strip entries must exist beforehand with the source's strip count; this
    // routine fills them but does not add them, and it does not write the directory.
    const TIFF_DirectoryEntry* offsetsEntry = myDestination.search(ExifTag::StripOffsets);
    const TIFF_DirectoryEntry* countsEntry = myDestination.search(ExifTag::StripByteCounts);
    if (offsetsEntry == nullptr || countsEntry == nullptr)
        return kWrongState;
    const unsigned n = mySource.countAt(ExifTag::StripOffsets);
    if (n == 0)
        return kTagAbsent;
    if (offsetsEntry->count != n || countsEntry->count != n ||
        mySource.countAt(ExifTag::StripByteCounts) != n)
        return kWrongCount;
    for (unsigned short type : {offsetsEntry->type, countsEntry->type})
        if (type != TIFFType::Short && type != TIFFType::Long)
            return kWrongType;
    // Both arrays start with the source's values; the offsets are then replaced one by one by the
    // new ones.
    std::vector<unsigned> offsets(n), counts(n);
    short rc = kOK;
    if ((rc = mySource.intValueAt(ExifTag::StripOffsets, offsets.data())) ||
        (rc = mySource.intValueAt(ExifTag::StripByteCounts, counts.data())))
        return rc;

    TIFF_Storage& from = mySource.storage();
    TIFF_Storage& to = myDestination.storage();
    if ((rc = to.tail()))
        return rc;
    for (unsigned i = 0; i < n; ++i) {
        // The bytes are copied as they are, without decoding, so the destination's other tags must
        // describe the same layout as the source's.
        if ((rc = from.movePosition(offsets[i])) || (rc = from.stream().copyTo(to.stream(), counts[i])))
            return rc;
        // The position now stands behind the copied strip, so going back by its length gives its
        // start: ending at 5100 after 100 bytes means 5000.
        offsets[i] = to.position() - counts[i];
    }

    // SHORT strip entries take the new values only when every one fits.
    std::vector<unsigned short> narrow;
    // Puts one table in the width its entry declares, LONG straight from the vector and SHORT
    // through narrow, which is resized and cleared for each use.
    auto store = [&](unsigned short tag, unsigned short type, const std::vector<unsigned>& values) -> short {
        if (type == TIFFType::Long)
            return myDestination.atPut(tag, values.data());
        narrow.assign(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i] > 0xFFFF)
                return kBadParameter;
            narrow[i] = static_cast<unsigned short>(values[i]);
        }
        return myDestination.atPut(tag, narrow.data());
    };
    // Both tables are checked before either is put, so an offset of 70000 for a SHORT entry
    // returns kBadParameter with neither entry changed. The strip bytes have been appended by then
    // and stay in the destination.
    for (unsigned i = 0; i < n; ++i)
        if ((offsetsEntry->type == TIFFType::Short && offsets[i] > 0xFFFF) ||
            (countsEntry->type == TIFFType::Short && counts[i] > 0xFFFF))
            return kBadParameter;
    if ((rc = store(ExifTag::StripOffsets, offsetsEntry->type, offsets)))
        return rc;
    return store(ExifTag::StripByteCounts, countsEntry->type, counts);
}
