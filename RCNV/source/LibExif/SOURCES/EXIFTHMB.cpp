/*
 * Works out how the thumbnail in the 1st IFD is stored and delivers it as raw JPEG bytes, as an
 * RGB or YCbCr image, or as pixels in a caller's bitmap or pixel map. Exif_Thumbnail::kind picks
 * the route: JPEG data is copied into a memory stream and decoded from there, while uncompressed
 * data goes through the TIFF readers. decode joins both routes for readYCC and readInto. The
 * Exif_Reader must have read its directories beforehand. Without a 1st IFD the image-producing
 * calls report success and deliver nothing, whereas the calls for compressed data return
 * kWrongState.
 */
#include "EXIFTHMB.h"

#include "DIBPIX.h"
#include "IMAGE.h"
#include "JPEGRD.h"
#include "MEMOSTRM.h"
#include "TIFFRD.h"

#include <memory>

using namespace LibExif;

namespace {

bool isLong1(const TIFF_DirectoryEntry* e) {
    return e && e->type == TIFFType::Long && e->count == 1;
}

// A LONG x1 value: 1203 when the tag is absent, 1202 when it has another type or count.
short long1(const TIFF_Subfile& ifd, unsigned short tag, unsigned& value) {
    const TIFF_DirectoryEntry* e = ifd.search(tag);
    if (!e) {
        return kTagAbsent;
    }
    // Keeping "absent" apart from "malformed" matters to the callers: getCompThumbnail accepts a
    // missing offset but passes a malformed one on as an error.
    if (!isLong1(e) || ifd.valueAt(tag, &value) != kOK) {
        return kBadParameter;
    }
    return kOK;
}

// A SHORT or LONG x1 value.
bool shortOrLong1(const TIFF_Subfile& ifd, unsigned short tag, unsigned& value) {
    const TIFF_DirectoryEntry* e = ifd.search(tag);
    if (!e || e->count != 1 || (e->type != TIFFType::Short && e->type != TIFFType::Long)) {
        return false;
    }
    return ifd.intValueAt(tag, &value) == kOK;
}

// The JPEG thumbnail's bytes in a memory stream positioned at 0.
short loadJPEG(const TIFF_Subfile& first, unsigned offset, unsigned length, MemoStream& memory) {
    TIFF_Storage& storage = first.storage();
    short rc = kOK;
    // The chain stops at the first failure and rc keeps that step's code. The storage has to be
    // positioned before its stream is copied from.
    if ((rc = memory.initialize(length)) || (rc = storage.movePosition(offset)) ||
        (rc = storage.stream().copyTo(memory, length))) {
        return rc;
    }
    return memory.movePosition(0);
}

// Converts a YCbCr thumbnail into caller memory that `attach` wraps, with the BT.601 coefficients
// and co-sited chroma.
short convertYCC(Image_YCC& ycc, Image_RGB& target, Image_ColorConverter* converter) {
    // Both settings replace what the decoded image carried, so bitmap and pixel map output does
    // not follow the file's own positioning and coefficients.
    ycc.positioning = 2;
    short rc = ycc.setCoefficients(Image_DefaultCoefficients);
    if (rc == kOK) {
        // The area converted is the size of the target. Padding columns and rows that the planes
        // have beyond it are left out.
        rc = converter->initialize(&target, 0, 0, target.width, target.height);
    }
    if (rc == kOK) {
        rc = converter->copy(&ycc, 0, 0);
    }
    return rc;
}

// The decoded thumbnail in one of its two forms, with the size of the picture it shows.
struct Decoded {
    std::unique_ptr<Image_RGB> rgb;
    std::unique_ptr<Image_YCC> ycc;
    int width = 0, height = 0;
};

short decode(Exif_Reader& reader, Decoded& d) {
    short kind = 0;
    // The 1st IFD is dereferenced unchecked here; readYCC and readInto test for it before they
    // call.
    if (short rc = Exif_Thumbnail::kind(*reader.firstIFD(), kind)) {
        return rc;
    }
    if (kind == Exif_Thumbnail::kRGB) {
        Image_RGB* rgb = nullptr;
        if (short rc = reader.readThumbnail(rgb)) {
            return rc;
        }
        d.rgb.reset(rgb);
        // A null image with a success code occurs when there is no 1st IFD, which is ruled out by
        // now, so rgb can be used directly.
        d.width = rgb->width;
        d.height = rgb->height;
        return kOK;
    }
    Image_YCC* ycc = nullptr;
    if (kind == Exif_Thumbnail::kYCC) {
        TIFF_YCCReader yccReader(*reader.firstIFD());
        short rc = yccReader.analyze(Exif_YCCThumbnailRequiredTags, Exif_UncompYCCEntries);
        if (rc == kOK) {
            rc = yccReader.readYCC(ycc);
        }
        if (rc) {
            return rc;
        }
        d.width = ycc->width;
        d.height = ycc->height;
    } else {
        if (short rc = Exif_Thumbnail::readCompThumbnail(reader, ycc)) {
            return rc;
        }
        // The decoded planes are padded to whole chroma samples; the picture is the frame's size.
        d.width = Exif_Thumbnail::size(reader, false, false);
        d.height = Exif_Thumbnail::size(reader, true, false);
        // Falls back to the plane size when the reported size is missing or larger than the
        // planes. A 159 x 119 picture in 160 x 120 planes keeps 159 x 119, but a width tag of 320
        // over the same planes gives 160 x 120.
        if (d.width <= 0 || d.height <= 0 || d.width > ycc->width || d.height > ycc->height) {
            d.width = ycc->width;
            d.height = ycc->height;
        }
    }
    d.ycc.reset(ycc);
    return kOK;
}

} // namespace

