// The HEIF facade as the Exif library reaches it. Every HEIF question of the library goes through
// these five functions and nowhere else.
#include "exif_heif.h"
#include "exif_local.h"

namespace elib {

bool HeifIsHeif(const uint8_t* data, uint64_t length) {
    return IsHeifFormat(data, length) == 1;
}

// The first Exif item: *exif = its data (beginning "Exif"), *tiffOffset = where its TIFF header
// begins in it, *size = its bytes. 0, 8 (no item) or -1.
int HeifExifItem(const uint8_t* data, uint64_t length, const uint8_t** exif, uint16_t* tiffOffset,
                 uint64_t* size) {
    *exif = nullptr;
    *tiffOffset = 0;
    *size = 0;
    unsigned char* item = nullptr;
    unsigned short offset = 0;
    unsigned long itemSize = 0;
    const int result = GetHeifExifOffsetSize(data, length, &item, &offset, &itemSize);
    if (result == 0) {
        *exif = item;
        *tiffOffset = offset;
        *size = itemSize;
    }
    return result;
}

int HeifXmpItem(const uint8_t* data, uint64_t length, uint64_t* offset, uint64_t* size) {
    unsigned long itemOffset = 0;
    unsigned long itemSize = 0;
    const int result = GetHeifXmpOffsetSize(data, length, &itemOffset, &itemSize);
    if (result == 0) {
        if (offset != nullptr) {
            *offset = itemOffset;
        }
        if (size != nullptr) {
            *size = itemSize;
        }
    }
    return result;
}

int HeifImageInfo(const uint8_t* data, uint64_t length, _ELIB_RD_HEIF_INFO* info) {
    return GetHeifImageInfo(data, length, info);
}

// Writes the quarter turns into every irot box; 0 or the facade's failure.
int HeifSetAngle(uint8_t* data, uint64_t length, int angle) {
    return angle < 0 ? -1 : SetHeifAngle(data, length, static_cast<unsigned int>(angle));
}

} // namespace elib
