/*
 * Walks the markers of a JPEG file up to the start of scan, then serves the picture and its Exif
 * data from what the walk left behind. The first Exif APP1 segment becomes a window on the stream
 * with a storage and directories over it, while APP2 payloads are only noted by offset and length.
 * The main-image methods need those directories: they check the YCbCr parameters, keep them in
 * members and pull the scan through nextStrip. The decompressor is shared state, so a
 * whole-picture decode releases it before its first strip and after its last, which ends a
 * readYCCLines sequence in progress.
 */
#include "EXIFCMPR.h"

#include "DIBPIX.h"
#include "EXIFTAGS.h"
#include "EXIFTHMB.h"
#include "IMAGE.h"
#include "YCC2RGB.h"

#include <algorithm>
#include <cstring>

using namespace LibExif;

namespace {

constexpr unsigned char kCmprAPP1 = 0xE1, kCmprAPP2 = 0xE2, kCmprSOS = 0xDA;

// A SHORT or LONG x1 value of a directory.
bool shortOrLong1(const TIFF_Subfile* ifd, unsigned short tag, unsigned& value) {
    // A null directory counts as an absent tag. When the tag is absent or has another type or
    // count, value keeps what the caller put there, which displayedSize relies on.
    const TIFF_DirectoryEntry* e = ifd ? ifd->search(tag) : nullptr;
    if (!e || e->count != 1 || (e->type != TIFFType::Short && e->type != TIFFType::Long))
        return false;
    return ifd->intValueAt(tag, &value) == kOK;
}

// A rational with denominator 0 has no value, so readParams refuses the whole set if one turns up.
bool hasZeroDenominator(const TIFF_Rational* values, int count) {
    for (int i = 0; i < count; ++i)
        if (values[i].denominator == 0)
            return true;
    return false;
}

} // namespace

// Both bases are given the same stream, so the TIFF side and the JPEG side share one read
// position.
Exif_CompReader::Exif_CompReader(IO_Stream& s) : Exif_Reader(s), JPEG_JIFReader(s) {}

Exif_CompReader::~Exif_CompReader() {
    close();
}

// Tears down in the reverse order of readAPP1: the directories use the storage, and the storage
// reads through the window, so each goes before the thing it rests on.
short Exif_CompReader::close() {
    releaseSubfiles();
    myStorage.reset();
    myAPP1Window.reset();
    releaseDecompressor();
    release();
    myImageSizeMode = 0;
    return kOK;
}

// Hands each marker to readSegment, which must leave the stream at the next one. The walk ends at
// the first error or at the start of scan, where checkComplete decides whether enough was found.
short Exif_CompReader::walk() {
    myImageSizeMode = 0;
    JPEG_JIFReader::initialize();
    short result = checkFormat();
    IO_Stream& in = JPEG_JIFReader::stream;
    while (result == kOK) {
        unsigned short marker;
        result = read2Bytes(marker);
        if (result != kOK)
            break;
        if (marker == 0xFFFF) {
            // A fill byte: the marker may start one byte later.
            const unsigned position = in.position();
            // True when the two FF bytes were the last of the file, so no marker can follow.
            // Otherwise the step back turns FF FF E1 into a second read at the second FF, giving
            // FFE1.
            if (position - 1 >= in.size() - 1) {
                result = kNotJPEG;
                break;
            }
            result = in.movePosition(position - 1);
            continue;
        }
        result = readSegment(marker);
        if (result == kOK && (marker & 0xFF) == kCmprSOS) {
            result = checkComplete();
            break;
        }
    }
    return result;
}

// A failed walk may already have built the window and directories, so close drops them and callers
// never see a half-read file.
short Exif_CompReader::open() {
    const short result = walk();
    if (result != kOK)
        close();
    return result;
}

short Exif_CompReader::openView() {
    open();
    return kOK;
}

// Takes over the two application segments that carry Exif data and extensions and leaves the other
// markers to the JPEG base reader.
short Exif_CompReader::readSegment(unsigned short marker) {
    if (marker == 0xFF00 + kCmprAPP1)
        return readAPP1();
    if (marker == 0xFF00 + kCmprAPP2)
        return readAPP2();
    return JPEG_JIFReader::readSegment(marker);
}

