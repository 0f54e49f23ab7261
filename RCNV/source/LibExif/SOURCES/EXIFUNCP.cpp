/*
 * Opens a directory set from the stream and decodes the main image that its 0th IFD describes. For
 * RGB, bitmap and pixel-map output the photometric tag chooses between the RGB and the YCbCr strip
 * reader. Whole-image calls use a strip reader on the stack, while the line calls keep theirs in
 * the object, so the row position lasts from one call to the next. Bitmap and pixel-map output
 * share one template that moves 16-row strips into caller memory, and thumbnail calls pass
 * straight to Exif_Thumbnail. An open call must come first; reopening or closing discards line
 * reading in progress.
 */
#include "EXIFUNCP.h"

#include "DIBPIX.h"
#include "EXIFTHMB.h"
#include "IMAGE.h"
#include "TIFFRD.h"

using namespace LibExif;

// Bits per sample, compression, samples per pixel, rows per strip, resolution unit, chroma
// subsampling and chroma positioning. No count travels with the array, so the closing 0 marks its
// end and must stay last.
const unsigned short Exif_UncompReader::theYCCRequiredTags[] = {258, 259, 277, 278, 296, 530, 531, 0};

namespace {

// A SHORT or LONG x1 value, else 0.
unsigned shortOrLongValue(const TIFF_Subfile& ifd, unsigned short tag) {
    // Callers cannot tell a stored 0 from a missing or malformed tag; both come back as 0.
    const TIFF_DirectoryEntry* e = ifd.search(tag);
    unsigned value = 0;
    if (!e || e->count != 1 || (e->type != TIFFType::Short && e->type != TIFFType::Long) ||
        ifd.intValueAt(tag, &value) != kOK) {
        return 0;
    }
    return value;
}

} // namespace

Exif_UncompReader::Exif_UncompReader(IO_Stream& stream) : Exif_Reader(stream) {}

Exif_UncompReader::~Exif_UncompReader() {
    // The strip readers refer to the directories and the directories to the storage, which goes
    // last, as a member, once this body has run.
    deleteStripReaders();
    releaseSubfiles();
}

void Exif_UncompReader::deleteStripReaders() {
    delete myRGBReader;
    delete myYCCReader;
    // Null makes readLines create a new reader, so the next line call starts at row 0.
    myRGBReader = nullptr;
    myYCCReader = nullptr;
}

short Exif_UncompReader::openWith(bool tiffOnly) {
    // The strip readers refer to the directories about to be replaced.
    deleteStripReaders();
    // The assignment below destroys the previous storage, so its directories have to go before it.
    releaseSubfiles();
    // A fresh storage per opening: a storage opens once.
    myStorage = std::make_unique<TIFF_Storage>(myStream);
    return initializeSubfiles(*myStorage, tiffOnly);
}

short Exif_UncompReader::open() {
    return openWith(false);
}

short Exif_UncompReader::openTiff() {
    return openWith(true);
}

short Exif_UncompReader::close() {
    // The storage object itself stays until the next opening or the destructor, so storage() still
    // returns it after a close.
    deleteStripReaders();
    releaseSubfiles();
    return kOK;
}

short Exif_UncompReader::hasRGB() const {
    return my0thIFD && shortOrLongValue(*my0thIFD, ExifTag::PhotometricInterpretation) == 2 ? 1 : 0;
}

short Exif_UncompReader::hasYCC() const {
    return my0thIFD && shortOrLongValue(*my0thIFD, ExifTag::PhotometricInterpretation) == 6 ? 1 : 0;
}

short Exif_UncompReader::imageWidth() const {
    if (!my0thIFD) {
        return kWrongState;
    }
    // Values above 32767 come out negative: a width of 40000 is returned as -25536.
    return static_cast<short>(shortOrLongValue(*my0thIFD, ExifTag::ImageWidth));
}

short Exif_UncompReader::imageHeight() const {
    if (!my0thIFD) {
        return kWrongState;
    }
    return static_cast<short>(shortOrLongValue(*my0thIFD, ExifTag::ImageLength));
}

