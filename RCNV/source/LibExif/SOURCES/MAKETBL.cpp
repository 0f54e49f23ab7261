/*
 * Precomputes colour conversion as array reads. Exif_MakeTable::makeTables fills static arrays and
 * then points the public pointers at them. Red and blue decode in one lookup each; green takes
 * two, first a share from both chroma values, then that share combined with Y.
 */
#include "MAKETBL.h"

#include <cstring>

const unsigned char* TRGB_YCC_TABLE = nullptr;
const unsigned char* TR_RGB_TABLE = nullptr;
const unsigned char* TG_RGB_TABLE = nullptr;
const unsigned char* TB_RGB_TABLE = nullptr;
const unsigned short* TRB_RGB_TABLE = nullptr;

namespace {

// Aligned because Image_TableEncodeMath::load reads the luma part of this block as 16-bit numbers.
alignas(8) unsigned char yccTable[TRGB_YCC_Size];
unsigned char redTable[256 * 256];
unsigned char greenTable[270 * 256];
unsigned char blueTable[256 * 256];
unsigned short greenShareTable[256 * 256];

int clampTo(int value, int high) {
    return value <= 0 ? 0 : value >= high ? high : value;
}

} // namespace

void Exif_MakeTable::makeTables() {
    unsigned short luma[3][256];
    // Terms are scaled by 256 and rounded. For i = 255 they are 19519, 38319 and 7442, which add
    // up to exactly 255 * 256.
    for (int i = 0; i < 256; ++i) {
        luma[0][i] = static_cast<unsigned short>(static_cast<int>(i * 0.299 * 256 + 0.5));
        luma[1][i] = static_cast<unsigned short>(static_cast<int>(i * 0.587 * 256 + 0.5));
        luma[2][i] = static_cast<unsigned short>(static_cast<int>(i * 0.114 * 256 + 0.5));
    }
    std::memcpy(yccTable + TRGB_YCC_RedOffset, luma[0], sizeof luma[0]);
    std::memcpy(yccTable + TRGB_YCC_GreenOffset, luma[1], sizeof luma[1]);
    std::memcpy(yccTable + TRGB_YCC_BlueOffset, luma[2], sizeof luma[2]);
    // The ends overshoot a byte and need the clamp: d = 255 gives 255 / 1.772 + 128.5 = 272.4 for
    // Cb.
    for (int d = -255; d <= 255; ++d) {
        yccTable[TRGB_YCC_CbOffset + d + 255] =
            static_cast<unsigned char>(clampTo(static_cast<int>(d / 1.772 + 128.5), 255));
        yccTable[TRGB_YCC_CrOffset + d + 255] =
            static_cast<unsigned char>(clampTo(static_cast<int>(d / 1.402 + 128.5), 255));
    }
    for (int y = 0; y < 256; ++y) {
        for (int c = 0; c < 256; ++c) {
            redTable[y * 256 + c] =
                static_cast<unsigned char>(clampTo(static_cast<int>((c - 128) * 1.402 + y + 0.5), 255));
            blueTable[y * 256 + c] =
                static_cast<unsigned char>(clampTo(static_cast<int>((c - 128) * 1.772 + y + 0.5), 255));
        }
    }
    // An offset of 135 keeps the share unsigned: Cr = Cb = 0 gives 0, 255 for both gives 269, and
    // neutral 128 gives 135, which the green loop below cancels so that green equals Y.
    for (int cr = 0; cr < 256; ++cr)
        for (int cb = 0; cb < 256; ++cb)
            greenShareTable[cr * 256 + cb] = static_cast<unsigned short>(clampTo(
                static_cast<int>((cr - 128) * 0.7141362862010221 + (cb - 128) * 0.3441362862010222 + 135.5),
                269));
    for (int k = 0; k < 270; ++k)
        for (int y = 0; y < 256; ++y)
            greenTable[k * 256 + y] = static_cast<unsigned char>(clampTo(y + 135 - k, 255));
    TRGB_YCC_TABLE = yccTable;
    TR_RGB_TABLE = redTable;
    TG_RGB_TABLE = greenTable;
    TB_RGB_TABLE = blueTable;
    TRB_RGB_TABLE = greenShareTable;
}