// The frame and tables can be in order and the file still not be Exif: without an APP1 window it
// is refused with kNotExif.
short Exif_CompReader::checkComplete() {
    const short result = JPEG_JIFReader::checkComplete();
    if (result != kOK)
        return result;
    return myAPP1Window ? kOK : kNotExif;
}

short Exif_CompReader::readAPP1() {
    IO_Stream& in = JPEG_JIFReader::stream;
    unsigned start;
    unsigned short length;
    short result = readLength(start, length);
    if (result != kOK)
        return result;
    // Only the first Exif segment counts. A length of 9 is the least that holds the length field
    // (2), the identifier (6) and one byte of data; shorter segments are skipped unread.
    if (!myAPP1Window && length >= 9) {
        unsigned char identifier[6];
        result = in.readByte(6, identifier);
        if (result != kOK)
            return result;
        // Five bytes are compared, the four letters and one zero; the sixth byte is read but may
        // hold anything.
        if (std::memcmp(identifier, "Exif\0", 5) == 0) {
            // The stream now stands just behind the identifier, at the TIFF header. Starting the
            // window there lets directory offsets, which count from that header, be used as window
            // positions.
            myAPP1Window = std::make_unique<IO_Substream>(in, in.position());
            myStorage = std::make_unique<TIFF_Storage>(*myAPP1Window);
            result = initializeSubfiles(*myStorage, false);
            if (result != kOK) {
                myStorage.reset();
                myAPP1Window.reset();
                return result;
            }
        }
    }
    // Reading the identifier and directories has moved the stream, so the way to the next segment
    // is worked out from the start and length noted before.
    return skipTo(start, length);
}

short Exif_CompReader::readAPP2() {
    IO_Stream& in = JPEG_JIFReader::stream;
    unsigned short length;
    const short result = read2Bytes(length);
    if (result != kOK)
        return result;
    // A length below 2 would make the payload length wrap.
    if (myAPP2Count >= kMaxAPP2 || length < 2)
        return kInvalidRequest;
    // The length field counts its own two bytes: a length of 16 means 14 payload bytes from here,
    // and the next marker lies 14 bytes on.
    const unsigned payload = in.position();
    myAPP2[myAPP2Count++] = {payload, static_cast<unsigned short>(length - 2)};
    return in.movePosition(payload + length - 2);
}

short Exif_CompReader::readAPP2(short index, void* buffer, unsigned short size) {
    if (index < 0 || index >= myAPP2Count || !buffer)
        return kInvalidRequest;
    const APP2Block& block = myAPP2[index];
    if (size < block.length)
        return kInvalidRequest;
    IO_Stream& in = JPEG_JIFReader::stream;
    // The position is put back afterwards, even when the read fails, so that fetching a payload
    // does not disturb a reader in the middle of the stream.
    const unsigned saved = in.position();
    short result = in.movePosition(block.offset);
    if (result == kOK)
        result = in.readByte(block.length, buffer);
    const short restored = in.movePosition(saved);
    // A read error is reported ahead of an error in restoring the position.
    return result != kOK ? result : restored;
}

// ---------------------------------------------------------------------------------------------------------
// Sizes and orientation

short Exif_CompReader::imageOrientation() const {
    if (!zerothIFD())
        return kWrongState;
    // An absent, mistyped or unreadable tag gives 1, the normal orientation. A stored value is
    // handed out as it is, without a check that it lies in 1 to 8.
    const TIFF_DirectoryEntry* e = zerothIFD()->search(ExifTag::Orientation);
    unsigned short value = 1;
    if (!e || e->type != TIFFType::Short || e->count != 1 ||
        zerothIFD()->valueAt(ExifTag::Orientation, &value))
        return 1;
    return static_cast<short>(value);
}

unsigned Exif_CompReader::GetPixelXDimension() const {
    unsigned value;
    return shortOrLong1(exifIFD(), ExifTag::PixelXDimension, value) ? value : 0xFFFFFFFFu;
}

unsigned Exif_CompReader::GetPixelYDimension() const {
    unsigned value;
    return shortOrLong1(exifIFD(), ExifTag::PixelYDimension, value) ? value : 0xFFFFFFFFu;
}

