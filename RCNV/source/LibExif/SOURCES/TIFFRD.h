// Readers of uncompressed images stored in TIFF strips, one directory at a time.
#pragma once

#include "TIFF.h"

class Image_RGB;
class Image_YCC;
class Image_ColorConverter;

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

// 8-bit RGB, chunky or planar, uncompressed.
class TIFF_RGBReader : public TIFF_Reader {
public:
    explicit TIFF_RGBReader(TIFF_Subfile& subfile);

    short analyze();
    short analyze(const unsigned short* requiredTags);
    // The whole image, from row 0.
    short readRGB(Image_RGB*& out);
    // The next `lines` rows (fewer at the bottom); 1001 once every row is delivered.
    short readRGBLines(Image_RGB*& out, unsigned lines);
    // Fill `image` (its height in rows) from the rows delivered so far.
    short readChunkyRGB(Image_RGB& image);
    short readPlanarRGB(Image_RGB& image);

    unsigned short planarConfiguration() const { return myPlanar; }

private:
    short analyzeChecked(const unsigned short* requiredTags);
    short fill(Image_RGB*& out, unsigned rows);

    unsigned short myPlanar = 1;
};

// 8-bit chunky YCbCr with subsampling (1, 1), (2, 1) or (2, 2), uncompressed.
class TIFF_YCCReader : public TIFF_Reader {
public:
    explicit TIFF_YCCReader(TIFF_Subfile& subfile);

    short analyze();
    short analyze(const unsigned short* requiredTags, const TIFF_Entry* defaults);
    short readYCCParams(const TIFF_Entry* defaults);
    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, unsigned lines);
    // The whole image converted to RGB in 16-line strips.
    short readRGB(Image_RGB*& out);
    short readChunkyYCC(Image_YCC& image);

    const TIFF_Rational* coefficients() const { return myCoefficients; }
    unsigned short positioning() const { return myPositioning; }
    unsigned short horizontalFactor() const { return myHFactor; }
    unsigned short verticalFactor() const { return myVFactor; }

    // The reader's own defaults for 529-532.
    static const TIFF_Entry theYCCEntries[];

private:
    short analyzeChecked(const unsigned short* requiredTags, const TIFF_Entry* defaults);
    short fill(Image_YCC*& out, unsigned rows);
    unsigned unitBytes() const { return unsigned(myHFactor) * myVFactor + 2; }

    TIFF_Rational myCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
    unsigned short myPositioning = 1;
    unsigned short myHFactor = 2;
    unsigned short myVFactor = 2;
};
