// The reader of an Exif JPEG file: the marker walk up to the start of scan with the first Exif APP1
// segment's directory set and the list of APP2 segments, the displayed size and orientation, the
// YCbCr parameters, the main image decoded into YCbCr, RGB, a bitmap or a pixel map, and the
// thumbnail family.
#pragma once

#include "EXIFRD.h"
#include "IOSTREAM.h"
#include "JPEGRD.h"
#include "TIFF.h"

#include <memory>

class Image_ColorConverter;
class Image_RGB;
class Image_YCC;
struct Image_Rational;

class Exif_CompReader : public Exif_Reader, public JPEG_JIFReader {
public:
    static constexpr int kMaxAPP2 = 512;

    struct APP2Block {
        unsigned offset;       // stream offset just after the segment's length field
        unsigned short length; // payload bytes: segment length - 2
    };

    explicit Exif_CompReader(IO_Stream& stream);
    ~Exif_CompReader();

    short open();
    // The same walk; on any failure the reader is closed. Always 0: the caller tests the subfiles.
    short openView();
    short close();

    short readSegment(unsigned short marker);
    short checkComplete();
    short readAPP1();
    short readAPP2();
    // Copies APP2 payload number `index` into buffer (1000 when size is below its length).
    short readAPP2(short index, void* buffer, unsigned short size);
    unsigned short app2Count() const { return myAPP2Count; }
    const APP2Block& app2Block(int index) const { return myAPP2[index]; }

    short imageOrientation() const;
    // The displayed size: the Exif pixel dimensions when they fit inside the coded frame (and the size
    // mode is 0), else the frame's size; 1001 without an Exif IFD.
    short imageWidth() const { return displayedSize(false); }
    short imageHeight() const { return displayedSize(true); }
    unsigned short GetSOFWidth() const { return width; }
    unsigned short GetSOFHeight() const { return height; }
    // Tags 40962 / 40963 when SHORT or LONG x1, else 0xFFFFFFFF.
    unsigned GetPixelXDimension() const;
    unsigned GetPixelYDimension() const;
    void SetImageSizeMode(short mode) { myImageSizeMode = mode; }
    short GetImageSizeMode() const { return myImageSizeMode; }

    short thumbnailWidth() const;
    short thumbnailHeight() const;
    short thumbnailOrientation() const;
    short getCompThumbnail(void* buffer, unsigned size) const;
    short readCompThumbnail(Image_YCC*& out) const;
    short readThumbnail(Image_RGB*& out);
    short readThumbnail(Image_YCC*& out, short v);
    short readThumbnail(void* buffer, unsigned size);
    short readThumbnail(void* pixMap);

    // planes[0..2]: the output plane of each scan component from ComponentsConfiguration, planes[3] 255.
    short readParams(unsigned char* planes, TIFF_Rational* coefficients, unsigned short* positioning);

    short readYCC(Image_YCC*& out);
    short readYCCLines(Image_YCC*& out, unsigned lines);
    short readRGB(Image_RGB*& out);
    short readImageDIB(void* buffer, unsigned size);
    short readImagePixMap(void* pixMap);

    const TIFF_Rational* coefficients() const { return myCoefficients; }
    unsigned short positioning() const { return myPositioning; }
    TIFF_Storage* storage() const { return myStorage.get(); }

private:
    short walk();
    short prepareStrips();
    // The coefficients read, as the image buffers keep them.
    void imageCoefficients(Image_Rational* out) const;
    // A strip of the JPEG reader given the parameters read; the strip is freed on failure.
    short nextStrip(Image_YCC*& strip, unsigned lines);
    short displayedSize(bool height) const;
    // Decodes the displayed picture into target through converter, strip by strip.
    short convertMainImage(Image_RGB& target, Image_ColorConverter& converter);
    // The parameters, a converter of the factory for them, and the picture converted into target.
    short convertInto(Image_RGB& target, Image_ColorConverter* (*factory)(const Image_Rational*),
                      bool* converting = nullptr);

    std::unique_ptr<IO_Substream> myAPP1Window;
    std::unique_ptr<TIFF_Storage> myStorage;
    TIFF_Rational myCoefficients[3] = {{299, 1000}, {587, 1000}, {114, 1000}};
    unsigned short myPositioning = 1;
    unsigned char myPlanes[4] = {0, 1, 2, 255};
    unsigned short myAPP2Count = 0;
    APP2Block myAPP2[kMaxAPP2] = {};
    short myImageSizeMode = 0;
};
