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
    // Sets the image only while the slot still holds `expected`, which the caller keeps referenced:
    // an image a later request put there stays. True when it was set.
    bool ReplaceImageInfo(int slot, const PLRImageInfo* expected, PLRImageInfo* image);
    // The slot's record with a reference for the caller, or null.
    PLRImageInfo* GetSlotImage(int slot);
    void SwapSlotImages(int slotA, int slotB);
    bool CopySlotImage(int sourceSlot, int targetSlot);

    // Holds the slots' lock for its lifetime. Taken by a main-thread caller before it changes its
    // own state along with the slots: the wait for it may serve the event loop, the slot calls
    // inside then enter again without waiting.
    class Hold {
    public:
        explicit Hold(ImageController& images) : m_images(images) {
            EnterCriticalSection(&m_images.m_slotLock);
        }
        ~Hold() { LeaveCriticalSection(&m_images.m_slotLock); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ImageController& m_images;
    };

private:
    static bool IsValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }

    CRITICAL_SECTION m_slotLock;
    PLRImageInfo* m_imageInfo[kSlotCount] = {};
};
