/*
 * Reads uncompressed, strip-organised TIFF images, either RGB or subsampled luma/chroma, into
 * in-memory images, whole or in bands of rows. An analyze call must succeed first: it checks the
 * directory's fields, loads the strip offsets and byte counts, and allocates a buffer for one
 * strip's rows. The read calls then copy rows out of that buffer, loading a strip when the row
 * cursor myRowsDelivered reaches its first row, so successive band calls continue where the last
 * one stopped. A width of 0 marks a reader without a successful analysis, and the read calls
 * refuse to work in that state.
 */
#include "TIFFRD.h"

#include "EXIFTAGS.h"
#include "IMAGE.h"

#include <algorithm>

#include <cstdint>

using namespace LibExif;
using namespace TIFFType;

namespace {
// Defaults are handed over by address, so each constant needs the width in which its field is
// delivered: 16 bits for a SHORT, 32 bits for a ShortOrLong field such as 278.
const unsigned short theReadOne = 1;
const unsigned short theReadTwo = 2;
const unsigned theReadAllRows = 4294967295u;
} // namespace

// Serves both as the tag descriptions for single lookups and as the defaults for getAll. A null
// value means the field has no default. The entry with count 0 ends the table and must stay last.
const TIFF_Entry TIFF_Reader::theEntries[] = {
    {256, ShortOrLong, 1, nullptr},
    {257, ShortOrLong, 1, nullptr},
    {277, Short, 1, &theReadOne},
    {259, Short, 1, &theReadOne},
    {262, Short, 1, nullptr},
    {273, ShortOrLong | kTIFFVariableCount, 1, nullptr},
    {278, ShortOrLong, 1, &theReadAllRows},
    {279, ShortOrLong | kTIFFVariableCount, 1, nullptr},
    {282, Rational, 1, nullptr},
    {283, Rational, 1, nullptr},
    {284, Short, 1, &theReadOne},
    {296, Short, 1, &theReadTwo},
    {0, 0, 0, nullptr},
};

// A directory cannot be copied, so the reader works on the caller's object, which must outlive it.
TIFF_Reader::TIFF_Reader(TIFF_Subfile& subfile) : mySubfile(subfile) {}

TIFF_Reader::~TIFF_Reader() {
    releaseSegments();
}

// Can be called repeatedly, because the pointers are nulled after deletion. The zeroed strip count
// and buffer size also make readStrip refuse every request until the next analysis.
void TIFF_Reader::releaseSegments() {
    delete[] myStripOffsets;
    delete[] myStripByteCounts;
    delete[] myStripBuffer;
    myStripOffsets = nullptr;
    myStripByteCounts = nullptr;
    myStripBuffer = nullptr;
    myStripBufferSize = 0;
    myStripCount = 0;
}

void TIFF_Reader::forgetSize() {
    myWidth = 0;
    myHeight = 0;
}

short TIFF_Reader::photometricInterpretation(unsigned short expected) const {
    unsigned short value = 0;
    if (short rc = theEntries->get(ExifTag::PhotometricInterpretation, &value, mySubfile)) {
        return rc;
    }
    return value == expected ? kOK : kWrongPhotometric;
}

// Checks presence only, not type or count. The list ends with a 0 tag, and a null list requires
// nothing.
short TIFF_Reader::requireTags(const unsigned short* requiredTags) const {
    for (const unsigned short* t = requiredTags; t && *t != 0; ++t) {
        if (!mySubfile.search(*t)) {
            return kTagAbsent;
        }
    }
    return kOK;
}

