// The messages a preview pane sends to its container; the first argument is the sending pane.
#pragma once

#include <cstdint>
#include <string>

#include "Controller/OpenWithApplications.h"
#include "PreviewShapes.h"

class PreviewView;
class QMenu;

// A pointer or key event as the pane's handlers see it: window location (y up) and key data.
struct PreviewEvent {
    QuadPoint locationInWindow{0.0, 0.0};
    int keyCode = 0;
    bool isARepeat = false;
    int clickCount = 1;
    // The pointer's move since the last event, x to the right and y downwards.
    double deltaX = 0.0;
    double deltaY = 0.0;
};

class PreviewViewDelegate {
public:
    virtual ~PreviewViewDelegate() = 0;

    virtual void delegatePreviewViewSelected(PreviewView*, int32_t /*index*/) {}
    virtual void delegatePreviewViewChangeScaleValue(PreviewView*, int32_t /*stepId*/) {}
    virtual void delegatePreviewViewContentViewMouseMoved(PreviewView*, QuadPoint /*point*/) {}
    virtual void delegatePreviewViewContentViewMouseDragged(PreviewView*, const PreviewEvent&, PreviewSize) {}
    virtual void delegatePreviewViewContentViewMouseUp(PreviewView*, const PreviewEvent&) {}
    virtual void delegatePreviewViewNotifyCropSize(PreviewView*, const PreviewEvent&, const PreviewRect&) {}
    virtual void delegatePreviewViewConfirmCrop(PreviewView*, const PreviewRect&) {}
    virtual void delegatePreviewViewPushEnter(PreviewView*) {}
    virtual void delegatePreviewViewOutOfRangeMouseUp(PreviewView*) {}
    virtual void delegatePreviewViewAbortCropMode(PreviewView*) {}
    virtual void delegatePreviewViewCancelCropMode(PreviewView*) {}
    virtual void delegatePreviewViewAbortAngleAdjust(PreviewView*) {}
    virtual void delegatePreviewViewCancelRotation(PreviewView*) {}
    virtual void delegatePreviewViewEscapeRotation(PreviewView*) {}
    virtual void delegatePreviewViewUpdateAngle(PreviewView*, double /*angle*/) {}
    virtual bool delegatePreviewViewIsUpdatingCropRatio(PreviewView*) { return false; }
    virtual void delegatePreviewViewProfileCopy(PreviewView*) {}
    virtual void delegatePreviewViewProfilePaste(PreviewView*) {}
    virtual void delegatePreviewViewConvertImage(PreviewView*) {}
    virtual void delegatePreviewViewSaveCopyImage(PreviewView*) {}
    virtual void delegatePreviewViewDeleteImage(PreviewView*) {}
    virtual void delegatePreviewViewOpenFolder(PreviewView*) {}
    virtual void delegatePreviewViewChangeShowFilename(PreviewView*) {}
    virtual void delegatePreviewViewCopyToCustomSettings(PreviewView*) {}
    virtual void delegatePreviewViewUpdatePreview(PreviewView*) {}
    virtual void delegatePreviewViewNoImage(PreviewView*) {}
    virtual void delegatePreviewViewSetRating(PreviewView*, int64_t /*rating*/) {}
    virtual void delegatePreviewViewChangeRating(PreviewView*, bool /*increase*/) {}
    virtual void delegatePreviewViewSetMenuState(PreviewView*, QMenu*) {}
    // Asked on the main thread when the menu opens; the source's lookup then runs in the background.
    virtual OpenWithSource delegatePreviewViewApplications(PreviewView*) { return {}; }
    virtual void delegatePreviewViewSetRatingForFile(PreviewView*, const std::string& /*fileID*/, int64_t) {}
    virtual void delegatePreviewViewSetHiddenProgress(PreviewView*, bool /*hidden*/) {}
    virtual void delegatePreviewViewLayout(PreviewView*) {}
};

inline PreviewViewDelegate::~PreviewViewDelegate() = default;
