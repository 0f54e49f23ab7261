#include "EXIFUNCP.h"

#include "IMAGE.h"
#include "TIFFRD.h"

using namespace LibExif;

const unsigned short Exif_UncompReader::theYCCRequiredTags[] = {258, 259, 277, 278, 296, 530, 531, 0};

namespace {

// A SHORT or LONG x1 value, else 0.
unsigned shortOrLongValue(const TIFF_Subfile& ifd, unsigned short tag) {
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
    deleteStripReaders();
    releaseSubfiles();
}

void Exif_UncompReader::deleteStripReaders() {
    delete myRGBReader;
    delete myYCCReader;
    myRGBReader = nullptr;
    myYCCReader = nullptr;
}

short Exif_UncompReader::openWith(bool tiffOnly) {
    // The strip readers refer to the directories about to be replaced.
    deleteStripReaders();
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
    TIFF_YCCReader reader(*my0thIFD);
    if (short rc = reader.analyze(theYCCRequiredTags, Exif_UncompYCCEntries)) {
        return rc;
    }
    return reader.readYCC(out);
}

short Exif_UncompReader::readRGBLines(Image_RGB*& out, unsigned lines) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    if (!myRGBReader) {
        myRGBReader = new TIFF_RGBReader(*my0thIFD);
        if (short rc = myRGBReader->analyze()) {
            delete myRGBReader;
            myRGBReader = nullptr;
            return rc;
        }
    }
    short rc = myRGBReader->readRGBLines(out, lines);
    if (rc || myRGBReader->isCompleted()) {
        delete myRGBReader;
        myRGBReader = nullptr;
    }
    return rc;
}

short Exif_UncompReader::readYCCLines(Image_YCC*& out, unsigned lines) {
    out = nullptr;
    if (!my0thIFD) {
        return kWrongState;
    }
    if (!myYCCReader) {
        myYCCReader = new TIFF_YCCReader(*my0thIFD);
        if (short rc = myYCCReader->analyze(theYCCRequiredTags, Exif_UncompYCCEntries)) {
            delete myYCCReader;
            myYCCReader = nullptr;
            return rc;
        }
    }
    short rc = myYCCReader->readYCCLines(out, lines);
    if (rc || myYCCReader->isCompleted()) {
        delete myYCCReader;
        myYCCReader = nullptr;
    }
    return rc;
}
