/*
 * Builds the tree of directories reachable from the first IFD of a TIFF storage and decodes an
 * uncompressed thumbnail from it. initializeSubfiles opens the storage, reads the 0th IFD and
 * follows its links, while one DirectorySet remembers the offsets so that a circular chain ends in
 * an error. The directories are heap objects owned through raw member pointers, and a failure part
 * way releases them all. readThumbnail depends on that state and uses the 1st IFD alone, trying
 * RGB first and YCbCr second.
 */
#include "EXIFRD.h"

#include "IMAGE.h"
#include "TIFFRD.h"

#include <memory>
#include <vector>

using namespace LibExif;

namespace {

// A pointer tag followed only when it is LONG x1.
bool pointerAt(const TIFF_Subfile& ifd, unsigned short tag, unsigned& offset) {
    const TIFF_DirectoryEntry* e = ifd.search(tag);
    if (!e || e->type != TIFFType::Long || e->count != 1) {
        return false;
    }
    return ifd.valueAt(tag, &offset) == kOK;
}

// Reads the directories of one file; an offset met twice is a loop and is refused.
class DirectorySet {
public:
    explicit DirectorySet(TIFF_Storage& storage) : myStorage(storage) {}

    short read(unsigned offset, TIFF_Subfile*& out) {
        // A linear search is enough, as initializeSubfiles reads at most seven directories per
        // set.
        for (unsigned seen : myVisited) {
            if (seen == offset) {
                return kNotTIFF;
            }
        }
        myVisited.push_back(offset);
        auto ifd = std::make_unique<TIFF_Subfile>(myStorage);
        if (short rc = ifd->read(offset)) {
            return rc;
        }
        out = ifd.release();
        return kOK;
    }

    // A pointed-to directory that cannot be read means "not Exif", except for exhausted capacity.
    short readPointed(unsigned offset, TIFF_Subfile*& out) {
        // A repeated offset changes its code here: an Exif pointer leading back to the 0th IFD
        // gives kNotExif, while a next-IFD link doing so gives kNotTIFF.
        short rc = read(offset, out);
        return rc == kOK || rc == kCapacityExhausted ? rc : kNotExif;
    }

private:
    TIFF_Storage& myStorage;
    std::vector<unsigned> myVisited;
};

} // namespace

Exif_Reader::Exif_Reader(IO_Stream& stream) : myStream(stream) {}

Exif_Reader::~Exif_Reader() {
    releaseSubfiles();
}

void Exif_Reader::releaseSubfiles() {
    // A new subfile member must be added to this list or it leaks. Nulling the pointers makes a
    // second release harmless, as when the destructor follows a failed read.
    for (TIFF_Subfile** p :
         {&my0thIFD, &my1stIFD, &myExifIFD, &myGPSIFD, &my1stExifIFD, &my1stGPSIFD, &myInteropIFD}) {
        delete *p;
        *p = nullptr;
    }
}

short Exif_Reader::initializeSubfiles(TIFF_Storage& storage, bool tiffOnly) {
    releaseSubfiles();
    short rc = storage.open();
    if (rc) {
        return rc;
    }
    auto fail = [this](short code) {
        releaseSubfiles();
        return code;
    };
    DirectorySet set(storage);
    if ((rc = set.read(storage.firstIFDOffset(), my0thIFD))) {
        return fail(rc);
    }

    unsigned exifOffset = 0;
    bool hasExif = Exif_CompEntries->get(ExifTag::ExifIFDPointer, &exifOffset, *my0thIFD) == kOK;
    if (!tiffOnly) {
        if (!hasExif) {
            return fail(kNotExif);
        }
        if ((rc = set.readPointed(exifOffset, myExifIFD))) {
            return fail(rc);
        }
        unsigned interop = 0;
        // An absent or mistyped pointer is skipped without error, but one that is followed and
        // cannot be read fails the whole call.
        if (pointerAt(*myExifIFD, ExifTag::InteroperabilityIFDPointer, interop) &&
            (rc = set.readPointed(interop, myInteropIFD))) {
            return fail(rc);
        }
    }

    if (unsigned next = my0thIFD->nextIFDOffset(); next != 0) {
        if ((rc = set.read(next, my1stIFD))) {
            return fail(rc);
        }
    }

    // GPS directories and the 1st IFD are read with tiffOnly too, so damage there still fails the
    // call.
    unsigned gps = 0;
    if (pointerAt(*my0thIFD, ExifTag::GPSInfoIFDPointer, gps) && (rc = set.readPointed(gps, myGPSIFD))) {
        return fail(rc);
    }

    if (my1stIFD) {
        unsigned offset = 0;
        if (pointerAt(*my1stIFD, ExifTag::ExifIFDPointer, offset) &&
            (rc = set.readPointed(offset, my1stExifIFD))) {
            return fail(rc);
        }
        if (pointerAt(*my1stIFD, ExifTag::GPSInfoIFDPointer, offset) &&
            (rc = set.readPointed(offset, my1stGPSIFD))) {
            return fail(rc);
        }
    }
    return kOK;
}

short Exif_Reader::readThumbnail(Image_RGB*& out) {
    out = nullptr;
    if (!my1stIFD) {
        return kOK;
    }
    TIFF_RGBReader rgb(*my1stIFD);
    short rc = rgb.analyze();
    if (rc == kOK) {
        return rgb.readRGB(out);
    }
    // Just this code means "not RGB, try YCbCr"; other errors go straight to the caller.
    if (rc != kWrongPhotometric) {
        return rc;
    }
    TIFF_YCCReader ycc(*my1stIFD);
    // This list leaves out tag 530, so a missing subsampling tag is not refused by it.
    if ((rc = ycc.analyze(Exif_ThumbnailRequiredTags, Exif_UncompYCCEntries))) {
        return rc;
    }
    Image_YCC* image = nullptr;
    if ((rc = ycc.readYCC(image))) {
        return rc;
    }
    out = image->asRGB();
    delete image;
    return out ? kOK : kCapacityExhausted;
}
