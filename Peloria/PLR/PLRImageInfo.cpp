/*
 * Owns one heap buffer of image bytes, filled by allocation, copy or adoption, and frees it on
 * destruction unless a caller has taken it over.
 */
#include "PLRImageInfo.h"

#include <cstring>
#include <new>

PLRImageInfo::~PLRImageInfo() {
    delete[] m_imageBuffer;
}

bool PLRImageInfo::AllocImageBuffer(uint64_t size) {
    delete[] m_imageBuffer;
    m_imageBuffer = nullptr;
    m_imageSize = 0;
    if (size > SIZE_MAX)
        return false;
    m_imageBuffer = new (std::nothrow) uint8_t[size];
    if (m_imageBuffer == nullptr)
        return false;
    m_imageSize = size;
    return true;
}

// data must not point into the held buffer: in either mode that buffer is freed before data is
// used.
bool PLRImageInfo::SetImageBuffer(uint8_t* data, uint64_t size, bool copy) {
    if (!copy) {
        delete[] m_imageBuffer;
        m_imageBuffer = data;
        m_imageSize = size;
        return true;
    }
    if (!AllocImageBuffer(size))
        return false;
    if (size != 0)
        std::memcpy(m_imageBuffer, data, size);
    return true;
}

// The width and height are cleared only when a buffer was held; orientation and kind stay as they
// were.
void PLRImageInfo::FreeImageBuffer(bool freeBuffer) {
    if (m_imageBuffer != nullptr) {
        if (freeBuffer)
            delete[] m_imageBuffer;
        m_imageBuffer = nullptr;
        m_width = 0;
        m_height = 0;
    }
    m_imageSize = 0;
}

uint32_t HeifRotationToOrientation(uint32_t rotationIndex) {
    static constexpr uint32_t kOrientations[] = {1, 8, 3, 6};
    return rotationIndex < 4 ? kOrientations[rotationIndex] : 0;
}
