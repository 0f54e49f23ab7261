// HEIF questions over a file held whole in memory: is it HEIF, where are its Exif, XMP and embedded
// JPEG items, what size, bit depth and rotation has its primary image; and setting that rotation.
// Results: 0 success, 8 not found, -1 failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RCNV.h"
#include "exif.h" // _ELIB_RD_HEIF_INFO

extern "C" {

// 1 when the first box is an "ftyp" whose major or a compatible brand is "heix" or "heic", else 0.
RCNV_EXPORT int IsHeifFormat(const unsigned char* data, unsigned long length);

// The first "Exif" item: *exif = its Exif data (after the item's 4-byte TIFF-header offset field),
// *tiffHeaderOffset = the low 16 bits of that field, *size = the item length - 4. The item lies
// inside the buffer; -1 when it does not or is shorter than 4 bytes. With a null exif nothing is
// written. tiffHeaderOffset and size may be null. The TIFF-header offset is not checked against
// the item: a caller that follows it checks it against *size.
RCNV_EXPORT int GetHeifExifOffsetSize(const unsigned char* data, unsigned long length, unsigned char** exif,
                                      unsigned short* tiffHeaderOffset, unsigned long* size);

// File offset and length of the first "mime" item; the item may lie beyond the buffer (the buffer
// may hold the head of the file only). Either output may be null.
RCNV_EXPORT int GetHeifXmpOffsetSize(const unsigned char* data, unsigned long length, unsigned long* offset,
                                     unsigned long* size);

// Fills the record from the primary item's ispe, pixi and irot properties; -1 with a null record.
RCNV_EXPORT int GetHeifImageInfo(const unsigned char* data, unsigned long length, _ELIB_RD_HEIF_INFO* info);

// Writes the angle (0 to 3) into every "irot" box of the file, in place; nothing else is written.
// -1 for an angle of 4 or more, or when an irot box is malformed (then nothing is written).
RCNV_EXPORT int SetHeifAngle(unsigned char* data, unsigned long length, unsigned int angle);

// The first "jpeg" item: *jpeg = data + its offset, *size = its length. The item lies inside the
// buffer (-1 when it does not). With a null jpeg nothing is written; size may be null.
RCNV_EXPORT int GetHeifIntensionsJepegOffsetSize(const unsigned char* data, unsigned long length,
                                                 unsigned char** jpeg, unsigned long* size);
}

class BoxMeta;

// The requests behind the exported functions; one object per call, over the caller's buffer.
class ExifHeif {
public:
    ExifHeif(unsigned char* data, size_t length);

    int IsHeifFormat();
    int GetExifOffsetSize(unsigned char** exif, unsigned short* tiffHeaderOffset, unsigned long* size);
    int GetXmpOffsetSize(unsigned long* offset, unsigned long* size);
    int GetImageInfo(_ELIB_RD_HEIF_INFO* info);
    int SetAngle(unsigned int angle);
    int GetIntensionsJepegOffsetSize(unsigned char** jpeg, unsigned long* size);
    // File offset and length of the first item of that type.
    int GetItemOffsetSize(const char* itemType, uint64_t* offset, uint64_t* length);

private:
    // The ftyp check and the top-level meta box shared by every request.
    int FindMeta(std::unique_ptr<BoxMeta>& meta);
    // The item's location when it lies whole inside the buffer.
    int GetItemInBuffer(const char* itemType, uint64_t* offset, uint64_t* length);

    unsigned char* m_pData;
    size_t m_length;
    unsigned char* m_pEnd; // one past the last byte
};
