// Opens any Exif file on a stream, JPEG or TIFF, classifies the main image and the thumbnail by how
// they are stored, and answers the common shooting tags one call each with uniform checks of
// presence, field type and count.
#pragma once

#include "IOSTREAM.h"
#include "TIFF.h"

// Pointers to the two readers are held here, so forward declarations are enough. Source that
// deletes them needs the full class definitions, or their destructors would not run.
class Exif_CompReader;
class Exif_UncompReader;

// Holds the stream by reference, so the stream has to outlive the object. Copying is disabled
// because two copies would share the same raw reader pointers.
class Exif_Information {
public:
    // Image kinds.
    enum : unsigned char { kJPEG = 1, kRGBChunky = 2, kRGBPlanar = 3, kYCbCr = 4 };
    // Thumbnail kinds.
    enum : unsigned char {
        // Zero is also the initial value of myThumbnailKind. The two enumerations are numbered
        // differently: chunky RGB is 2 as an image kind but 1 as a thumbnail kind, and JPEG is 1
        // against 4, so values must not be compared across them.
        kNoThumbnail = 0,
        kThumbnailRGBChunky = 1,
        kThumbnailRGBPlanar = 2,
        kThumbnailYCbCr = 3,
        kThumbnailJPEG = 4
    };

    explicit Exif_Information(IO_Stream& stream);
    ~Exif_Information();
    Exif_Information(const Exif_Information&) = delete;
    Exif_Information& operator=(const Exif_Information&) = delete;

    // Until this has succeeded, the inline getters below return the member defaults: zero sizes
    // and null directories.
    short open();
    void close();

    short imageOrientation(short& orientation) const;
    // Call this before imageMake to size its buffer, since the Make text has no fixed length.
    short getImageMakeCount(int& count) const;
    short imageMake(unsigned char* buffer, unsigned size) const;
    short getImageModelCount(int& count) const;
    short imageModel(unsigned char* buffer, unsigned size) const;
    short imageExifVersion(unsigned char* buffer, unsigned size) const;
    short imageDateTimeOriginal(unsigned char* buffer, unsigned size) const;
    short imageDateTimeDigitized(unsigned char* buffer, unsigned size) const;
    short imageComponentsConfiguration(unsigned char* buffer, unsigned size) const;
    // The rational accessors write the numerator, then the denominator.
    short imageCompressedBitsPerPixel(int* value) const;
    // Needs room for two elements: a stored 7/2 fills value[0] with 7 and value[1] with 2.
    short imageShutterSpeedValue(int* value) const;
    short imageApertureValue(unsigned* value) const;
    short imageBrightnessValue(int* value) const;
    short imageExposureBiasValue(int* value) const;
    short imageMaxApertureValue(int* value) const;
    short imageSubjectDistance(int* value) const;
    short imageMeteringMode(short& value) const;
    short imageLightSource(short& value) const;
    short imageFlash(short& value) const;
    short imageFocalLength(int* value) const;
    short imageExposureTime(int* value) const;
    short imageFNumber(int* value) const;

    // Returns 0, which matches no image kind, while nothing has been classified.
    unsigned char imageKind() const { return myImageKind; }
    int imageWidth() const { return myImageWidth; }
    int imageHeight() const { return myImageHeight; }
    int horizontalSampling() const { return myHFactor; }
    int verticalSampling() const { return myVFactor; }
    unsigned char thumbnailKind() const { return myThumbnailKind; }
    int thumbnailWidth() const { return myThumbnailWidth; }
    int thumbnailHeight() const { return myThumbnailHeight; }
    unsigned jpegThumbnailLength() const { return myJPEGThumbnailLength; }

    const TIFF_Subfile* zerothIFD() const { return my0thIFD; }
    const TIFF_Subfile* firstIFD() const { return my1stIFD; }
    const TIFF_Subfile* exifIFD() const { return myExifIFD; }

private:
    void deleteReaders();
    short classifyImage();
    short classifyThumbnail();
    short text(const TIFF_Subfile* ifd, unsigned short tag, unsigned char* buffer, unsigned size) const;
    short fixed(const TIFF_Subfile* ifd, unsigned short tag, unsigned short type, unsigned count,
                void* buffer, unsigned size) const;

    IO_Stream& myStream;
    Exif_CompReader* myCompReader = nullptr;
    Exif_UncompReader* myUncompReader = nullptr;
    const TIFF_Subfile* my0thIFD = nullptr;
    const TIFF_Subfile* my1stIFD = nullptr;
    const TIFF_Subfile* myExifIFD = nullptr;
    unsigned char myImageKind = 0;
    int myImageWidth = 0;
    int myImageHeight = 0;
    // Both sampling factors start at 0 and not 1, so check them before dividing by them.
    int myHFactor = 0;
    int myVFactor = 0;
    unsigned char myThumbnailKind = kNoThumbnail;
    int myThumbnailWidth = 0;
    int myThumbnailHeight = 0;
    unsigned myJPEGThumbnailLength = 0;
};
