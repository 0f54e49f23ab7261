/*
 * Opens a stream as JPEG/Exif or, failing that, as uncompressed Exif, and answers questions about
 * the image, its thumbnail and its tags. A successful open() keeps one reader alive and borrows
 * its 0th, 1st and Exif directories, which the tag queries then search. Image and thumbnail kinds
 * are worked out once, during open(), and stored in members. The queries share a few helpers that
 * compare a tag's type and count with what is expected before its value is copied out. Without an
 * open reader the directory pointers are null, and the helpers turn that into kNotExif.
 */
#include "EXIFINFO.h"

#include "EXIFCMPR.h"
#include "EXIFTAGS.h"
#include "EXIFUNCP.h"

#include <cstring>

using namespace LibExif;
using namespace TIFFType;

namespace {

// Presence, field type and count of a tag, in that order.
short check(const TIFF_Subfile* ifd, unsigned short tag, unsigned short type, unsigned count) {
    // The order decides which code the caller sees: a missing directory comes before a missing
    // tag, then a wrong type, then a wrong count. A tag with both a wrong type and a wrong count
    // reports kWrongType.
    if (!ifd) {
        return kNotExif;
    }
    const TIFF_DirectoryEntry* e = ifd->search(tag);
    if (!e) {
        return kTagAbsent;
    }
    if (e->type != type) {
        return kWrongType;
    }
    return e->count == count ? kOK : kWrongCount;
}

// Writes `out` only when both the check and the read succeed, so a caller's earlier value survives
// a failure.
template <typename Value> short shortValue(const TIFF_Subfile* ifd, unsigned short tag, Value& out) {
    unsigned short value = 0;
    short rc = check(ifd, tag, Short, 1);
    if (rc == kOK) {
        rc = ifd->valueAt(tag, &value);
    }
    if (rc == kOK) {
        out = static_cast<Value>(value);
    }
    return rc;
}

// `out` must have room for two elements: the numerator goes to out[0] and the denominator to
// out[1]. The division is left to the caller, and a zero denominator is passed on as read.
template <typename Word>
short rational(const TIFF_Subfile* ifd, unsigned short tag, unsigned short type, Word* out) {
    if (!out) {
        return kInvalidRequest;
    }
    TIFF_Rational value{};
    short rc = check(ifd, tag, type, 1);
    if (rc == kOK) {
        rc = ifd->valueAt(tag, &value);
    }
    if (rc == kOK) {
        // Copying the four bytes keeps the bit pattern whether Word is signed or not: numerator
        // bits 0xFFFFFFFF read through an int array give -1.
        std::memcpy(&out[0], &value.numerator, 4);
        std::memcpy(&out[1], &value.denominator, 4);
    }
    return rc;
}

} // namespace

Exif_Information::Exif_Information(IO_Stream& stream) : myStream(stream) {}

Exif_Information::~Exif_Information() {
    deleteReaders();
}

// The directory pointers come from the readers, so they are cleared in the same step. Nulling the
// readers makes a repeated call harmless.
void Exif_Information::deleteReaders() {
    delete myCompReader;
    delete myUncompReader;
    myCompReader = nullptr;
    myUncompReader = nullptr;
    my0thIFD = my1stIFD = myExifIFD = nullptr;
}

// Kinds, sizes and sampling factors keep their last values after this; the next open() resets
// them.
void Exif_Information::close() {
    if (myCompReader) {
        myCompReader->close();
    }
    if (myUncompReader) {
        myUncompReader->close();
    }
    deleteReaders();
}