// Fetches the fields common to both image kinds. Width and height are stored only once all checks
// have passed; compression and planar go to the caller, who decides which values it supports. The
// resolutions are fetched but not kept.
short TIFF_Reader::readBasicParams(unsigned short& compression, unsigned short& planar) {
    unsigned width = 0, height = 0;
    unsigned short unit = 0;
    TIFF_Rational xResolution{}, yResolution{};
    TIFF_Entry request[] = {
        {256, ShortOrLong, 1, &width},    {257, ShortOrLong, 1, &height},
        {259, Short, 1, &compression},    {282, Rational, 1, &xResolution},
        {283, Rational, 1, &yResolution}, {284, Short, 1, &planar},
        {296, Short, 1, &unit},           {0, 0, 0, nullptr},
    };
    if (short rc = mySubfile.getAll(request, theEntries)) {
        return rc;
    }
    // A zero width would look like a reader that was not analyzed, and a zero height would make
    // myRowsPerStrip 0, which is later used as a divisor.
    if (width == 0 || height == 0 || (planar != 1 && planar != 2) || unit < 1 || unit > 3) {
        return kBadParameter;
    }
    myWidth = width;
    myHeight = height;
    return kOK;
}

short TIFF_Reader::readBitsPerSample(unsigned short samples, unsigned short bits[]) {
    unsigned short samplesPerPixel = 0;
    if (short rc = theEntries->get(ExifTag::SamplesPerPixel, &samplesPerPixel, mySubfile)) {
        return rc;
    }
    if (samplesPerPixel != samples) {
        return kUnsupported;
    }
    // This tag is handled apart from the table because its count depends on the number of samples.
    // Without the field a single sample counts as 1 bit deep; for three samples, as both analyzers
    // ask, its absence is an error.
    const TIFF_DirectoryEntry* e = mySubfile.search(ExifTag::BitsPerSample);
    if (!e) {
        if (samples != 1) {
            return kWrongCount;
        }
        bits[0] = 1;
        return kOK;
    }
    // The bits array must have room for `samples` values.
    const TIFF_Entry exact = {ExifTag::BitsPerSample, Short, samples, nullptr};
    return exact.get(bits, mySubfile);
}

// Loads the strip table and settles the rows per strip. It needs myHeight, so readBasicParams has
// to run first. Any earlier table is dropped at the start, and a failure leaves none behind.
short TIFF_Reader::initializeSegments() {
    releaseSegments();
    const TIFF_DirectoryEntry* offsets = mySubfile.search(ExifTag::StripOffsets);
    const TIFF_DirectoryEntry* counts = mySubfile.search(ExifTag::StripByteCounts);
    if (!offsets || !counts) {
        return kTagAbsent;
    }
    // Offsets and byte counts are used as pairs under one index, so both arrays must have the same
    // length.
    if (offsets->count != counts->count || offsets->count == 0) {
        return kWrongCount;
    }
    unsigned rows = 0;
    if (short rc = theEntries->get(ExifTag::RowsPerStrip, &rows, mySubfile)) {
        return rc;
    }
    if (rows == 0) {
        return kBadParameter;
    }
    const unsigned n = offsets->count;
    myStripOffsets = new unsigned[n];
    myStripByteCounts = new unsigned[n];
    myStripCount = n;
    short rc = mySubfile.intValueAt(ExifTag::StripOffsets, myStripOffsets);
    if (rc == kOK) {
        rc = mySubfile.intValueAt(ExifTag::StripByteCounts, myStripByteCounts);
    }
    if (rc) {
        releaseSegments();
        return rc;
    }
    // Every strip must lie inside the stream before any of it is read.
    const std::uint64_t streamSize = mySubfile.storage().size();
    for (unsigned i = 0; i < n; ++i) {
        // The sum is formed in 64 bits: offset 4294967000 plus 1000 bytes would wrap to 704 in 32
        // bits and pass the test.
        if (std::uint64_t(myStripOffsets[i]) + myStripByteCounts[i] > streamSize) {
            releaseSegments();
            return kBadParameter;
        }
    }
    // Limits the value to the image height, so the default of 4294967295 rows means one strip: for
    // 120 rows it becomes 120. Buffer sizes and strip counts are derived from the limited value.
    myRowsPerStrip = rows < myHeight ? rows : myHeight;
    myStripWidth = myWidth;
    return kOK;
}

