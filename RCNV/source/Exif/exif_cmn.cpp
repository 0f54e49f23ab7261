// Process-wide state and byte helpers of the Exif library.
#include "exif_local.h"

ELIB_EEPROM_DATA ltEepromData{};
unsigned char baCompatibilityCode[8]{};
_ELIB_RD_STIL_INFO* ptRdStlInfoHold = nullptr;
ELIB_WORK_DATA* ptWkDataHold = nullptr;
_ELIB_RD_STIL_INFO* ptRdStlInfoHoldSR = nullptr;
ELIB_WORK_DATA* ptWkDataHoldSR = nullptr;

thread_local ElibByteSource* elib::ptByteSource = nullptr;

void elibSetByteSource(ElibByteSource* source) {
    elib::ptByteSource = source;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the held values are kept in little-endian host order");

namespace {
// Element sizes by TIFF type 0-12.
constexpr uint8_t ltaElibTypeSize[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
} // namespace

extern "C" {

// Copies sizeof ltEepromData bytes, so the caller's block must be at least that long. A null
// pointer keeps whatever the state held before, zeros at first.
void elibInitialize(const void* data) {
    if (data != nullptr) {
        std::memcpy(&ltEepromData, data, sizeof ltEepromData);
    }
}

void SR_elibInitialize(const void*) {}

// Tests run from the most specific to the weakest. The long signature and the HEIF check come
// first, because the last two tests look at a single byte: any buffer starting with 'I' or 'M'
// counts as TIFF and any starting with 0xFF as JPEG.
int elibRdGetFileType(const unsigned char* buffer, uint64_t length) {
    if (buffer == nullptr || length == 0) {
        return ELIB_FILE_UNKNOWN;
    }
    if (elib::StrEquN(buffer, length, "ORVANTISCCD-RAW")) {
        return ELIB_FILE_ORW;
    }
    if (elib::HeifIsHeif(buffer, length)) {
        return ELIB_FILE_HEIF;
    }
    if (buffer[0] == 'I' || buffer[0] == 'M') {
        return ELIB_FILE_TIFF;
    }
    if (buffer[0] == 0xFF) {
        return ELIB_FILE_JPEG;
    }
    return ELIB_FILE_UNKNOWN;
}

void elibRevShort(uint16_t* value) {
    *value = __builtin_bswap16(*value);
}

uint32_t elibRevLong(uint32_t* value) {
    *value = __builtin_bswap32(*value);
    return *value;
}

// Prefix test: the terminator of text ends the comparison, so "Exif" matches data starting
// "Exif..." and an empty text matches anything. No length is passed; data must be readable up to
// the first difference or the end of text.
bool elibStrEqu(const void* data, const char* text) {
    const auto* d = static_cast<const char*>(data);
    for (size_t i = 0;; ++i) {
        if (text[i] == '\0') {
            return true;
        }
        if (d[i] != text[i]) {
            return false;
        }
    }
}

// memmove keeps overlapping ranges correct. The count is returned so that a caller can add it to a
// running size.
uint32_t elibMemCpy(void* dst, const void* src, uint32_t n) {
    std::memmove(dst, src, n);
    return n;
}

// Steps the cursor over n bytes and pads to an even length. With n = 5 it moves 5, writes a zero,
// moves 1 more and returns 6; with n = 4 it writes nothing and returns 4. An odd n therefore needs
// one more writable byte.
uint32_t elibCheckOdd(uint32_t n, unsigned char** cursor) {
    *cursor += n;
    if (n % 2 == 0) {
        return n;
    }
    **cursor = 0;
    *cursor += 1;
    return n + 1;
}

uint32_t elibGetTypeSize(uint32_t type) {
    return type < sizeof ltaElibTypeSize ? ltaElibTypeSize[type] : 0;
}

} // extern "C"

namespace elib {

namespace {
template <typename T> void SwapEach(uint8_t* p, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i, p += sizeof(T)) {
        T v;
        // Goes through a local copy because p may not be aligned for T.
        std::memcpy(&v, p, sizeof v);
        if constexpr (sizeof(T) == 2) {
            v = __builtin_bswap16(v);
        } else if constexpr (sizeof(T) == 4) {
            v = __builtin_bswap32(v);
        } else {
            v = __builtin_bswap64(v);
        }
        std::memcpy(p, &v, sizeof v);
    }
}
} // namespace

// Works in place, and count is in elements, not bytes: two values of type 5 are four 32-bit swaps
// over 16 bytes.
void SwapElements(uint8_t* p, uint32_t count, uint16_t type) {
    switch (type) {
    case 3:
    case 8:
        SwapEach<uint16_t>(p, count);
        break;
    case 4:
    case 9:
    case 11:
        SwapEach<uint32_t>(p, count);
        break;
    case 5:
    case 10: // numerator and denominator each
        SwapEach<uint32_t>(p, count * 2);
        break;
    case 12:
        SwapEach<uint64_t>(p, count);
        break;
    default: // bytes, ASCII and UNDEFINED have no order
        break;
    }
}

bool StrEquN(const uint8_t* data, uint64_t avail, const char* text) {
    const size_t n = std::strlen(text);
    // Checked before Need and memcmp, so neither is asked for more than the avail bytes.
    if (n > avail) {
        return false;
    }
    Need(data, n);
    return std::memcmp(data, text, n) == 0;
}

// Returns the caller's own memory under another type, or null when it is absent, too small or
// misaligned. Nothing is allocated or cleared here.
ELIB_WORK_AREA* WorkArea(void* workArea, uint64_t workSize) {
    if (workArea == nullptr || workSize < ELIB_WORK_AREA_SIZE ||
        reinterpret_cast<uintptr_t>(workArea) % alignof(ELIB_WORK_AREA) != 0) {
        return nullptr;
    }
    return static_cast<ELIB_WORK_AREA*>(workArea);
}

} // namespace elib
