// Uncompressed Exif files: TIFF files whose 0th directory holds the main image in strips (chunky RGB,
// planar RGB or YCbCr data units) and which carry the Exif, Interoperability and GPS directories and
// a thumbnail in the first directory.
#pragma once

#include <memory>

#include "EXIFWR.h"
#include "TIFFWR.h"

// What the three writers share; PixelWriter lays out the main image.
template <class PixelWriter> class Exif_UncompWriter : public Exif_Writer {
public:
    ~Exif_UncompWriter();

    short open();
    short close();

    short writeGPSSubfiles();
    short writeRGB(const Image_RGB* rgb);

    using Exif_Writer::writeThumbnail;

protected:
    Exif_UncompWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                      const TIFF_Entry* exifEntries, const TIFF_Entry* defaultImageEntries);

    // The directory steps around the pixel writer's description of the image.
    template <class Describe> short writeSubfilesWith(Describe describe);
    // The rest of writeAll once the directories are written (or have failed with `written`).
    short finishAll(short written, const Image_RGB* image, const Image_RGB* thumbnail);

    unsigned short myByteOrder;
    std::unique_ptr<TIFF_Storage> myStorage;
    std::unique_ptr<PixelWriter> myPixelWriter;
};

// The two RGB layouts; a YCbCr image or a bitmap/pixel-map block goes through a packed RGB copy.
template <class PixelWriter> class Exif_UncompRGBFamily : public Exif_UncompWriter<PixelWriter> {
public:
    short writeSubfiles(const Image_RGB* rgb);
    short writeSubfiles(const Image_YCC* ycc);
    short writeSubfiles(void* block);
    short writeYCC(const Image_YCC* ycc);
    short writeImage(void* block);
    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail) {
        return this->finishAll(writeSubfiles(image), image, thumbnail);
    }

protected:
    Exif_UncompRGBFamily(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                         const TIFF_Entry* exifEntries);
};

class Exif_UncompRGBWriter : public Exif_UncompRGBFamily<TIFF_RGBWriter> {
public:
    Exif_UncompRGBWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                         const TIFF_Entry* exifEntries)
        : Exif_UncompRGBFamily(stream, byteOrder, imageEntries, exifEntries) {}
};

class Exif_UncompPlanarRGBWriter : public Exif_UncompRGBFamily<TIFF_PlanarRGBWriter> {
public:
    Exif_UncompPlanarRGBWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                               const TIFF_Entry* exifEntries)
        : Exif_UncompRGBFamily(stream, byteOrder, imageEntries, exifEntries) {}
};

class Exif_UncompYCCWriter : public Exif_UncompWriter<TIFF_YCCWriter> {
public:
    Exif_UncompYCCWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                         const TIFF_Entry* exifEntries);

    short setYCCParams(short hFactor, short vFactor, short positioning, const Image_Rational* coefficients);

    short writeSubfiles(const Image_RGB* rgb);
    short writeSubfiles(const Image_YCC* ycc);
    short writeSubfiles(void* block);
    short writeYCC(const Image_YCC* ycc);
    short writeImage(void* block);
    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail) {
        return finishAll(writeSubfiles(image), image, thumbnail);
    }
    short writeAll(const Image_YCC* image, const Image_RGB* thumbnail);

    static const TIFF_Entry tags[];

private:
    short writeSubfilesOfSize(int width, int height);
};

extern template class Exif_UncompWriter<TIFF_RGBWriter>;
extern template class Exif_UncompWriter<TIFF_PlanarRGBWriter>;
extern template class Exif_UncompWriter<TIFF_YCCWriter>;
extern template class Exif_UncompRGBFamily<TIFF_RGBWriter>;
extern template class Exif_UncompRGBFamily<TIFF_PlanarRGBWriter>;
