#include "TIFFRD.h"

#include "EXIFTAGS.h"

#include <cstdint>

using namespace LibExif;
using namespace TIFFType;

namespace {
const unsigned short theOne = 1;
const unsigned short theTwo = 2;
const unsigned theAllRows = 4294967295u;
} // namespace

const TIFF_Entry TIFF_Reader::theEntries[] = {
    {256, ShortOrLong, 1, nullptr},
    {257, ShortOrLong, 1, nullptr},
    {277, Short, 1, &theOne},
    {259, Short, 1, &theOne},
    {262, Short, 1, nullptr},
    {273, ShortOrLong | kTIFFVariableCount, 1, nullptr},
    {278, ShortOrLong, 1, &theAllRows},
    {279, ShortOrLong | kTIFFVariableCount, 1, nullptr},
    {282, Rational, 1, nullptr},
    {283, Rational, 1, nullptr},
    {284, Short, 1, &theOne},
    {296, Short, 1, &theTwo},
    {0, 0, 0, nullptr},
};

TIFF_Reader::TIFF_Reader(TIFF_Subfile& subfile) : mySubfile(subfile) {}

TIFF_Reader::~TIFF_Reader() {
    releaseSegments();
}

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

short TIFF_Reader::requireTags(const unsigned short* requiredTags) const {
    for (const unsigned short* t = requiredTags; t && *t != 0; ++t) {
        if (!mySubfile.search(*t)) {
            return kTagAbsent;
        }
    }
    return kOK;
}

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
    const TIFF_DirectoryEntry* e = mySubfile.search(ExifTag::BitsPerSample);
    if (!e) {
        if (samples != 1) {
            return kWrongCount;
        }
        bits[0] = 1;
        return kOK;
    }
    const TIFF_Entry exact = {ExifTag::BitsPerSample, Short, samples, nullptr};
    return exact.get(bits, mySubfile);
}

short TIFF_Reader::initializeSegments() {
    releaseSegments();
    const TIFF_DirectoryEntry* offsets = mySubfile.search(ExifTag::StripOffsets);
    const TIFF_DirectoryEntry* counts = mySubfile.search(ExifTag::StripByteCounts);
    if (!offsets || !counts) {
        return kTagAbsent;
    }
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
        if (std::uint64_t(myStripOffsets[i]) + myStripByteCounts[i] > streamSize) {
            releaseSegments();
            return kBadParameter;
        }
    }
    myRowsPerStrip = rows < myHeight ? rows : myHeight;
    myStripWidth = myWidth;
    return kOK;
}

short TIFF_Reader::readStrip(unsigned strip, unsigned at, unsigned minimum, unsigned expected) {
    if (strip >= myStripCount) {
        return kBadParameter;
    }
    unsigned bytes = myStripByteCounts[strip];
    if (bytes < minimum || bytes > expected || std::uint64_t(at) + bytes > myStripBufferSize) {
        return kBadParameter;
    }
    if (short rc = mySubfile.storage().movePosition(myStripOffsets[strip])) {
        return rc;
    }
    return mySubfile.storage().readByte(bytes, myStripBuffer + at);
}