// Picks both dimensions from the same source. For a 1600 x 1200 frame, tags of 1598 x 1200 give
// 1598 x 1200, but tags of 1700 x 1000 give 1600 x 1200, since one dimension beyond the frame
// rules out both.
short Exif_CompReader::displayedSize(bool wantHeight) const {
    if (!exifIFD())
        return kWrongState;
    // Compared as the signed 16-bit values the sizes are handed out as.
    const short frameWidth = static_cast<short>(width), frameHeight = static_cast<short>(height);
    // Starting from the frame's size lets a missing tag fall back to the frame for its own
    // dimension only.
    unsigned x = width, y = height;
    shortOrLong1(exifIFD(), ExifTag::PixelXDimension, x);
    shortOrLong1(exifIFD(), ExifTag::PixelYDimension, y);
    if (static_cast<short>(x) > frameWidth || static_cast<short>(y) > frameHeight || myImageSizeMode == 1)
        return wantHeight ? frameHeight : frameWidth;
    return static_cast<short>(wantHeight ? y : x);
}

// ---------------------------------------------------------------------------------------------------------
// Thumbnails

short Exif_CompReader::thumbnailWidth() const {
    return Exif_Thumbnail::size(*this, false, false);
}
short Exif_CompReader::thumbnailHeight() const {
    return Exif_Thumbnail::size(*this, true, false);
}
short Exif_CompReader::thumbnailOrientation() const {
    return Exif_Thumbnail::orientation(*this);
}

short Exif_CompReader::getCompThumbnail(void* buffer, unsigned size) const {
    return Exif_Thumbnail::getCompThumbnail(*this, buffer, size);
}

short Exif_CompReader::readCompThumbnail(Image_YCC*& out) const {
    return Exif_Thumbnail::readCompThumbnail(*this, out);
}

short Exif_CompReader::readThumbnail(Image_RGB*& out) {
    return Exif_Thumbnail::readRGB(*this, out);
}

short Exif_CompReader::readThumbnail(Image_YCC*& out, short v) {
    return Exif_Thumbnail::readYCC(*this, out, v);
}

short Exif_CompReader::readThumbnail(void* buffer, unsigned size) {
    return Exif_Thumbnail::readDIB(*this, buffer, size);
}

short Exif_CompReader::readThumbnail(void* pixMap) {
    return Exif_Thumbnail::readPixMap(*this, pixMap);
}

// ---------------------------------------------------------------------------------------------------------
// Main image

short Exif_CompReader::readParams(unsigned char* planes, TIFF_Rational* coefficients,
                                  unsigned short* positioning) {
    // The outputs are written only after the last check, so a failure leaves the caller's planes,
    // coefficients and positioning as they were.
    const TIFF_Subfile* zeroth = zerothIFD();
    const TIFF_Subfile* exif = exifIFD();
    if (!zeroth || !exif)
        return kWrongState;
    // The resolutions are optional and their values are not needed here, but one that is present
    // must be readable.
    for (unsigned short tag : {ExifTag::XResolution, ExifTag::YResolution})
        if (zeroth->search(tag))
            if (const short result = Exif_CompEntries[0].get(tag, nullptr, *zeroth))
                return result;
    unsigned short unit = 0;
    if (const short result = Exif_CompEntries[0].get(ExifTag::ResolutionUnit, &unit, *zeroth))
        return result;
    if (unit < 1 || unit > 3)
        return kBadParameter;
    // Absence is told apart from a bad value: a missing positioning tag gives kTagAbsent instead
    // of a default.
    if (!zeroth->search(ExifTag::YCbCrPositioning))
        return kTagAbsent;
    unsigned short siting = 0;
    if (const short result = Exif_CompEntries[0].get(ExifTag::YCbCrPositioning, &siting, *zeroth))
        return result;
    if (siting != 1 && siting != 2)
        return kBadParameter;
    TIFF_Rational values[3], blackWhite[6];
    if (const short result = Exif_CompEntries[0].get(ExifTag::YCbCrCoefficients, values, *zeroth))
        return result;
    if (hasZeroDenominator(values, 3))
        return kBadParameter;
    if (const short result = Exif_CompEntries[0].get(ExifTag::ReferenceBlackWhite, blackWhite, *zeroth))
        return result;
    if (hasZeroDenominator(blackWhite, 6))
        return kBadParameter;
    if (!exif->search(ExifTag::ComponentsConfiguration))
        return kTagAbsent;
    unsigned char configuration[4];
    if (const short result =
            Exif_ExifIFDEntries[0].get(ExifTag::ComponentsConfiguration, configuration, *exif))
        return result;
    // Four bytes that must cover 0, 1, 2 and 3 are a permutation of them, and with the last one 0
    // the first three are 1 to 3 in some order. Codes of 4 and up, which stand for R, G and B,
    // therefore end in kUnsupported.
    bool seen[4] = {};
    for (unsigned char c : configuration)
        if (c < 4)
            seen[c] = true;
    if (!seen[0] || !seen[1] || !seen[2] || !seen[3] || configuration[3] != 0)
        return kUnsupported;
    // Component codes start at 1 and planes at 0: a configuration of 1, 3, 2, 0 gives planes 0, 2,
    // 1.
    for (int k = 0; k < 3; ++k)
        planes[k] = static_cast<unsigned char>(configuration[k] - 1);
    planes[3] = 255;
    if (coefficients)
        std::copy(values, values + 3, coefficients);
    if (positioning)
        *positioning = siting;
    return kOK;
}