// Loads one strip into the buffer from byte `at` on. Its stored byte count must lie between
// minimum and expected: the RGB paths pass equal limits and so demand an exact size, while the YCC
// path allows a longer last strip.
short TIFF_Reader::readStrip(unsigned strip, unsigned at, unsigned minimum, unsigned expected) {
    if (strip >= myStripCount) {
        return kBadParameter;
    }
    unsigned bytes = myStripByteCounts[strip];
    // The last test keeps the read inside the buffer whatever limits the caller passed.
    if (bytes < minimum || bytes > expected || std::uint64_t(at) + bytes > myStripBufferSize) {
        return kBadParameter;
    }
    if (short rc = mySubfile.storage().movePosition(myStripOffsets[strip])) {
        return rc;
    }
    return mySubfile.storage().readByte(bytes, myStripBuffer + at);
}

// ---------------------------------------------------------------------------------------------
// Shared size checks

namespace {

// Image dimensions are passed on as int, so both analyzers refuse larger ones before any cast.
constexpr std::uint64_t kMaxInt = 0x7FFFFFFF;

// An uncompressed image cannot hold more pixel data than its stream, whatever its strips claim
// (strips may overlap); this also keeps every row and buffer size inside 32 bits.
bool fitsInStream(std::uint64_t imageBytes, std::uint64_t bufferBytes, const TIFF_Subfile& subfile) {
    const std::uint64_t streamSize = subfile.storage().size();
    return imageBytes <= streamSize && bufferBytes <= streamSize;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TIFF_RGBReader

TIFF_RGBReader::TIFF_RGBReader(TIFF_Subfile& subfile) : TIFF_Reader(subfile) {}

short TIFF_RGBReader::analyze() {
    return analyze(Exif_ThumbnailRequiredTags);
}

// Any failure puts the reader back into the unanalyzed state. This matters because readBasicParams
// stores the size early: a later refusal, for instance of the compression, would otherwise leave a
// nonzero width without a strip buffer.
short TIFF_RGBReader::analyze(const unsigned short* requiredTags) {
    short rc = analyzeChecked(requiredTags);
    if (rc) {
        forgetSize();
        releaseSegments();
    }
    return rc;
}

short TIFF_RGBReader::analyzeChecked(const unsigned short* requiredTags) {
    short rc = kOK;
    if ((rc = photometricInterpretation(2)) || (rc = requireTags(requiredTags))) {
        return rc;
    }
    unsigned short compression = 0;
    unsigned short bits[3] = {};
    if ((rc = readBasicParams(compression, myPlanar)) || (rc = readBitsPerSample(3, bits))) {
        return rc;
    }
    if (compression != 1 || bits[0] != 8 || bits[1] != 8 || bits[2] != 8) {
        return kUnsupported;
    }
    if ((rc = initializeSegments())) {
        return rc;
    }
    // Rounds up, so a shorter last strip counts too: 120 rows at 50 per strip give 169 / 50 = 3
    // strips. Chunky data then needs 3 strips in total, planar data 9.
    const std::uint64_t stripsPerPlane = (std::uint64_t(myHeight) + myRowsPerStrip - 1) / myRowsPerStrip;
    if (myStripCount != (myPlanar == 1 ? 1 : 3) * stripsPerPlane) {
        return kBadParameter;
    }
    // Three bytes per pixel hold for both layouts, since the planar reader keeps the matching
    // strips of all three planes in the buffer together.
    const std::uint64_t rowBytes = 3 * std::uint64_t(myWidth);
    // The dimension limits come first on purpose: with both at most 0x7FFFFFFF, the product of row
    // bytes and height still fits in 64 bits when it is evaluated.
    if (myWidth > kMaxInt || myHeight > kMaxInt ||
        !fitsInStream(rowBytes * myHeight, rowBytes * myRowsPerStrip, mySubfile)) {
        return kBadParameter;
    }
    myStripBufferSize = static_cast<unsigned>(rowBytes * myRowsPerStrip);
    myStripBuffer = new unsigned char[myStripBufferSize];
    myRowsDelivered = 0;
    return kOK;
}

// Creates an image of `rows` rows and fills it from the cursor on. The caller owns the result; on
// failure the image is deleted and `out` is not touched, which is why the callers null it
// beforehand.
short TIFF_RGBReader::fill(Image_RGB*& out, unsigned rows) {
    auto* image = new Image_RGB;
    short rc = image->create(static_cast<int>(myWidth), static_cast<int>(rows), Image_RGB::RGB);
    if (rc == kOK) {
        rc = myPlanar == 1 ? readChunkyRGB(*image) : readPlanarRGB(*image);
    }
    if (rc) {
        delete image;
        return rc;
    }
    out = image;
    return kOK;
}

// Rewinds first, so it returns the whole image even after some bands were read. Afterwards no rows
// are left for readRGBLines.
short TIFF_RGBReader::readRGB(Image_RGB*& out) {
    out = nullptr;
    if (myWidth == 0) {
        return kWrongState;
    }
    myRowsDelivered = 0;
    return fill(out, myHeight);
}

// Returns the next band, cut to the rows that remain. With 120 rows and requests of 50, the bands
// have 50, 50 and 20 rows, and a fourth call gives kWrongState.
short TIFF_RGBReader::readRGBLines(Image_RGB*& out, unsigned lines) {
    out = nullptr;
    if (myWidth == 0) {
        return kWrongState;
    }
    if (lines == 0) {
        return kInvalidRequest;
    }
    const unsigned left = myHeight - myRowsDelivered;
    if (left == 0) {
        return kWrongState;
    }
    return fill(out, lines < left ? lines : left);
}

short TIFF_RGBReader::readChunkyRGB(Image_RGB& image) {
    const unsigned rowBytes = 3 * myWidth;
    if (myWidth == 0 || image.width != int(myWidth) || image.height < 0 ||
        unsigned(image.height) > myHeight - myRowsDelivered) {
        return myWidth == 0 ? kWrongState : kInvalidRequest;
    }
    for (int r = 0; r < image.height; ++r) {
        const unsigned strip = myRowsDelivered / myRowsPerStrip;
        const unsigned inStrip = myRowsDelivered % myRowsPerStrip;
        // A band may end inside a strip. The next call then finds the strip still in the buffer
        // and loads nothing until the cursor reaches a new one.
        if (inStrip == 0) {
            // The last strip holds only the remaining rows: with 120 rows at 50 per strip, strip 2
            // has min(50, 20) = 20.
            const unsigned rows = std::min(myRowsPerStrip, myHeight - strip * myRowsPerStrip);
            if (short rc = readStrip(strip, 0, rows * rowBytes, rows * rowBytes)) {
                return rc;
            }
        }
        // Source rows are packed, while the image has its own row stride.
        std::copy_n(myStripBuffer + std::size_t(inStrip) * rowBytes, rowBytes,
                    image.pixels + std::size_t(r) * image.rowBytes);
        ++myRowsDelivered;
    }
    return kOK;
}

short TIFF_RGBReader::readPlanarRGB(Image_RGB& image) {
    if (myWidth == 0 || image.width != int(myWidth) || image.height < 0 ||
        unsigned(image.height) > myHeight - myRowsDelivered) {
        return myWidth == 0 ? kWrongState : kInvalidRequest;
    }
    // The strip table lists all strips of the first plane, then the second, then the third. With 3
    // strips per plane, the rows of strip 1 come from table entries 1, 4 and 7.
    const unsigned planeStrips = myStripCount / 3;
    for (int r = 0; r < image.height; ++r) {
        const unsigned strip = myRowsDelivered / myRowsPerStrip;
        const unsigned inStrip = myRowsDelivered % myRowsPerStrip;
        const unsigned rows = std::min(myRowsPerStrip, myHeight - strip * myRowsPerStrip);
        // Planes are packed by the rows this strip really has, so in a short last strip of 20 rows
        // green starts at 20 * myWidth. Loading and copying must use the same value.
        const unsigned planeBytes = rows * myWidth;
        if (inStrip == 0) {
            for (unsigned plane = 0; plane < 3; ++plane) {
                if (short rc =
                        readStrip(strip + plane * planeStrips, plane * planeBytes, planeBytes, planeBytes)) {
                    return rc;
                }
            }
        }
        const unsigned char* red = myStripBuffer + std::size_t(inStrip) * myWidth;
        const unsigned char* green = red + planeBytes;
        const unsigned char* blue = green + planeBytes;
        unsigned char* dst = image.pixels + std::size_t(r) * image.rowBytes;
        for (unsigned x = 0; x < myWidth; ++x) {
            *dst++ = red[x];
            *dst++ = green[x];
            *dst++ = blue[x];
        }
        ++myRowsDelivered;
    }
    return kOK;
}

// ---------------------------------------------------------------------------------------------
// TIFF_YCCReader

namespace {
// Fallbacks for the YCC fields: luma weights 0.299, 0.587 and 0.114, which add up to 1, and chroma
// halved in both directions.
const TIFF_Rational theReadCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
const unsigned short theReadTwoTwo[2] = {2, 2};
const unsigned short theCentred = 1;
} // namespace

const TIFF_Entry TIFF_YCCReader::theYCCEntries[] = {
    {529, Rational, 3, theReadCoefficients},
    {530, Short, 2, theReadTwoTwo},
    {531, Short, 1, &theCentred},
    {532, Rational, 6, nullptr},
    {0, 0, 0, nullptr},
};

TIFF_YCCReader::TIFF_YCCReader(TIFF_Subfile& subfile) : TIFF_Reader(subfile) {}

short TIFF_YCCReader::analyze() {
    return analyze(Exif_ThumbnailRequiredTags, theYCCEntries);
}

short TIFF_YCCReader::analyze(const unsigned short* requiredTags, const TIFF_Entry* defaults) {
    short rc = analyzeChecked(requiredTags, defaults);
    if (rc) {
        forgetSize();
        releaseSegments();
    }
    return rc;
}

// Needs width and height from readBasicParams, since the sampling factors must divide them.
// Members are set only after every check. The six reference values are checked for zero
// denominators but not stored.
short TIFF_YCCReader::readYCCParams(const TIFF_Entry* defaults) {
    TIFF_Rational coefficients[3] = {};
    TIFF_Rational reference[6] = {};
    unsigned short sampling[2] = {};
    unsigned short positioning = 0;
    TIFF_Entry request[] = {
        {529, Rational, 3, coefficients}, {530, Short, 2, sampling}, {531, Short, 1, &positioning},
        {532, Rational, 6, reference},    {0, 0, 0, nullptr},
    };
    if (short rc = mySubfile.getAll(request, defaults)) {
        return rc;
    }
    const unsigned h = sampling[0], v = sampling[1];
    auto validFactor = [](unsigned f) { return f == 1 || f == 2 || f == 4; };
    // Factors may be 1, 2 or 4, with the vertical one no larger than the horizontal: 2x1 and 4x2
    // pass, 1x2 does not. A width of 162 fails with a horizontal factor of 4, as partial data
    // units are not handled.
    bool bad = !validFactor(h) || !validFactor(v) || h < v || myWidth % h != 0 || myHeight % v != 0 ||
               (positioning != 1 && positioning != 2);
    for (const TIFF_Rational& c : coefficients) {
        bad = bad || c.denominator == 0;
    }
    for (const TIFF_Rational& r : reference) {
        bad = bad || r.denominator == 0;
    }
    if (bad) {
        return kBadParameter;
    }
    std::copy_n(coefficients, 3, myCoefficients);
    myHFactor = static_cast<unsigned short>(h);
    myVFactor = static_cast<unsigned short>(v);
    myPositioning = positioning;
    return kOK;
}

short TIFF_YCCReader::analyzeChecked(const unsigned short* requiredTags, const TIFF_Entry* defaults) {
    short rc = kOK;
    if ((rc = photometricInterpretation(6)) || (rc = requireTags(requiredTags))) {
        return rc;
    }
    unsigned short compression = 0, planar = 0;
    unsigned short bits[3] = {};
    // The order counts: readYCCParams relies on the size that readBasicParams stores.
    if ((rc = readBasicParams(compression, planar)) || (rc = readBitsPerSample(3, bits)) ||
        (rc = readYCCParams(defaults))) {
        return rc;
    }
    if (compression != 1 || planar != 1 || bits[0] != 8 || bits[1] != 8 || bits[2] != 8) {
        return kUnsupported;
    }
    if ((rc = initializeSegments())) {
        return rc;
    }
    // A data unit spans the vertical factor's rows, so a strip must hold whole units.
    if (myRowsPerStrip % myVFactor != 0) {
        return kBadParameter;
    }
    const std::uint64_t unitsPerRow = myWidth / myHFactor;
    // A group is one row of data units and covers myVFactor image rows. Image and buffer sizes are
    // therefore counted in groups, not in single rows.
    const std::uint64_t groupBytes = unitsPerRow * unitBytes();
    const std::uint64_t imageBytes = groupBytes * (myHeight / myVFactor);
    const std::uint64_t bufferBytes = groupBytes * (myRowsPerStrip / myVFactor);
    if (myWidth > kMaxInt || myHeight > kMaxInt || !fitsInStream(imageBytes, bufferBytes, mySubfile)) {
        return kBadParameter;
    }
    myStripBufferSize = static_cast<unsigned>(bufferBytes);
    myStripBuffer = new unsigned char[myStripBufferSize];
    myRowsDelivered = 0;
    return kOK;
}

// The image gets the reader's sampling factors, which readChunkyYCC compares again before copying.
// Ownership works as in the RGB reader: the caller receives the image only on success.
short TIFF_YCCReader::fill(Image_YCC*& out, unsigned rows) {
    auto* image = new Image_YCC(static_cast<short>(myHFactor), static_cast<short>(myVFactor));
    image->positioning = static_cast<short>(myPositioning);
    Image_Rational coefficients[3];
    for (int i = 0; i < 3; ++i) {
        coefficients[i] = {myCoefficients[i].numerator, myCoefficients[i].denominator};
    }
    short rc = image->setCoefficients(coefficients);
    if (rc == kOK) {
        rc = image->create(static_cast<int>(myWidth), static_cast<int>(rows));
    }
    if (rc == kOK) {
        rc = readChunkyYCC(*image);
    }
    if (rc) {
        delete image;
        return rc;
    }
    out = image;
    return kOK;
}

short TIFF_YCCReader::readYCC(Image_YCC*& out) {
    out = nullptr;
    if (myWidth == 0) {
        return kWrongState;
    }
    myRowsDelivered = 0;
    return fill(out, myHeight);
}

// Bands consist of whole data units, so the request is rounded down to a multiple of the vertical
// factor: 17 lines become 16 at factor 2. Fewer lines than the factor would round to none and are
// refused.
short TIFF_YCCReader::readYCCLines(Image_YCC*& out, unsigned lines) {
    out = nullptr;
    if (myWidth == 0) {
        return kWrongState;
    }
    if (lines < myVFactor) {
        return kInvalidRequest;
    }
    // Always a multiple of the vertical factor, because the height is one and the cursor advances
    // in steps of it. Cutting a band to this value thus never splits a unit.
    const unsigned left = myHeight - myRowsDelivered;
    const unsigned wanted = lines - lines % myVFactor;
    const unsigned n = wanted < left ? wanted : left;
    if (n == 0) {
        return kWrongState;
    }
    return fill(out, n);
}

short TIFF_YCCReader::readChunkyYCC(Image_YCC& image) {
    if (myWidth == 0) {
        return kWrongState;
    }
    const unsigned h = myHFactor, v = myVFactor;
    if (image.width != int(myWidth) || image.height < 0 || image.height % int(v) != 0 ||
        unsigned(image.height) > myHeight - myRowsDelivered || image.hFactor != int(h) ||
        image.vFactor != int(v)) {
        return kInvalidRequest;
    }
    const unsigned unitsPerRow = myWidth / h;
    const unsigned groupBytes = unitsPerRow * unitBytes();
    for (int r = 0; r < image.height; r += int(v)) {
        const unsigned strip = myRowsDelivered / myRowsPerStrip;
        const unsigned inStrip = myRowsDelivered % myRowsPerStrip;
        if (inStrip == 0) {
            const unsigned rows = std::min(myRowsPerStrip, myHeight - strip * myRowsPerStrip);
            // The last strip may hold just its real rows or be padded up to a full strip. For 120
            // rows at 16 per strip, strip 7 has 8 rows, and any size from 8 to 16 rows' worth of
            // bytes is accepted.
            if (short rc = readStrip(strip, 0, groupBytes * (rows / v), myStripBufferSize)) {
                return rc;
            }
        }
        const unsigned char* unit = myStripBuffer + std::size_t(inStrip / v) * groupBytes;
        // Chroma has one row per v luma rows, hence the division.
        unsigned char* cb = image.cbPlane + std::size_t(r / int(v)) * image.chromaWidth;
        unsigned char* cr = image.crPlane + std::size_t(r / int(v)) * image.chromaWidth;
        for (unsigned u = 0; u < unitsPerRow; ++u) {
            for (unsigned dy = 0; dy < v; ++dy) {
                // A unit stores its h * v luma samples row by row, then one Cb and one Cr. At 2x2
                // that is 6 bytes: unit 3 at r = 4 fills luma columns 6 and 7 of rows 4 and 5, and
                // chroma column 3 of row 2.
                unsigned char* luma = image.lumaPlane + (std::size_t(r) + dy) * myWidth + std::size_t(u) * h;
                for (unsigned dx = 0; dx < h; ++dx) {
                    luma[dx] = *unit++;
                }
            }
            cb[u] = *unit++;
            cr[u] = *unit++;
        }
        myRowsDelivered += v;
    }
    return kOK;
}

// Converts band by band, so only a small YCC image exists beside the full RGB result. It moves the
// same cursor as readYCCLines and leaves it at the end of the image.
short TIFF_YCCReader::readRGB(Image_RGB*& out) {
    out = nullptr;
    if (myWidth == 0) {
        return kWrongState;
    }
    auto* image = new Image_RGB;
    short rc = image->create(static_cast<int>(myWidth), static_cast<int>(myHeight), Image_RGB::RGB);
    Image_Rational coefficients[3];
    for (int i = 0; i < 3; ++i) {
        coefficients[i] = {myCoefficients[i].numerator, myCoefficients[i].denominator};
    }
    Image_ColorConverter* converter = rc ? nullptr : Image_ColorConverter::ycc2rgb(coefficients);
    if (rc == kOK && !converter) {
        rc = kCapacityExhausted;
    }
    if (rc == kOK) {
        rc = converter->initialize(image, 0, 0, int(myWidth), int(myHeight));
    }
    myRowsDelivered = 0;
    while (rc == kOK && myRowsDelivered < myHeight) {
        Image_YCC* strip = nullptr;
        // 16 is a multiple of every permitted vertical factor, so it is never rounded down. Only
        // the last band can be shorter: 120 rows give seven bands of 16 and one of 8.
        rc = readYCCLines(strip, 16);
        if (rc == kOK) {
            rc = converter->copy(strip, 0, 0);
        }
        // Runs on failure too: readYCCLines nulls the pointer first, so there is either a band to
        // free or nothing.
        delete strip;
    }
    delete converter;
    if (rc) {
        delete image;
        return rc;
    }
    out = image;
    return kOK;
}