// The JPEG reader goes first, and the uncompressed reader gets its turn only when that one fails
// with something other than kNotExif. Calling open() again is allowed, since it closes the
// previous readers and resets the results first.
short Exif_Information::open() {
    close();
    myImageKind = 0;
    myImageWidth = myImageHeight = myHFactor = myVFactor = 0;
    myThumbnailKind = kNoThumbnail;
    myThumbnailWidth = myThumbnailHeight = 0;
    myJPEGThumbnailLength = 0;

    const Exif_Reader* reader = nullptr;
    myCompReader = new Exif_CompReader(myStream);
    short rc = myCompReader->open();
    // kNotExif is final here: the stream is reported as kJPEGWithoutExif and is not tried as TIFF.
    if (rc == kNotExif) {
        deleteReaders();
        return kJPEGWithoutExif;
    }
    if (rc == kOK) {
        reader = myCompReader;
        myImageKind = kJPEG;
        myHFactor = myCompReader->maxHFactor;
        myVFactor = myCompReader->maxVFactor;
        myImageWidth = myCompReader->imageWidth();
        myImageHeight = myCompReader->imageHeight();
        if (myCompReader->firstIFD()) {
            myThumbnailWidth = myCompReader->thumbnailWidth();
            myThumbnailHeight = myCompReader->thumbnailHeight();
        }
    } else {
        deleteReaders();
        myUncompReader = new Exif_UncompReader(myStream);
        rc = myUncompReader->open();
        if (rc == kNotExif) {
            deleteReaders();
            return kTIFFWithoutExif;
        }
        if (rc == kOK) {
            reader = myUncompReader;
            myImageWidth = myUncompReader->imageWidth();
            myImageHeight = myUncompReader->imageHeight();
            if (myUncompReader->firstIFD()) {
                myThumbnailWidth = myUncompReader->thumbnailWidth();
                myThumbnailHeight = myUncompReader->thumbnailHeight();
            }
        } else {
            deleteReaders();
        }
    }
    // Reached with a null reader when both attempts failed; the second reader's own error code is
    // replaced by kUnsupported.
    if (!reader || !reader->zerothIFD()) {
        deleteReaders();
        return kUnsupported;
    }
    if (!reader->exifIFD()) {
        deleteReaders();
        return kNotExif;
    }
    my0thIFD = reader->zerothIFD();
    my1stIFD = reader->firstIFD();
    myExifIFD = reader->exifIFD();
    // A JPEG already has its kind and factors from its reader, so only uncompressed images are
    // classified by tags. An error there skips the thumbnail.
    if (myUncompReader && (rc = classifyImage())) {
        return rc;
    }
    return classifyThumbnail();
}

short Exif_Information::classifyImage() {
    const TIFF_Subfile& ifd = *my0thIFD;
    // Tested separately so that an absent tag gives kBadParameter; shortValue alone would return
    // kTagAbsent.
    if (!ifd.search(ExifTag::PhotometricInterpretation)) {
        deleteReaders();
        return kBadParameter;
    }
    unsigned short photometric = 0;
    if (short rc = shortValue(&ifd, ExifTag::PhotometricInterpretation, photometric)) {
        deleteReaders();
        return rc;
    }
    if (photometric == 6) {
        myImageKind = kYCbCr;
        if (!ifd.search(ExifTag::YCbCrSubSampling)) {
            deleteReaders();
            return kBadParameter;
        }
        unsigned short sampling[2] = {};
        if (check(&ifd, ExifTag::YCbCrSubSampling, Short, 2) ||
            ifd.valueAt(ExifTag::YCbCrSubSampling, sampling)) {
            return kBadParameter;
        }
        // Horizontal factor first, then vertical: a tag holding 2, 1 gives myHFactor 2 and
        // myVFactor 1.
        myHFactor = sampling[0];
        myVFactor = sampling[1];
        return kOK;
    }
    if (photometric != 2) {
        return kBadParameter;
    }
    // Chunky is the default when PlanarConfiguration is absent; if present, it must be 1 or 2.
    myImageKind = kRGBChunky;
    if (ifd.search(ExifTag::PlanarConfiguration)) {
        unsigned short planar = 0;
        if (shortValue(&ifd, ExifTag::PlanarConfiguration, planar) || (planar != 1 && planar != 2)) {
            return kBadParameter;
        }
        myImageKind = planar == 1 ? kRGBChunky : kRGBPlanar;
    }
    return kOK;
}