// Must run before the first strip is decoded, because nextStrip stamps the members filled here on
// each strip and the component assignment steers the decoding.
short Exif_CompReader::prepareStrips() {
    const short result = readParams(myPlanes, myCoefficients, &myPositioning);
    if (result == kOK)
        setComponentAssign(myPlanes);
    return result;
}

void Exif_CompReader::imageCoefficients(Image_Rational* out) const {
    for (int i = 0; i < 3; ++i)
        out[i] = {myCoefficients[i].numerator, myCoefficients[i].denominator};
}

// On success the caller owns the strip. A strip that refuses the coefficients is deleted and the
// decompressor released, so the sequence cannot go on from there.
short Exif_CompReader::nextStrip(Image_YCC*& strip, unsigned lines) {
    short result = JPEG_JIFReader::readYCCLines(strip, lines);
    if (result != kOK)
        return result;
    strip->positioning = static_cast<short>(myPositioning);
    Image_Rational coefficients[3];
    imageCoefficients(coefficients);
    result = strip->setCoefficients(coefficients);
    if (result != kOK) {
        delete strip;
        strip = nullptr;
        releaseDecompressor();
    }
    return result;
}

short Exif_CompReader::readYCCLines(Image_YCC*& out, unsigned lines) {
    out = nullptr;
    if (!zerothIFD() || !exifIFD())
        return kWrongState;
    // No decompressor means that a new pass over the picture begins, so the parameters are read
    // once per pass and later calls just continue with the next lines.
    if (!decompressor)
        if (const short result = prepareStrips())
            return result;
    return nextStrip(out, lines);
}

short Exif_CompReader::readYCC(Image_YCC*& out) {
    out = nullptr;
    if (!zerothIFD() || !exifIFD())
        return kWrongState;
    short result = prepareStrips();
    if (result == kOK)
        result = checkScanSize();
    if (result != kOK)
        return result;
    const int w = imageWidth(), h = imageHeight();
    // The sampling of the strips the JPEG reader hands out (a grey image comes with neutral chroma).
    const short hf = imageHFactor(), vf = imageVFactor();
    auto image = std::make_unique<Image_YCC>(hf, vf);
    image->positioning = static_cast<short>(myPositioning);
    Image_Rational coefficients[3];
    imageCoefficients(coefficients);
    result = image->setCoefficients(coefficients);
    // The width is rounded up to even, and the height too when chroma is halved vertically: 5 x 5
    // becomes 6 x 6 with a vertical factor of 2 and 6 x 5 otherwise.
    if (result == kOK)
        result = image->create((w + 1) & ~1, vf == 2 ? (h + 1) & ~1 : h);
    if (result != kOK)
        return result;

    const int W = image->width, H = image->height, C = image->chromaWidth;
    // Drops a decoder left by readYCCLines, so that the first strip below starts at the top of the
    // picture.
    releaseDecompressor();
    for (int s = 0; result == kOK && 16 * s < h; ++s) {
        Image_YCC* raw = nullptr;
        result = nextStrip(raw, 16);
        if (result != kOK)
            break;
        std::unique_ptr<Image_YCC> strip(raw);
        const int stripChroma = strip->chromaWidth;
        // The strip can reach below the picture, so rows at or beyond H are left out. For h = 40
        // there are three strips, and the last one gives only rows 32 to 39.
        for (int r = 0; r < strip->height && 16 * s + r < H; ++r) {
            const int y = 16 * s + r;
            unsigned char* luma = image->lumaPlane + int64_t(y) * W;
            if (y == h) {
                // The padding row repeats the picture's last row.
                std::memcpy(luma, luma - W, W);
                continue;
            }
            std::memcpy(luma, strip->lumaPlane + int64_t(r) * strip->width, w);
            if (W > w)
                luma[w] = luma[w - 1];
            // With a vertical factor of 2 one chroma row serves two luma rows, so it is copied on
            // the even row only: y = 6 fills chroma row 3. Strips start at multiples of 16, so r
            // and y agree in parity.
            if (y % vf != 0)
                continue;
            const unsigned char* cb = strip->cbPlane + int64_t(r / vf) * stripChroma;
            const unsigned char* cr = strip->crPlane + int64_t(r / vf) * stripChroma;
            unsigned char* outCb = image->cbPlane + int64_t(y / vf) * C;
            unsigned char* outCr = image->crPlane + int64_t(y / vf) * C;
            for (int i = 0; i < C; ++i) {
                // A padding column beyond the coded chroma repeats the last sample.
                const int at = std::min(i, stripChroma - 1);
                outCb[i] = cb[at];
                outCr[i] = cr[at];
            }
        }
    }
    releaseDecompressor();
    if (result != kOK)
        return result;
    out = image.release();
    return kOK;
}