short Exif_UncompReader::imageOrientation() const {
    if (!my0thIFD) {
        return kWrongState;
    }
    const TIFF_DirectoryEntry* e = my0thIFD->search(ExifTag::Orientation);
    unsigned short value = 1;
    // The type is checked before the fetch because value has room for one SHORT. 1 is the TIFF
    // default: first row at the top, first column at the left.
    if (!e || e->type != TIFFType::Short || e->count != 1 ||
        my0thIFD->valueAt(ExifTag::Orientation, &value)) {
        return 1;
    }
    return static_cast<short>(value);
}

short Exif_UncompReader::readRGB(Image_RGB*& out) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    short rc = kOK;
    if (hasRGB()) {
        TIFF_RGBReader reader(*my0thIFD);
        if ((rc = reader.analyze())) {
            return rc;
        }
        return reader.readRGB(out);
    }
    if (hasYCC()) {
        TIFF_YCCReader reader(*my0thIFD);
        if ((rc = reader.analyze(theYCCRequiredTags, Exif_UncompYCCEntries))) {
            return rc;
        }
        return reader.readRGB(out);
    }
    return kUnsupported;
}

short Exif_UncompReader::readYCC(Image_YCC*& out) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    // The photometric tag is not consulted here, so for an image of another kind the result is
    // whatever the YCbCr analysis returns.
    TIFF_YCCReader reader(*my0thIFD);
    if (short rc = reader.analyze(theYCCRequiredTags, Exif_UncompYCCEntries)) {
        return rc;
    }
    return reader.readYCC(out);
}

namespace {

// Strip reading through a persistent reader: created and analysed on the first call, deleted once
// its image is complete or a call fails, so that the next call starts again at row 0.
template <typename Reader, typename Image, typename Analyze, typename Read>
short readLines(Reader*& reader, TIFF_Subfile& ifd, Image*& out, Analyze analyze, Read read) {
    // reader is a reference to the member pointer, so creating and deleting it here changes what
    // the next call finds.
    if (!reader) {
        reader = new Reader(ifd);
        if (short rc = analyze(*reader)) {
            delete reader;
            reader = nullptr;
            return rc;
        }
    }
    short rc = read(*reader, out);
    // The last strip returns kOK like the ones before it, and a further call would start over at
    // row 0, so the caller has to count rows to know when to stop.
    if (rc || reader->isCompleted()) {
        delete reader;
        reader = nullptr;
    }
    return rc;
}

} // namespace

short Exif_UncompReader::readRGBLines(Image_RGB*& out, unsigned lines) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    return readLines(
        myRGBReader, *my0thIFD, out, [](TIFF_RGBReader& r) { return r.analyze(); },
        [&](TIFF_RGBReader& r, Image_RGB*& image) { return r.readRGBLines(image, lines); });
}

short Exif_UncompReader::readYCCLines(Image_YCC*& out, unsigned lines) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    return readLines(
        myYCCReader, *my0thIFD, out,
        [](TIFF_YCCReader& r) { return r.analyze(theYCCRequiredTags, Exif_UncompYCCEntries); },
        [&](TIFF_YCCReader& r, Image_YCC*& image) { return r.readYCCLines(image, lines); });
}