short Exif_Thumbnail::kind(const TIFF_Subfile& first, short& kind) {
    kind = 0;
    // This tag is tested first, so a directory that carries both it and a JPEG offset counts as
    // uncompressed.
    if (first.search(ExifTag::PhotometricInterpretation)) {
        static const TIFF_Entry photometric = {ExifTag::PhotometricInterpretation, TIFFType::Short, 1,
                                               nullptr};
        unsigned short value = 0;
        if (short rc = photometric.get(&value, first)) {
            return rc;
        }
        // The enumerators double as the tag's own values, which is why the value can be compared
        // and cast directly.
        if (value != kRGB && value != kYCC) {
            return kUnsupported;
        }
        kind = static_cast<short>(value);
        return kOK;
    }
    if (first.search(ExifTag::JPEGInterchangeFormat)) {
        kind = kJPEG;
        return kOK;
    }
    return kBadParameter;
}

short Exif_Thumbnail::size(const Exif_Reader& reader, bool height, bool reportErrors) {
    const TIFF_Subfile* first = reader.firstIFD();
    if (!first) {
        return 0;
    }
    unsigned value = 0;
    if (shortOrLong1(*first, height ? ExifTag::ImageLength : ExifTag::ImageWidth, value)) {
        // Size tags in the directory win over the JPEG header. The result is a short, so 40000
        // becomes -25536, which decode rejects as not positive.
        return static_cast<short>(value);
    }
    unsigned offset = 0, length = 0;
    if (long1(*first, ExifTag::JPEGInterchangeFormat, offset) ||
        long1(*first, ExifTag::JPEGInterchangeFormatLength, length)) {
        return 0;
    }
    if (length > kMaxJPEGBytes) {
        // Only the height query reports an oversized thumbnail; a width query returns 0 even with
        // reportErrors. A reported code shares the return value with real sizes, so the caller
        // must tell them apart.
        return reportErrors && height ? kThumbnailTooLarge : 0;
    }
    MemoStream memory;
    short rc = loadJPEG(*first, offset, length, memory);
    JPEG_JIFReader jpeg(memory);
    if (rc == kOK) {
        rc = jpeg.analyze();
    }
    if (rc) {
        return reportErrors ? rc : 0;
    }
    // Each call loads and analyzes the JPEG data again, so asking for width and then height does
    // the work twice.
    return static_cast<short>(height ? jpeg.height : jpeg.width);
}

short Exif_Thumbnail::orientation(const Exif_Reader& reader) {
    const TIFF_Subfile* first = reader.firstIFD();
    const TIFF_DirectoryEntry* e = first ? first->search(ExifTag::Orientation) : nullptr;
    unsigned short value = 1;
    // Absent, mistyped and unreadable tags all give 1, the TIFF value for an image that needs no
    // turning.
    if (!e || e->type != TIFFType::Short || e->count != 1 || first->valueAt(ExifTag::Orientation, &value)) {
        return 1;
    }
    return static_cast<short>(value);
}