short Exif_CompReader::convertMainImage(Image_RGB& target, Image_ColorConverter& converter) {
    short result = converter.initialize(&target, 0, 0, target.width, target.height);
    int remaining = height;
    const int hidden = height - target.height;
    while (result == kOK && remaining > 0) {
        Image_YCC* strip = nullptr;
        result = nextStrip(strip, 16);
        if (result != kOK)
            break;
        result = converter.copy(strip, 0, 0);
        remaining -= strip->height;
        // The strip is freed whether or not the copy succeeded; the loop condition then acts on
        // the result.
        delete strip;
        if (hidden >= remaining)
            break;
    }
    releaseDecompressor();
    return result;
}

short Exif_CompReader::convertInto(Image_RGB& target, Image_ColorConverter* (*factory)(const Image_Rational*),
                                   bool* converting) {
    short result = prepareStrips();
    if (result != kOK)
        return result;
    // Set only when the parameters were accepted, which lets readImageDIB tell a refused picture
    // from one whose conversion began.
    if (converting)
        *converting = true;
    Image_Rational coefficients[3];
    imageCoefficients(coefficients);
    std::unique_ptr<Image_ColorConverter> converter(factory(coefficients));
    releaseDecompressor();
    return convertMainImage(target, *converter);
}

short Exif_CompReader::readRGB(Image_RGB*& out) {
    out = nullptr;
    if (!zerothIFD() || !exifIFD())
        return kWrongState;
    // The image stays in the unique_ptr until everything has succeeded, so a failure frees it and
    // out stays null.
    auto image = std::make_unique<Image_RGB>();
    short result = checkScanSize();
    if (result == kOK)
        result = image->create(imageWidth(), imageHeight(), Image_RGB::RGB);
    if (result == kOK)
        result = convertInto(*image, &Image_ColorConverter::ycc2rgb);
    if (result != kOK)
        return result;
    out = image.release();
    return kOK;
}

short Exif_CompReader::readImageDIB(void* buffer, unsigned size) {
    if (!zerothIFD() || !exifIFD())
        return kWrongState;
    const int w = imageWidth(), h = imageHeight();
    Image_RGB target;
    short result = DIB_attach(target, buffer, size, w, h);
    if (result != kOK)
        return result;
    // The header goes in once the conversion has started, whatever its end.
    bool converting = false;
    result = convertInto(target, &Image_ColorConverter::ycc2dib, &converting);
    // The pixels belong to the caller, so the target lets go of them before it is destroyed.
    target.detach();
    if (converting)
        DIB_writeHeader(buffer, w, h);
    return result;
}

short Exif_CompReader::readImagePixMap(void* pixMap) {
    if (!zerothIFD() || !exifIFD())
        return kWrongState;
    Image_RGB target;
    short result = PixMap_attach(target, pixMap, imageWidth(), imageHeight());
    if (result == kOK)
        result = convertInto(target, &Image_ColorConverter::ycc2pix);
    target.detach();
    return result;
}
