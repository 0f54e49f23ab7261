// The HEIF facade as the Exif library reaches it. Every HEIF question of the library goes through
// these five functions and nowhere else. Until the facade (IsHeifFormat, GetHeifExifOffsetSize,
// GetHeifXmpOffsetSize, GetHeifImageInfo, SetHeifAngle) is part of the library, a HEIF file is
// not recognised and every request answers "not readable" (-1).
#include "exif_local.h"

namespace elib {

namespace {
constexpr int kNotReadable = -1;
} // namespace

bool HeifIsHeif(const uint8_t*, uint64_t) {
    return false;
}

// The first Exif item: *exif = its data (beginning "Exif"), *tiffOffset = where its TIFF header
// begins in it, *size = its bytes. 0, 8 (no item) or -1.
int HeifExifItem(const uint8_t*, uint64_t, const uint8_t** exif, uint16_t* tiffOffset, uint64_t* size) {
    *exif = nullptr;
    *tiffOffset = 0;
    *size = 0;
    return kNotReadable;
}

int HeifXmpItem(const uint8_t*, uint64_t, uint64_t*, uint64_t*) {
    return kNotReadable;
}

int HeifImageInfo(const uint8_t*, uint64_t, _ELIB_RD_HEIF_INFO*) {
    return kNotReadable;
}

// Writes the quarter turns into every irot box; 0 or the facade's failure.
int HeifSetAngle(uint8_t*, uint64_t, int) {
    return kNotReadable;
}

} // namespace elib