short Exif_Information::classifyThumbnail() {
    if (!my1stIFD) {
        return kOK;
    }
    const TIFF_Subfile& ifd = *my1stIFD;
    // The JPEG offset tag alone decides the kind. If the length tag is missing or malformed, the
    // length stays 0 and the result is still kOK.
    if (check(&ifd, ExifTag::JPEGInterchangeFormat, Long, 1) == kOK) {
        myThumbnailKind = kThumbnailJPEG;
        unsigned length = 0;
        if (check(&ifd, ExifTag::JPEGInterchangeFormatLength, Long, 1) == kOK &&
            ifd.valueAt(ExifTag::JPEGInterchangeFormatLength, &length) == kOK) {
            myJPEGThumbnailLength = length;
            // A length of 65535 passes and 65536 does not. Kind and length are already stored by
            // then, so they can be read despite the error code.
            if (length > 65535) {
                return kThumbnailTooLarge;
            }
        }
        return kOK;
    }
    unsigned short photometric = 0;
    // A thumbnail without a readable photometric value is not an error; its kind stays
    // kNoThumbnail.
    if (shortValue(&ifd, ExifTag::PhotometricInterpretation, photometric) != kOK) {
        return kOK;
    }
    if (photometric == 6) {
        myThumbnailKind = kThumbnailYCbCr;
        return kOK;
    }
    if (photometric != 2) {
        return kBadParameter;
    }
    myThumbnailKind = kThumbnailRGBChunky;
    // Looser than the image's rule: 2 selects planar, and another readable value leaves the kind
    // chunky. An unreadable tag withdraws the kind set above.
    if (ifd.search(ExifTag::PlanarConfiguration)) {
        unsigned short planar = 0;
        if (shortValue(&ifd, ExifTag::PlanarConfiguration, planar)) {
            myThumbnailKind = kNoThumbnail;
            return kBadParameter;
        }
        if (planar == 2) {
            myThumbnailKind = kThumbnailRGBPlanar;
        }
    }
    return kOK;
}

// `size` must cover the entry's whole count, which in TIFF includes the terminating NUL: a
// five-letter text has count 6 and needs 6 bytes.
short Exif_Information::text(const TIFF_Subfile* ifd, unsigned short tag, unsigned char* buffer,
                             unsigned size) const {
    if (!ifd) {
        return kNotExif;
    }
    const TIFF_DirectoryEntry* e = ifd->search(tag);
    if (!e) {
        return kTagAbsent;
    }
    if (e->type != Ascii) {
        return kWrongType;
    }
    if (e->count == 0) {
        return kWrongCount;
    }
    if (size < e->count || !buffer) {
        return kInvalidRequest;
    }
    return ifd->valueAt(tag, buffer);
}

short Exif_Information::fixed(const TIFF_Subfile* ifd, unsigned short tag, unsigned short type,
                              unsigned count, void* buffer, unsigned size) const {
    // Size is compared with the element count directly, which fits the one-byte Ascii and
    // Undefined types passed below. This test precedes the tag lookup, so a short buffer gives
    // kInvalidRequest even if the tag is absent.
    if (size < count || !buffer) {
        return kInvalidRequest;
    }
    if (short rc = check(ifd, tag, type, count)) {
        return rc;
    }
    return ifd->valueAt(tag, buffer);
}

short Exif_Information::imageOrientation(short& orientation) const {
    return shortValue(my0thIFD, ExifTag::Orientation, orientation);
}

// Gives the buffer size that imageMake needs. The field type is not checked here, so imageMake can
// still answer kWrongType after a count was returned.
short Exif_Information::getImageMakeCount(int& count) const {
    count = 0;
    if (!my0thIFD) {
        return kNotExif;
    }
    const TIFF_DirectoryEntry* e = my0thIFD->search(ExifTag::Make);
    if (!e) {
        return kTagAbsent;
    }
    count = static_cast<int>(e->count);
    return kOK;
}

