/*
 * Maps the integer codes for split, action and zoom to pane counts, modes and factors. The zoom
 * functions share ZoomStepTable, whose factors must stay in falling order because the searches
 * stop at the first hit.
 */
#include "PreviewModes.h"

int PreviewPaneCount(PreviewSplitMode mode) {
    switch (mode) {
    case kPreviewSplitSingle:
        return 1;
    case kPreviewSplitBeforeAfterHorizontal:
    case kPreviewSplitBeforeAfterVertical:
    case kPreviewSplitTwoHorizontal:
    case kPreviewSplitTwoVertical:
        return 2;
    case kPreviewSplitFour:
        return 4;
    default:
        return 0;
    }
}

PreviewActionMode ActionModeFromIdentifier(std::string_view identifier) {
    if (identifier == "zoomin")
        return kPreviewActionZoomIn;
    if (identifier == "zoomout")
        return kPreviewActionZoomOut;
    return kPreviewActionMove;
}

int getScaleTblIndex(int32_t stepId) {
    for (int i = 0; i < kZoomStepCount; ++i) {
        // Widened to 64 bits so that a negative id cannot match an unsigned one.
        if (static_cast<int64_t>(ZoomStepTable[i].stepId) == stepId)
            return i;
    }
    return -1;
}

double ZoomFactorOfStep(int32_t stepId) {
    int index = getScaleTblIndex(stepId);
    if (index < 0)
        index = kZoomFitIndex;
    return ZoomStepTable[index].factor;
}

int32_t adjustScaleValue(double fittedFactor, int32_t direction) {
    for (int i = 0; i < kZoomStepCount; ++i) {
        // Ids run one ahead of indices: 0.4 first reaches 0.33 at i = 6, so zooming in gives id 6
        // (0.5) and zooming out id 7 (0.33).
        if (fittedFactor >= ZoomStepTable[i].factor)
            return (direction > 0 && i < kZoomFitIndex) ? i + 1 : i;
    }
    return 0;
}

int32_t StepWithin(int32_t stepId, double largest) {
    if (largest <= 0.0 || stepId == kZoomStepFit || ZoomFactorOfStep(stepId) <= largest)
        return stepId;
    for (int i = 0; i < kZoomFitIndex; ++i) {
        // Id 2 (3.0) with a largest of 1.5 becomes id 4 (1.0).
        if (ZoomStepTable[i].factor <= largest)
            return static_cast<int32_t>(ZoomStepTable[i].stepId);
    }
    return static_cast<int32_t>(ZoomStepTable[kZoomFitIndex - 1].stepId);
}

int32_t StepFromFixedStep(int32_t stepId, int32_t direction) {
    int index = getScaleTblIndex(stepId);
    if (index < 0)
        index = kZoomFitIndex;
    int next = index + direction;
    // The fit record has id 0, so stepping out from id 13 stays at 13.
    if (next < 0 || next >= kZoomStepCount || ZoomStepTable[next].stepId == 0)
        return stepId;
    return static_cast<int32_t>(ZoomStepTable[next].stepId);
}
