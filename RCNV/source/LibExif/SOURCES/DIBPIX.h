// Caller memory that the readers decode into: a device-independent bitmap (a 40-byte header, then
// bottom-up B, G, R rows padded to 4 bytes) and a direct-colour QuickDraw pixel map, used as a
// descriptor only.
#pragma once

#include "IMAGE.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// The QuickDraw pixel-map record as laid out on a 64-bit host.
struct PixMap {
    void* baseAddr;
    int16_t rowBytes; // high bits are flags; the low 14 bits count
    int16_t boundsTop;
    int16_t boundsLeft;
    int16_t boundsBottom;
    int16_t boundsRight;
    int16_t pmVersion;
    int16_t packType;
    int32_t packSize;
    int32_t hRes;
    int32_t vRes;
    int16_t pixelType;
    int16_t pixelSize;
    int16_t cmpCount;
    int16_t cmpSize;
    uint32_t pixelFormat;
    void* pmTable;
    void* pmExt;
};
static_assert(sizeof(PixMap) == 64);
static_assert(offsetof(PixMap, baseAddr) == 0);
static_assert(offsetof(PixMap, rowBytes) == 8);
static_assert(offsetof(PixMap, boundsTop) == 10);
static_assert(offsetof(PixMap, boundsLeft) == 12);
static_assert(offsetof(PixMap, boundsBottom) == 14);
static_assert(offsetof(PixMap, boundsRight) == 16);
static_assert(offsetof(PixMap, pmVersion) == 18);
static_assert(offsetof(PixMap, packType) == 20);
static_assert(offsetof(PixMap, packSize) == 24);
static_assert(offsetof(PixMap, hRes) == 28);
static_assert(offsetof(PixMap, vRes) == 32);
static_assert(offsetof(PixMap, pixelType) == 36);
static_assert(offsetof(PixMap, pixelSize) == 38);
static_assert(offsetof(PixMap, cmpCount) == 40);
static_assert(offsetof(PixMap, cmpSize) == 42);
static_assert(offsetof(PixMap, pixelFormat) == 44);
static_assert(offsetof(PixMap, pmTable) == 48);
static_assert(offsetof(PixMap, pmExt) == 56);

// The header in front of a bitmap's pixels (the Windows BITMAPINFOHEADER), little-endian.
struct DIB_InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
static_assert(sizeof(DIB_InfoHeader) == 40);
static_assert(offsetof(DIB_InfoHeader, width) == 4);
static_assert(offsetof(DIB_InfoHeader, height) == 8);
static_assert(offsetof(DIB_InfoHeader, planes) == 12);
static_assert(offsetof(DIB_InfoHeader, bitCount) == 14);
static_assert(offsetof(DIB_InfoHeader, compression) == 16);
static_assert(offsetof(DIB_InfoHeader, sizeImage) == 20);
static_assert(offsetof(DIB_InfoHeader, xPelsPerMeter) == 24);
static_assert(offsetof(DIB_InfoHeader, yPelsPerMeter) == 28);
static_assert(offsetof(DIB_InfoHeader, clrUsed) == 32);
static_assert(offsetof(DIB_InfoHeader, clrImportant) == 36);
static_assert(std::endian::native == std::endian::little);

// Wraps the pixels behind the header of a caller's bitmap buffer of `size` bytes; 1000 when the buffer
// cannot hold width x height pixels.
short DIB_attach(Image_RGB& image, void* buffer, unsigned size, int width, int height);
// Writes the 40-byte header (24 bits per pixel, uncompressed) at the start of the buffer.
void DIB_writeHeader(void* buffer, int width, int height);

// Wraps the base address of a caller's direct-colour pixel map (32-bit pixels, three 8-bit components)
// with the record's row bytes; 1000 for any other record, or one whose rows or bounds cannot hold
// width x height pixels.
short PixMap_attach(Image_RGB& image, void* pixMap, int width, int height);
