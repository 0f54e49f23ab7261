// Readers of uncompressed images stored in TIFF strips, one directory at a time.
#pragma once

#include "TIFF.h"

// The base: basic parameters and the strip tables of one directory.
class TIFF_Reader {
public:
    explicit TIFF_Reader(TIFF_Subfile& subfile);
    ~TIFF_Reader();
    TIFF_Reader(const TIFF_Reader&) = delete;
    TIFF_Reader& operator=(const TIFF_Reader&) = delete;

    // 0 when PhotometricInterpretation equals expected, 1201 when it differs.
    short photometricInterpretation(unsigned short expected) const;
    short readBasicParams(unsigned short& compression, unsigned short& planar);
    short readBitsPerSample(unsigned short samples, unsigned short bits[]);
    short initializeSegments();
    void releaseSegments();
    bool isCompleted() const { return myRowsDelivered == myHeight; }

    unsigned width() const { return myWidth; }
    unsigned height() const { return myHeight; }
    unsigned rowsPerStrip() const { return myRowsPerStrip; }
    unsigned stripCount() const { return myStripCount; }
    unsigned rowsDelivered() const { return myRowsDelivered; }
    TIFF_Subfile& subfile() const { return mySubfile; }

    // The base reader's tag descriptions, also its defaults.
    static const TIFF_Entry theEntries[];

protected:
    // Every tag of the zero-terminated list must be present.
    short requireTags(const unsigned short* requiredTags) const;
    // Reads strip `strip` whole into the strip buffer at `at`; the byte count must be `expected`
    // (or at most `expected` and at least `minimum` when they differ).
    short readStrip(unsigned strip, unsigned at, unsigned minimum, unsigned expected);
    void forgetSize();

    TIFF_Subfile& mySubfile;
    unsigned myWidth = 0;
    unsigned myHeight = 0;
    unsigned myStripWidth = 0;
    unsigned myRowsPerStrip = 0;
    unsigned myStripCount = 0;
    unsigned* myStripOffsets = nullptr;
    unsigned* myStripByteCounts = nullptr;
    unsigned char* myStripBuffer = nullptr;
    unsigned myStripBufferSize = 0;
    unsigned myRowsDelivered = 0;
};
