// Writers of Exif structures: the base that owns and links the seven directories of an Exif file and
// writes its thumbnails, and the JPEG/Exif writer (SOI, APP1 with the TIFF structure, APP2, and a
// baseline JPEG of the main image).
#pragma once

#include <memory>

#include "IMAGE.h"
#include "IOSTREAM.h"
#include "JPEGWR.h"
#include "TIFF.h"

// A device-independent bitmap (40-byte header, 24-bit pixels behind it) or a direct-colour pixel-map
// record, as callers hand them over through void*.
struct Exif_ImageBlock {
    enum Kind { None, Bitmap, PixelMap };
    Kind kind = None;
    void* block = nullptr;
    int width = 0;
    int height = 0;

    // Recognises the block by its bitmap header or its pixel-map record.
    static Exif_ImageBlock recognize(void* block);
    // Attaches the block's pixels (DIB or pixmap layout); 1000 when it is neither kind.
    short attachTo(Image_RGB& rgb) const;
    // A new packed RGB copy of the block's pixels; null when it cannot be made.
    Image_RGB* packedCopy() const;
};

// Blocks of the caller's data for APP2 segments (not owned), written in registration order.
class Exif_APP2List {
public:
    // 1000 for a null block, a length of 0 or above 65533, or beyond the 512th block.
    short add(const void* data, unsigned length);
    // Each block as 0xFF 0xE2, its length + 2 (big-endian) and its bytes; the first error ends it.
    short write(IO_Stream& stream) const;
    unsigned short count() const { return myCount; }

    static constexpr unsigned short kMaxBlocks = 512;

private:
    struct Block {
        const void* data;
        unsigned short length;
    };
    unsigned short myCount = 0;
    Block myBlocks[kMaxBlocks];
};

class Exif_Writer {
public:
    explicit Exif_Writer(IO_Stream& stream);
    ~Exif_Writer();
    Exif_Writer(const Exif_Writer&) = delete;
    Exif_Writer& operator=(const Exif_Writer&) = delete;

    short initializeSubfiles(TIFF_Storage& storage);
    void releaseSubfiles();

    short addImageEntries();
    short putImageEntries(TIFF_Storage& storage);
    short writeExifSubfile();
    short writeGPSSubfile();
    short writeThumbnailExifSubfile();
    short writeThumbnailGPSSubfile();
    short addGPSEntries();
    short putGPSEntries(TIFF_Storage& storage);

    // Uncompressed thumbnails in the first directory; nothing is written for a null image.
    short writeThumbnail(const Image_RGB* rgb);
    short writeThumbnail(const Image_YCC* ycc);

    // Thumbnails of the five kinds: 1 RGB strip, 2 and 3 YCbCr strips (2x1 co-sited, 2x2 centred),
    // 4 and 5 JPEG (2x1 co-sited, 2x2 centred).
    short setThumbnailScaleFactor(int factor);
    short writeThumbnail(Image_RGB* rgb, unsigned short type);
    short writeThumbnail(Image_YCC* ycc, unsigned short type);
    short writeThumbnail(void* image, unsigned short type);
    short writeCompThumbnail(Image_YCC* ycc);

    short flushSubfile(TIFF_Subfile* subfile);
    short flushSubfiles();

    // The directories; callers add GPS, Interoperability and thumbnail Exif/GPS entries here before
    // the directories are written. Null while the writer is not open.
    TIFF_Subfile* zerothIFD() const { return my0thIFD; }
    TIFF_Subfile* firstIFD() const { return my1stIFD; }
    TIFF_Subfile* exifIFD() const { return myExifIFD; }
    TIFF_Subfile* gpsIFD() const { return myGPSIFD; }
    TIFF_Subfile* firstExifIFD() const { return my1stExifIFD; }
    TIFF_Subfile* firstGPSIFD() const { return my1stGPSIFD; }
    TIFF_Subfile* interoperabilityIFD() const { return myInteropIFD; }

    static const TIFF_Entry theRequired[];
    static const TIFF_Entry theGPSRequired[];
    static const TIFF_Entry theSegRequired[];
    static const TIFF_Entry theThumbnailTags[];
    // Values the writers put: 1, 2 and 6 as SHORT, 72 pixels per inch, components Y, Cb, Cr.
    static const unsigned short short1, short2, short6;
    static const TIFF_Rational resolution;
    static const unsigned char componentsConfiguration[4];

