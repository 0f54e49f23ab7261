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

    // The main image as a bitmap behind a 40-byte header in the caller's buffer, or into the
    // caller's direct-colour pixel map; both need the 0th and the Exif IFD.
    short readImageDIB(void* buffer, unsigned size);
    short readImagePixMap(void* pixMap);

    // The thumbnail family: a JPEG thumbnail's offset counts from the start of the stream. The sizes
    // report a failed copy or analysis of a JPEG thumbnail (and 1007 for the height of one over
    // 65535 bytes) in place of a size.
    short thumbnailWidth() const;
    short thumbnailHeight() const;
    short thumbnailOrientation() const;
    short getCompThumbnail(void* buffer, unsigned size) const;
    short readCompThumbnail(Image_YCC*& out) const;
    short readThumbnail(Image_RGB*& out);
    short readThumbnail(Image_YCC*& out, short v);
    short readThumbnail(void* buffer, unsigned size);
    short readThumbnail(void* pixMap);

    // Tags a YCbCr main image must carry before it is decoded.
    static const unsigned short theYCCRequiredTags[];

    TIFF_Storage* storage() const { return myStorage.get(); }

private:
    short openWith(bool tiffOnly);
    // Converts the main image into caller memory that `attach` wraps, 16 rows at a time.
    template <typename Attach> short readImageInto(Attach attach, bool dib);
    void deleteStripReaders();

    std::unique_ptr<TIFF_Storage> myStorage;
    TIFF_RGBReader* myRGBReader = nullptr;
    TIFF_YCCReader* myYCCReader = nullptr;
};