template <typename Attach> short Exif_UncompReader::readImageInto(Attach attach, bool dib) {
    // The Exif IFD must be present although no tag is read from it here.
    if (!my0thIFD || !myExifIFD) {
        return kWrongState;
    }
    Image_RGB target;
    short rc = kOK;
    if (hasRGB()) {
        TIFF_RGBReader reader(*my0thIFD);
        // The size is known only after the analysis, so the caller's memory is wrapped between
        // analysis and the first strip. A failure up to here leaves nothing to detach.
        if ((rc = reader.analyze()) || (rc = attach(target, int(reader.width()), int(reader.height())))) {
            return rc;
        }
        while (rc == kOK && !reader.isCompleted()) {
            // Taken before the read, which moves the count on: a 40-row image delivered 16 rows at
            // a time stores its strips at rows 0, 16 and 32.
            const int first = int(reader.rowsDelivered());
            Image_RGB* strip = nullptr;
            // Leaves the loop instead of returning, so that the target is still detached below.
            if ((rc = reader.readRGBLines(strip, 16))) {
                break;
            }
            Exif_storeRGBRows(*strip, target, first);
            delete strip;
        }
    } else if (hasYCC()) {
        // The coefficients must be RATIONAL x3 when present.
        if (const TIFF_DirectoryEntry* e = my0thIFD->search(ExifTag::YCbCrCoefficients)) {
            if (e->type != TIFFType::Rational || e->count != 3) {
                return kBadParameter;
            }
        }
        TIFF_YCCReader reader(*my0thIFD);
        if ((rc = reader.analyze(theYCCRequiredTags, Exif_UncompYCCEntries)) ||
            (rc = attach(target, int(reader.width()), int(reader.height())))) {
            return rc;
        }
        Image_Rational coefficients[3];
        for (int i = 0; i < 3; ++i) {
            coefficients[i] = {reader.coefficients()[i].numerator, reader.coefficients()[i].denominator};
        }
        // The converter is set up once for the whole target and reused for each strip; a null one
        // is reported as kCapacityExhausted.
        std::unique_ptr<Image_ColorConverter> converter(dib ? Image_ColorConverter::ycc2dib(coefficients)
                                                            : Image_ColorConverter::ycc2pix(coefficients));
        rc = converter ? converter->initialize(&target, 0, 0, target.width, target.height)
                       : kCapacityExhausted;
        while (rc == kOK && !reader.isCompleted()) {
            Image_YCC* strip = nullptr;
            if ((rc = reader.readYCCLines(strip, 16)) == kOK) {
                // Unlike the RGB branch, no target row is passed: the arguments are the same for
                // each strip, so one converter has to serve the whole loop.
                rc = converter->copy(strip, 0, 0);
            }
            delete strip;
        }
    } else {
        return kUnsupported;
    }
    if (dib) {
        target.padding();
    }
    // The target merely wraps memory the caller owns, so it must let go before its destructor
    // runs, after a failed strip as well.
    target.detach();
    return rc;
}

short Exif_UncompReader::readImageDIB(void* buffer, unsigned size) {
    int width = 0, height = 0;
    // Separates failures before the buffer was wrapped, which write no header, from later ones,
    // which do. A header in the buffer is therefore no sign of success; the return code is.
    bool wrapped = false;
    short rc = readImageInto(
        [&](Image_RGB& target, int w, int h) {
            width = w;
            height = h;
            short attached = DIB_attach(target, buffer, size, w, h);
            wrapped = attached == kOK;
            return attached;
        },
        true);
    // The header goes in once the pixels were wrapped, also after a failing strip.
    if (wrapped) {
        DIB_writeHeader(buffer, width, height);
    }
    return rc;
}

short Exif_UncompReader::readImagePixMap(void* pixMap) {
    // There is no buffer size to pass and no header to write afterwards; false selects the
    // pixel-map converter and skips the padding step.
    return readImageInto([&](Image_RGB& target, int w, int h) { return PixMap_attach(target, pixMap, w, h); },
                         false);
}

short Exif_UncompReader::thumbnailWidth() const {
    // The second argument selects width or height; the third lets an error code come back in place
    // of a size.
    return Exif_Thumbnail::size(*this, false, true);
}

short Exif_UncompReader::thumbnailHeight() const {
    return Exif_Thumbnail::size(*this, true, true);
}

short Exif_UncompReader::thumbnailOrientation() const {
    return Exif_Thumbnail::orientation(*this);
}

short Exif_UncompReader::getCompThumbnail(void* buffer, unsigned size) const {
    return Exif_Thumbnail::getCompThumbnail(*this, buffer, size);
}

short Exif_UncompReader::readCompThumbnail(Image_YCC*& out) const {
    return Exif_Thumbnail::readCompThumbnail(*this, out);
}

short Exif_UncompReader::readThumbnail(Image_RGB*& out) {
    return Exif_Thumbnail::readRGB(*this, out);
}

short Exif_UncompReader::readThumbnail(Image_YCC*& out, short v) {
    return Exif_Thumbnail::readYCC(*this, out, v);
}

short Exif_UncompReader::readThumbnail(void* buffer, unsigned size) {
    return Exif_Thumbnail::readDIB(*this, buffer, size);
}

// A lone pointer means a pixel map, a pointer with a size a bitmap. An Image_RGB pointer that is
// not a modifiable variable cannot bind to the reference overload and would convert to void*,
// landing here.
short Exif_UncompReader::readThumbnail(void* pixMap) {
    return Exif_Thumbnail::readPixMap(*this, pixMap);
}
