// The four image slots of the preview panes (slot 0 the first or only pane), under one lock.
#pragma once

#include "PLRImageInfo.h"
#include "WinHandle.h"

class ImageController : public PLRBaseObj {
public:
    static constexpr int kSlotCount = 4;

    ImageController();
    ~ImageController() override;

    void ClearAll();
    // The slot keeps its own reference; out-of-range slots are ignored.
    void SetImageInfo(int slot, PLRImageInfo* image);
    // The slot's record with a reference for the caller, or null.
    PLRImageInfo* GetSlotImage(int slot);
    void SwapSlotImages(int slotA, int slotB);
    bool CopySlotImage(int sourceSlot, int targetSlot);

private:
    static bool IsValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

    CRITICAL_SECTION m_slotLock;
    PLRImageInfo* m_imageInfo[kSlotCount] = {};
};
