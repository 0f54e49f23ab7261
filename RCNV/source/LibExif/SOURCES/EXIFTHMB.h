// The thumbnail family of the Exif readers, over a reader's 1st IFD: the thumbnail's size and
// orientation, the bytes of a JPEG thumbnail, and the decoded thumbnail as RGB, YCbCr, a bitmap or a
// pixel map. A JPEG thumbnail's offset counts from the start of the 1st IFD's storage (the TIFF
// header). The compressed and the uncompressed reader both answer through it.
#pragma once

#include "EXIFRD.h"

class Image_RGB;
class Image_YCC;

struct Exif_Thumbnail {
    // Kinds by how the thumbnail is stored.
    static constexpr short kRGB = 2;
    static constexpr short kYCC = 6;
    static constexpr short kJPEG = 34;

    // 2 RGB strips, 6 YCbCr strips, 34 JPEG; 1003 for another photometric value, 1202 for none.
    static short kind(const TIFF_Subfile& first, short& kind);

    // Width (or height) from tag 256 (257), else the JPEG thumbnail's frame; 0 without a 1st IFD.
    // Without reportErrors any failure gives 0; with it a JPEG thumbnail over 65535 bytes gives 0
    // for the width and 1007 for the height, and a failed copy or analysis gives its code.
    static short size(const Exif_Reader& reader, bool height, bool reportErrors);
    // Tag 274 when SHORT x1, else 1.
    static short orientation(const Exif_Reader& reader);

    // The JPEG thumbnail's bytes into the caller's buffer.
    static short getCompThumbnail(const Exif_Reader& reader, void* buffer, unsigned size);
    // The JPEG thumbnail decoded.
    static short readCompThumbnail(const Exif_Reader& reader, Image_YCC*& out);

    static short readRGB(Exif_Reader& reader, Image_RGB*& out);
    // An Image_YCC with sampling (2, v), v being 1 or 2.
    static short readYCC(Exif_Reader& reader, Image_YCC*& out, short v);
    // A bitmap behind a 40-byte header in the caller's buffer of `size` bytes.
    static short readDIB(Exif_Reader& reader, void* buffer, unsigned size);
    // The caller's direct-colour pixel map.
    static short readPixMap(Exif_Reader& reader, void* pixMap);

    // Largest JPEG thumbnail a reader accepts.
    static constexpr unsigned kMaxJPEGBytes = 65535;
};

// Stores the rows of a plain RGB image into caller memory wrapped as a bitmap (bottom-up rows of
// B, G, R) or a pixel map (0, R, G, B), from picture row `firstRow` of the target on.
void Exif_storeRGBRows(const Image_RGB& rows, Image_RGB& target, int firstRow);