    // A quantisation entry q scaled by factor/1024, rounded half up, kept within 1 to 255.
    static short scaledEntry(short q, int factor);
    static void scaleTable(const short* table, int factor, short* scaled);

protected:
    // An uncompressed thumbnail: the first directory described and its strips written by PixelWriter.
    template <class PixelWriter, class Describe, class Write>
    short writeStripThumbnail(Describe describe, Write write);

    static bool hasEntries(const TIFF_Subfile* subfile) {
        return subfile != nullptr && subfile->entryCount() != 0;
    }
    // Drops a thumbnail directory that never reached the file.
    void deleteFirstIFD();
    // Drops a written thumbnail that no longer fits: its directories are not written again and the 0th
    // directory no longer links to it.
    short dropThumbnail();
    // Places a thumbnail's Exif or GPS directory and links it from the first directory.
    short placeThumbnailDirectory(TIFF_Subfile* subfile, unsigned short link);

    IO_Stream& myStream;
    TIFF_Subfile* my0thIFD = nullptr;
    TIFF_Subfile* my1stIFD = nullptr;
    TIFF_Subfile* myExifIFD = nullptr;
    TIFF_Subfile* myGPSIFD = nullptr;
    TIFF_Subfile* my1stExifIFD = nullptr;
    TIFF_Subfile* my1stGPSIFD = nullptr;
    TIFF_Subfile* myInteropIFD = nullptr;
    const TIFF_Entry* myImageEntries = nullptr;
    const TIFF_Entry* myExifEntries;
    const TIFF_Entry* myGPSEntries = nullptr;
    int myThumbnailScaleFactor = 1024;
};

// A JPEG file with Exif: SOI, APP1 (the TIFF structure at file byte 12), APP2 segments, then the
// baseline JPEG of the main image.
class Exif_CompWriter : public Exif_Writer {
public:
    Exif_CompWriter(IO_Stream& stream, unsigned short byteOrder, const TIFF_Entry* imageEntries,
                    const TIFF_Entry* exifEntries);
    ~Exif_CompWriter();

    short open();
    short close();

    short setYCCParams(short hFactor, short vFactor, short positioning, const Image_Rational* coefficients);
    short setPaddingType(short type);
    short setImageScaleFactor(int factor);
    short setAPP2(void* data, unsigned length);

    short writeSubfiles();
    short writeSubfiles(const Image_YCC* ycc);
    short writeSubfiles(const Image_RGB* rgb);
    short writeSubfiles(void* block);
    short writeGPSSubfiles();

    using Exif_Writer::writeThumbnail;

    short writeRGB(const Image_RGB* rgb);
    short writeYCC(const Image_YCC* ycc);
    short writeImage(void* block);
    short writeYCCWithDCT(const Image_YCC* ycc, const short* coefficients, unsigned* sizes);

    short writeAll(const Image_RGB* image, const Image_RGB* thumbnail);
    short writeAll(const Image_YCC* image, const Image_RGB* thumbnail);

    short openAPP1();
    short closeAPP1();
    short writeAPP2();
    short prepareTables();

    // The marker writer, for callers that register tables of their own before the main image.
    JPEG_JIFWriter& jifWriter() { return myWriter; }

    static const TIFF_Entry theExifRequiredTags[];

private:
    struct Coding {
        int codedWidth;
        int codedHeight;
        unsigned short frameWidth;
    };

    short codingOf(int width, int height, Coding& coding);
    short putPixelDimensions(int width, int height);
    short writeHeaders(const Coding& coding, int height);
    short writeConverted(const Image_RGB* rgb, Image_ColorConverter* converter, int width, int height);

    JPEG_JIFWriter myWriter;
    IO_Substream myExifView;
    std::unique_ptr<TIFF_Storage> myStorage;
    unsigned short myByteOrder;
    short myHFactor = 2;
    short myVFactor = 1;
    short myPositioning = 2;
    Image_Rational myCoefficients[3];
    Exif_APP2List myAPP2;
    int myImageScaleFactor = 1024;
    short myPaddingType = 1;
    // Scaled tables of the main image; the marker writer points at them until the file is closed.
    short myScaledTables[3][64];
};