short Exif_Thumbnail::getCompThumbnail(const Exif_Reader& reader, void* buffer, unsigned size) {
    const TIFF_Subfile* first = reader.firstIFD();
    if (!first) {
        return kWrongState;
    }
    unsigned length = 0, offset = 0;
    if (short rc = long1(*first, ExifTag::JPEGInterchangeFormatLength, length)) {
        return rc;
    }
    // Tested before the buffer, so an empty thumbnail succeeds even with a null buffer.
    if (length == 0) {
        return kOK;
    }
    if (length > kMaxJPEGBytes) {
        return kThumbnailTooLarge;
    }
    if (size < length || buffer == nullptr) {
        return kInvalidRequest;
    }
    short rc = long1(*first, ExifTag::JPEGInterchangeFormat, offset);
    // Success here leaves the buffer untouched, so the result code alone does not prove that bytes
    // were copied.
    if (rc == kTagAbsent || (rc == kOK && offset == 0)) {
        return kOK; // nothing to copy
    }
    if (rc) {
        return rc;
    }
    TIFF_Storage& storage = first->storage();
    if ((rc = storage.movePosition(offset))) {
        return rc;
    }
    return storage.readByte(length, buffer);
}

short Exif_Thumbnail::readCompThumbnail(const Exif_Reader& reader, Image_YCC*& out) {
    out = nullptr;
    const TIFF_Subfile* first = reader.firstIFD();
    if (!first) {
        return kWrongState;
    }
    unsigned offset = 0, length = 0;
    short rc = long1(*first, ExifTag::JPEGInterchangeFormat, offset);
    // A missing offset is let through with offset still 0 and is then refused below as
    // kUnsupported, unlike in getCompThumbnail, where it counts as success.
    if (rc && rc != kTagAbsent) {
        return rc;
    }
    rc = long1(*first, ExifTag::JPEGInterchangeFormatLength, length);
    if (rc) {
        return rc == kTagAbsent ? kUnsupported : rc;
    }
    if (length > kMaxJPEGBytes) {
        return kThumbnailTooLarge;
    }
    // Four bytes is the least a JPEG stream can have: a two-byte start marker and a two-byte end
    // marker.
    if (offset == 0 || length < 4) {
        return kUnsupported;
    }
    MemoStream memory;
    if (short rc = loadJPEG(*first, offset, length, memory)) {
        return rc;
    }
    JPEG_JIFReader jpeg(memory);
    if (short rc = jpeg.analyze()) {
        return rc;
    }
    return jpeg.readYCC(out);
}

short Exif_Thumbnail::readRGB(Exif_Reader& reader, Image_RGB*& out) {
    out = nullptr;
    if (!reader.firstIFD()) {
        return kOK;
    }
    short kind = 0;
    if (short rc = Exif_Thumbnail::kind(*reader.firstIFD(), kind)) {
        return rc;
    }
    if (kind != kJPEG) {
        // Handles uncompressed YCbCr as well as RGB, so JPEG is the one kind left to decode here.
        return reader.readThumbnail(out);
    }
    Image_YCC* ycc = nullptr;
    if (short rc = readCompThumbnail(reader, ycc)) {
        return rc;
    }
    out = ycc->asRGB();
    delete ycc;
    return out ? kOK : kCapacityExhausted;
}

