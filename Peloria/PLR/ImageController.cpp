/*
 * Holds reference-counted image records in four slots that several threads may use, guarding each
 * access with one critical section. A filled slot owns one reference: setting a slot adds one for
 * the new record and drops the old one's, a swap only exchanges the pointers. ReplaceImageInfo and
 * CopySlotImage call SetImageInfo with the lock already held, which works because its owning
 * thread may enter it again.
 */
#include "ImageController.h"

#include <utility>

#include "CriticalSection.h"

ImageController::ImageController() {
    InitializeCriticalSection(&m_slotLock);
}

ImageController::~ImageController() {
    ClearAll();
    DeleteCriticalSection(&m_slotLock);
}

void ImageController::ClearAll() {
    CriticalSectionLock lock(&m_slotLock);
    for (PLRImageInfo*& image : m_imageInfo) {
        if (image != nullptr)
            image->Release();
        image = nullptr;
    }
}

void ImageController::SetImageInfo(int slot, PLRImageInfo* image) {
    if (!IsValidSlot(slot))
        return;
    CriticalSectionLock lock(&m_slotLock);
    PLRImageInfo* previous = m_imageInfo[slot];
    if (previous == image)
        return;
    if (image != nullptr)
        image->AddRef();
    m_imageInfo[slot] = image;
    if (previous != nullptr)
        previous->Release();
}

bool ImageController::ReplaceImageInfo(int slot, const PLRImageInfo* expected, PLRImageInfo* image) {
    if (!IsValidSlot(slot))
        return false;
    CriticalSectionLock lock(&m_slotLock);
    // Compared and set under one hold of the lock, so no other thread can change the slot in
    // between; a null `expected` matches an empty slot.
    if (m_imageInfo[slot] != expected)
        return false;
    SetImageInfo(slot, image);
    return true;
}

PLRImageInfo* ImageController::GetSlotImage(int slot) {
    if (!IsValidSlot(slot))
        return nullptr;
    CriticalSectionLock lock(&m_slotLock);
    PLRImageInfo* image = m_imageInfo[slot];
    // Added before the lock is left: afterwards another thread may drop the slot's own reference.
    if (image != nullptr)
        image->AddRef();
    return image;
}

void ImageController::SwapSlotImages(int slotA, int slotB) {
    if (!IsValidSlot(slotA) || !IsValidSlot(slotB))
        return;
    CriticalSectionLock lock(&m_slotLock);
    std::swap(m_imageInfo[slotA], m_imageInfo[slotB]);
}

bool ImageController::CopySlotImage(int sourceSlot, int targetSlot) {
    if (!IsValidSlot(sourceSlot) || !IsValidSlot(targetSlot))
        return false;
    CriticalSectionLock lock(&m_slotLock);
    PLRImageInfo* source = m_imageInfo[sourceSlot];
    if (source == nullptr)
        return false;
    if (sourceSlot != targetSlot)
        SetImageInfo(targetSlot, source);
    return true;
}
