// One encoded image in memory (developed JPEG, embedded preview, or an image file's bytes) with
// its displayed size, orientation and kind. Filled by one thread before it is shared, read only
// afterwards.
#pragma once

#include <cstdint>

#include "PLRBaseObj.h"

class PLRImageInfo : public PLRBaseObj {
public:
    PLRImageInfo() = default;
    ~PLRImageInfo() override;

    // Replaces the held buffer by size uninitialised bytes; false (and empty) when that fails.
    bool AllocImageBuffer(uint64_t size);
    // Replaces the held buffer by a copy of data, or adopts data (allocated with new[]) without copy.
    bool SetImageBuffer(uint8_t* data, uint64_t size, bool copy);
    // Drops the buffer; with freeBuffer false the caller has taken it over.
    void FreeImageBuffer(bool freeBuffer);
    uint8_t* GetImageBuffer() const { return m_imageBuffer; }
    uint64_t GetImageBufferSize() const { return m_imageSize; }

    uint8_t* m_imageBuffer = nullptr;
    uint64_t m_imageSize = 0;
    uint32_t m_width = 0;          // as displayed (swapped for orientations 5 to 8)
    uint32_t m_height = 0;         // as displayed
    uint32_t m_orientation = 0;    // Exif orientation 1-8, 0 when the source gives none
    uint8_t m_previewMode = 0;     // 1: developed by the camera with image-quality priority
    uint32_t m_imageKind = 0;      // 0 other, 1 ORW, 2 JPEG, 3 TIFF, 4 HEIF
    uint8_t m_embeddedPreview = 0; // the JPEG embedded in an ORW, shown at the RAW size
};

// The Exif orientation of a HEIF rotation index 0-3 (1, 8, 3, 6); 0 for any other index.
uint32_t HeifRotationToOrientation(uint32_t rotationIndex);