short Exif_Thumbnail::readYCC(Exif_Reader& reader, Image_YCC*& out, short v) {
    out = nullptr;
    // v is the vertical chroma factor; the horizontal factor of the result is 2 in either case.
    if (v != 1 && v != 2) {
        return kInvalidRequest;
    }
    if (!reader.firstIFD()) {
        return kOK;
    }
    short kind = 0;
    if (short rc = Exif_Thumbnail::kind(*reader.firstIFD(), kind)) {
        return rc;
    }
    if (kind == kRGB) {
        Image_RGB* rgb = nullptr;
        if (short rc = reader.readThumbnail(rgb)) {
            return rc;
        }
        // Takes ownership at once, so the RGB image is freed on each return below.
        std::unique_ptr<Image_RGB> source(rgb);
        auto ycc = std::make_unique<Image_YCC>(2, v);
        if (v == 2) {
            ycc->positioning = 1;
        }
        // Rounds up to an even number so that chroma samples cover whole pixel pairs: 159 becomes
        // 160 and 160 stays. The height needs this only when v is 2.
        const int w = (rgb->width + 1) & ~1;
        const int h = v == 2 ? (rgb->height + 1) & ~1 : rgb->height;
        short rc = ycc->create(w, h);
        if (rc == kOK) {
            rc = ycc->copyFromRGB(rgb);
        }
        if (rc) {
            return rc;
        }
        out = ycc.release();
        return kOK;
    }
    Decoded d;
    if (short rc = decode(reader, d)) {
        return rc;
    }
    // Planes that already have the wanted factors are handed over without copying; others are
    // resampled into a new image. The caller owns the result either way.
    if (d.ycc->hFactor == 2 && d.ycc->vFactor == v) {
        out = d.ycc.release();
        return kOK;
    }
    out = d.ycc->copy(2, v);
    return out ? kOK : kCapacityExhausted;
}

void Exif_storeRGBRows(const Image_RGB& rows, Image_RGB& target, int firstRow) {
    const bool dib = target.pixelType() == Image_RGB::DIB;
    for (int r = 0; r < rows.height; ++r) {
        const int y = firstRow + r;
        const unsigned char* src = rows.pixels + std::size_t(r) * rows.rowBytes;
        // A DIB is stored bottom row first: with height 120, picture row 0 goes to memory row 119.
        // The size_t cast keeps the offset from being computed in int.
        unsigned char* dst = target.pixels + std::size_t(dib ? target.height - 1 - y : y) * target.rowBytes;
        for (int x = 0; x < rows.width; ++x, src += 3) {
            // DIB pixels are three bytes in blue, green, red order; pixel map pixels are four
            // bytes, a zero followed by red, green, blue.
            if (dib) {
                *dst++ = src[2];
                *dst++ = src[1];
                *dst++ = src[0];
            } else {
                *dst++ = 0;
                *dst++ = src[0];
                *dst++ = src[1];
                *dst++ = src[2];
            }
        }
    }
}

namespace {

// The decoded thumbnail into caller memory that `attach` wraps as a bitmap or a pixel map.
template <typename Attach> short readInto(Exif_Reader& reader, Attach attach, bool dib, void* buffer) {
    if (!reader.firstIFD()) {
        return kOK;
    }
    Decoded d;
    if (short rc = decode(reader, d)) {
        return rc;
    }
    Image_RGB target;
    if (short rc = attach(target, d.width, d.height)) {
        return rc;
    }
    short rc = kOK;
    if (d.rgb) {
        Exif_storeRGBRows(*d.rgb, target, 0);
    } else {
        std::unique_ptr<Image_ColorConverter> converter(
            dib ? Image_ColorConverter::ycc2dib(Image_DefaultCoefficients)
                : Image_ColorConverter::ycc2pix(Image_DefaultCoefficients));
        rc = converter ? convertYCC(*d.ycc, target, converter.get()) : kCapacityExhausted;
    }
    if (rc == kOK && dib) {
        // Row padding and header are written after the pixels have succeeded, so a failed
        // conversion writes no header. Pixel map calls pass a null buffer, which this branch keeps
        // from being used.
        target.padding();
        DIB_writeHeader(buffer, d.width, d.height);
    }
    // The target merely borrows the caller's memory, so it is detached before its destructor runs,
    // after a failed conversion too.
    target.detach();
    return rc;
}

} // namespace

short Exif_Thumbnail::readDIB(Exif_Reader& reader, void* buffer, unsigned size) {
    // The flag has to agree with the attach function, because it selects the converter and whether
    // a header is written.
    return readInto(
        reader, [&](Image_RGB& target, int w, int h) { return DIB_attach(target, buffer, size, w, h); }, true,
        buffer);
}

short Exif_Thumbnail::readPixMap(Exif_Reader& reader, void* pixMap) {
    return readInto(
        reader, [&](Image_RGB& target, int w, int h) { return PixMap_attach(target, pixMap, w, h); }, false,
        nullptr);
}
