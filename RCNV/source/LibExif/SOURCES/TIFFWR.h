// Uncompressed image data in the strips of one TIFF directory: chunky RGB, planar RGB and YCbCr data
// units, and the copyist that moves strips from one file into another.
#pragma once

#include "IMAGE.h"
#include "TIFF.h"

// Strip bookkeeping shared by the image writers.
class TIFF_Writer {
public:
    explicit TIFF_Writer(TIFF_Subfile& subfile) : mySubfile(subfile) {}
    ~TIFF_Writer() { releaseSegments(); }
    TIFF_Writer(const TIFF_Writer&) = delete;
    TIFF_Writer& operator=(const TIFF_Writer&) = delete;

    void releaseSegments();
    // Allocates the offset and byte-count arrays for the strip count of the StripOffsets entry.
    short initializeSegments();
    // Puts the sizes and the strip arrays and rewrites the directory.
    short writeSegments(unsigned width, unsigned height, unsigned rowsPerStrip);

    TIFF_Subfile& subfile() const { return mySubfile; }
    unsigned stripCount() const { return myStripCount; }

    static const TIFF_Entry theRequiredTags[];
    static const TIFF_Entry theGPSRequired[];
    static const unsigned short photometricRGB;
    static const unsigned short photometricYCC;

protected:
    // Adds StripOffsets and StripByteCounts for `computed` strips unless the directory has them.
    short addStripEntries(unsigned long long computed);
    // Appends one strip at the end of the file and records it as strip i.
    short appendStrip(unsigned i, const unsigned char* data, unsigned size);
    // Describes an RGB image (chunky or planar); with gpsEntries the directory becomes the storage's
    // first one and a GPS directory is linked to it.
    short describeRGB(int width, int height, bool planar, const TIFF_Entry* gpsEntries,
                      TIFF_Storage* storage);
    // The same for an image (1000 when null) and, with the GPS form, entries (1000 when null).
    short describeRGB(const Image_RGB* rgb, bool planar, bool gps, const TIFF_Entry* gpsEntries,
                      TIFF_Storage* storage);
    // Makes the directory the storage's first and writes a GPS directory linked by GPSInfo.
    short linkGPS(const TIFF_Entry* gpsEntries, TIFF_Storage& storage);

    TIFF_Subfile& mySubfile;
    unsigned* myStripOffsets = nullptr;
    unsigned* myStripByteCounts = nullptr;
    unsigned myStripCount = 0;
};

// Chunky 8-bit RGB (PhotometricInterpretation 2).
class TIFF_RGBWriter : public TIFF_Writer {
public:
    explicit TIFF_RGBWriter(TIFF_Subfile& subfile) : TIFF_Writer(subfile) {}

    short writeInformation(const Image_RGB* rgb) { return describeRGB(rgb, false, false, nullptr, nullptr); }
    short writeInformation(int width, int height) {
        return describeRGB(width, height, false, nullptr, nullptr);
    }
    short writeRGB(const Image_RGB* rgb);
    // Describes the image as the storage's first directory with a GPS directory linked to it.
    short writeGPSInfo(const Image_RGB* rgb, const TIFF_Entry* gpsEntries, TIFF_Storage& storage) {
        return describeRGB(rgb, false, true, gpsEntries, &storage);
    }
};

// 8-bit RGB in three planes (PlanarConfiguration 2).
class TIFF_PlanarRGBWriter : public TIFF_Writer {
public:
    explicit TIFF_PlanarRGBWriter(TIFF_Subfile& subfile) : TIFF_Writer(subfile) {}

    short writeInformation(const Image_RGB* rgb) { return describeRGB(rgb, true, false, nullptr, nullptr); }
    short writeInformation(int width, int height) {
        return describeRGB(width, height, true, nullptr, nullptr);
    }
    short writeRGB(const Image_RGB* rgb);
    short writeGPSInfo(const Image_RGB* rgb, const TIFF_Entry* gpsEntries, TIFF_Storage& storage) {
        return describeRGB(rgb, true, true, gpsEntries, &storage);
    }

    static const TIFF_Entry tag[];
};

// 8-bit YCbCr in TIFF data units (PhotometricInterpretation 6).
class TIFF_YCCWriter : public TIFF_Writer {
public:
    explicit TIFF_YCCWriter(TIFF_Subfile& subfile);

    short writeInformation(const Image_YCC* ycc);
    short writeInformation(const Image_YCC* ycc, const TIFF_Entry* extra);
    short writeInformation(unsigned width, unsigned height, const TIFF_Entry* extra);
    short writeYCC(const Image_YCC* ycc);
    // Converts with the writer's coefficients, one strip at a time.
    short writeRGB(const Image_RGB* rgb);
    short writeGPSInfo(const Image_YCC* ycc, const TIFF_Entry* gpsEntries, TIFF_Storage& storage);

    short setYCCParams(short hFactor, short vFactor, short positioning, const Image_Rational* coefficients);
    short getYCCParams(short& hFactor, short& vFactor, short& positioning,
                       const Image_Rational*& coefficients) const;

    // Checks and stores YCbCr parameters as the writers take them: factors 1 or 2 with the horizontal
    // at least the vertical, positioning 1 or 2, coefficients (null: the defaults) with non-zero
    // denominators, copied from the third to the first. What was stored before a bad value stays.
    static short storeYCCParams(short hFactor, short vFactor, short positioning,
                                const Image_Rational* coefficients, short& storedH, short& storedV,
                                short& storedPositioning, Image_Rational storedCoefficients[3]);

    static const TIFF_Entry tags[];

private:
    short takeParamsOf(const Image_YCC* ycc);
    short describe(unsigned width, unsigned height, const TIFF_Entry* extra, bool gpsLink);

    short myHFactor = 2;
    short myVFactor = 1;
    short myPositioning = 2;
    Image_Rational myCoefficients[3];
};

// Copies the strips of a source directory to the end of the destination's file and points the
// destination's strip entries at them.
class TIFF_Copyist {
public:
    TIFF_Copyist(TIFF_Subfile& source, TIFF_Subfile& destination)
        : mySource(source), myDestination(destination) {}
    short copy() const;

private:
    TIFF_Subfile& mySource;
    TIFF_Subfile& myDestination;
};