short Exif_Information::imageMake(unsigned char* buffer, unsigned size) const {
    return text(my0thIFD, ExifTag::Make, buffer, size);
}

short Exif_Information::getImageModelCount(int& count) const {
    count = 0;
    if (!my0thIFD) {
        return kNotExif;
    }
    const TIFF_DirectoryEntry* e = my0thIFD->search(ExifTag::Model);
    if (!e) {
        return kTagAbsent;
    }
    count = static_cast<int>(e->count);
    return kOK;
}

short Exif_Information::imageModel(unsigned char* buffer, unsigned size) const {
    return text(my0thIFD, ExifTag::Model, buffer, size);
}

// Four characters with no terminator, so the buffer is not a C string.
short Exif_Information::imageExifVersion(unsigned char* buffer, unsigned size) const {
    return fixed(myExifIFD, ExifTag::ExifVersion, Undefined, 4, buffer, size);
}

// The 20 bytes are 19 characters of date and time plus the NUL.
short Exif_Information::imageDateTimeOriginal(unsigned char* buffer, unsigned size) const {
    return fixed(myExifIFD, ExifTag::DateTimeOriginal, Ascii, 20, buffer, size);
}

short Exif_Information::imageDateTimeDigitized(unsigned char* buffer, unsigned size) const {
    return fixed(myExifIFD, ExifTag::DateTimeDigitized, Ascii, 20, buffer, size);
}

short Exif_Information::imageComponentsConfiguration(unsigned char* buffer, unsigned size) const {
    return fixed(myExifIFD, ExifTag::ComponentsConfiguration, Undefined, 4, buffer, size);
}

short Exif_Information::imageCompressedBitsPerPixel(int* value) const {
    return rational(myExifIFD, ExifTag::CompressedBitsPerPixel, Rational, value);
}

short Exif_Information::imageShutterSpeedValue(int* value) const {
    return rational(myExifIFD, ExifTag::ShutterSpeedValue, SRational, value);
}

short Exif_Information::imageApertureValue(unsigned* value) const {
    return rational(myExifIFD, ExifTag::ApertureValue, Rational, value);
}

short Exif_Information::imageBrightnessValue(int* value) const {
    return rational(myExifIFD, ExifTag::BrightnessValue, SRational, value);
}

short Exif_Information::imageExposureBiasValue(int* value) const {
    return rational(myExifIFD, ExifTag::ExposureBiasValue, SRational, value);
}

short Exif_Information::imageMaxApertureValue(int* value) const {
    return rational(myExifIFD, ExifTag::MaxApertureValue, Rational, value);
}

short Exif_Information::imageSubjectDistance(int* value) const {
    return rational(myExifIFD, ExifTag::SubjectDistance, Rational, value);
}

short Exif_Information::imageMeteringMode(short& value) const {
    return shortValue(myExifIFD, ExifTag::MeteringMode, value);
}

short Exif_Information::imageLightSource(short& value) const {
    return shortValue(myExifIFD, ExifTag::LightSource, value);
}

short Exif_Information::imageFlash(short& value) const {
    return shortValue(myExifIFD, ExifTag::Flash, value);
}

short Exif_Information::imageFocalLength(int* value) const {
    return rational(myExifIFD, ExifTag::FocalLength, Rational, value);
}

// An exposure of 1/125 s stored as that fraction arrives as value[0] = 1 and value[1] = 125.
short Exif_Information::imageExposureTime(int* value) const {
    return rational(myExifIFD, ExifTag::ExposureTime, Rational, value);
}

short Exif_Information::imageFNumber(int* value) const {
    return rational(myExifIFD, ExifTag::FNumber, Rational, value);
}
