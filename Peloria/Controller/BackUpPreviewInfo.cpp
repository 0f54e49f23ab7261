/*
 * Keeps the image's reference count balanced by sending every change through setImageInfo,
 * including clear and destruction.
 */
#include "BackUpPreviewInfo.h"

#include "PLRImageInfo.h"

BackUpPreviewInfo::~BackUpPreviewInfo() {
    setImageInfo(nullptr);
}

void BackUpPreviewInfo::setImageInfo(PLRImageInfo* image) {
    // Taken before the release, so setting the same image again cannot drop its last reference.
    if (image != nullptr)
        image->AddRef();
    if (m_imageInfo != nullptr)
        m_imageInfo->Release();
    m_imageInfo = image;
}

void BackUpPreviewInfo::clear() {
    setImageInfo(nullptr);
    m_picture = {};
    m_fileID.clear();
    m_isUpdatePreviewHidden = true;
}
