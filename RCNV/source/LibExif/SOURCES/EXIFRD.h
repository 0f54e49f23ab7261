// Reads the set of directories that make up Exif metadata from a TIFF storage: the 0th IFD, its
// Exif, Interoperability and GPS IFDs, the 1st (thumbnail) IFD and the Exif and GPS IFDs hanging
// off the 1st IFD.
#pragma once

#include "EXIFTAGS.h"
#include "IOSTREAM.h"
#include "TIFF.h"

class Image_RGB;

class Exif_Reader {
public:
    explicit Exif_Reader(IO_Stream& stream);
    ~Exif_Reader();
    Exif_Reader(const Exif_Reader&) = delete;
    Exif_Reader& operator=(const Exif_Reader&) = delete;

    void releaseSubfiles();
    // Opens the storage and reads the directory set. With tiffOnly the Exif IFD is neither
    // required nor read. On failure every subfile is released.
    short initializeSubfiles(TIFF_Storage& storage, bool tiffOnly);
    // Decodes an uncompressed (RGB or YCbCr) thumbnail of the 1st IFD into a new image; out stays
    // null on failure and when there is no 1st IFD (result 0 then).
    short readThumbnail(Image_RGB*& out);

    // The directories read; null when absent. They refer to the storage passed in.
    TIFF_Subfile* zerothIFD() const { return my0thIFD; }
    TIFF_Subfile* firstIFD() const { return my1stIFD; }
    TIFF_Subfile* exifIFD() const { return myExifIFD; }
    TIFF_Subfile* gpsIFD() const { return myGPSIFD; }
    TIFF_Subfile* firstExifIFD() const { return my1stExifIFD; }
    TIFF_Subfile* firstGPSIFD() const { return my1stGPSIFD; }
    TIFF_Subfile* interoperabilityIFD() const { return myInteropIFD; }

    IO_Stream& stream() const { return myStream; }

protected:
    IO_Stream& myStream;
    TIFF_Subfile* my0thIFD = nullptr;
    TIFF_Subfile* my1stIFD = nullptr;
    TIFF_Subfile* myExifIFD = nullptr;
    TIFF_Subfile* myGPSIFD = nullptr;
    TIFF_Subfile* my1stExifIFD = nullptr;
    TIFF_Subfile* my1stGPSIFD = nullptr;
    TIFF_Subfile* myInteropIFD = nullptr;
};
