/*
 * Checks a caller's bitmap buffer or pixel-map record against the picture size before an Image_RGB
 * is laid over its pixels, so that decoded rows go straight into the caller's memory.
 */
#include "DIBPIX.h"

#include <cstring>

using namespace LibExif;

short DIB_attach(Image_RGB& image, void* buffer, unsigned size, int width, int height) {
    if (!buffer || width < 0 || height < 0)
        return kInvalidRequest;
    // Rows are padded to 4 bytes, so width 5 takes (15 + 3) & ~3 = 16 bytes; the 64-bit arithmetic
    // keeps the size test below from wrapping.
    const uint64_t row = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    if (uint64_t(size) < sizeof(DIB_InfoHeader) + uint64_t(height) * row)
        return kInvalidRequest;
    return image.attach(static_cast<unsigned char*>(buffer) + sizeof(DIB_InfoHeader), width, height,
                        Image_RGB::DIB);
}

void DIB_writeHeader(void* buffer, int width, int height) {
    // The fields not set below stay 0, which means uncompressed; a positive height marks the rows
    // as bottom-up.
    DIB_InfoHeader header = {};
    header.size = sizeof(DIB_InfoHeader);
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitCount = 24;
    std::memcpy(buffer, &header, sizeof header);
}

short PixMap_attach(Image_RGB& image, void* pixMap, int width, int height) {
    if (!pixMap)
        return kInvalidRequest;
    PixMap record;
    std::memcpy(&record, pixMap, sizeof record);
    if (!record.baseAddr || record.packType != 0 || record.packSize != 0 || record.pixelType != 16 ||
        record.pixelSize != 32 || record.cmpCount != 3 || record.cmpSize != 8 || record.pixelFormat != 0)
        return kInvalidRequest;
    // The record describes the caller's memory: rows too short or bounds too small would let the picture
    // run past it.
    const int rowBytes = record.rowBytes & 0x3FFF;
    // The 14-bit row count ends at 16383, so a picture wider than 4095 pixels (4095 x 4 = 16380)
    // is refused.
    if (int64_t(rowBytes) < int64_t(width) * 4 || record.boundsRight - record.boundsLeft < width ||
        record.boundsBottom - record.boundsTop < height)
        return kInvalidRequest;
    const short result =
        image.attach(static_cast<unsigned char*>(record.baseAddr), width, height, Image_RGB::PixMap);
    if (result != kOK)
        return result;
    image.setPixMapRowBytes(static_cast<uint16_t>(record.rowBytes));
    return kOK;
}
