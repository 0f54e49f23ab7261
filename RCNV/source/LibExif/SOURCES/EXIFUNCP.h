// The reader of an uncompressed Exif (or plain) TIFF file: the directory set from offset 0 of its
// stream, the main image's size and orientation, and the main image whole or in strips.
#pragma once

#include "EXIFRD.h"

#include <memory>

class Image_RGB;
class Image_YCC;
class TIFF_RGBReader;
class TIFF_YCCReader;

class Exif_UncompReader : public Exif_Reader {
public:
    explicit Exif_UncompReader(IO_Stream& stream);
    ~Exif_UncompReader();

    // The directory set with the Exif IFD required.
    short open();
    // The directory set of a plain TIFF file.
    short openTiff();
    short close();

    short hasRGB() const;
    short hasYCC() const;
    // Sizes as signed 16-bit values; 1001 without a 0th IFD, 0 when the tag is not SHORT or LONG x1.
    short imageWidth() const;
    short imageHeight() const;
    short imageOrientation() const;

    short readRGB(Image_RGB*& out);
    short readRGBLines(Image_RGB*& out, unsigned lines);
    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, unsigned lines);

    // Tags a YCbCr main image must carry before it is decoded.
    static const unsigned short theYCCRequiredTags[];

    TIFF_Storage* storage() const { return myStorage.get(); }

private:
    short openWith(bool tiffOnly);
    void deleteStripReaders();

    std::unique_ptr<TIFF_Storage> myStorage;
    TIFF_RGBReader* myRGBReader = nullptr;
    TIFF_YCCReader* myYCCReader = nullptr;
};
