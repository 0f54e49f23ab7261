// The HEIF facade as the Exif library reaches it: every HEIF question of the library goes through
// the table that HeifFacade() returns, and nowhere else. Until the facade (IsHeifFormat,
// GetHeifExifOffsetSize, GetHeifXmpOffsetSize, GetHeifImageInfo, SetHeifAngle) is part of the
// library, the table recognises no file and answers every request "not readable" (-1).
#include "exif_local.h"

namespace elib {

namespace {

constexpr int kNotReadable = -1;

const HeifFacadeTable kNotReadableTable = {
    [](const uint8_t*, uint64_t) { return false; },
    [](const uint8_t*, uint64_t, const uint8_t**, uint16_t*, uint64_t*) { return kNotReadable; },
    [](const uint8_t*, uint64_t, uint64_t*, uint64_t*) { return kNotReadable; },
    [](const uint8_t*, uint64_t, _ELIB_RD_HEIF_INFO*) { return kNotReadable; },
    [](uint8_t*, uint64_t, int) { return kNotReadable; },
};

const HeifFacadeTable* gHeifFacade = &kNotReadableTable;

} // namespace

const HeifFacadeTable& HeifFacade() {
    return *gHeifFacade;
}

void SetHeifFacade(const HeifFacadeTable* table) {
    gHeifFacade = table != nullptr ? table : &kNotReadableTable;
}

bool HeifIsHeif(const uint8_t* data, uint64_t length) {
    return HeifFacade().isHeif(data, length);
}

int HeifExifItem(const uint8_t* data, uint64_t length, const uint8_t** exif, uint16_t* tiffOffset,
                 uint64_t* size) {
    *exif = nullptr;
    *tiffOffset = 0;
    *size = 0;
    return HeifFacade().exifItem(data, length, exif, tiffOffset, size);
}

int HeifXmpItem(const uint8_t* data, uint64_t length, uint64_t* offset, uint64_t* size) {
    return HeifFacade().xmpItem(data, length, offset, size);
}

int HeifImageInfo(const uint8_t* data, uint64_t length, _ELIB_RD_HEIF_INFO* info) {
    return HeifFacade().imageInfo(data, length, info);
}

int HeifSetAngle(uint8_t* data, uint64_t length, int angle) {
    return HeifFacade().setAngle(data, length, angle);
}

} // namespace elib
