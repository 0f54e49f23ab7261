// The three small code sets every preview component exchanges as plain integers: split mode,
// action mode and zoom step.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using PreviewSplitMode = int32_t;

enum : PreviewSplitMode {
    kPreviewSplitNone = -1, // the container's value before its first arrangement
    kPreviewSplitSingle = 0,
    kPreviewSplitBeforeAfterHorizontal = 1,
    kPreviewSplitBeforeAfterVertical = 2,
    kPreviewSplitTwoHorizontal = 3,
    kPreviewSplitTwoVertical = 4,
    kPreviewSplitFour = 5,
};

// Number of panes a split mode shows; 0 for a value outside 0 to 5.
int PreviewPaneCount(PreviewSplitMode mode);
// Whether the mode shows the image before and after its development side by side.
inline bool IsBeforeAfter(PreviewSplitMode mode) {
    return mode == kPreviewSplitBeforeAfterHorizontal || mode == kPreviewSplitBeforeAfterVertical;
}

using PreviewActionMode = int32_t;

enum : PreviewActionMode {
    kPreviewActionZoomOut = 2,
    kPreviewActionZoomIn = 3,
    kPreviewActionMove = 4,
    kPreviewActionCropInitial = 0x1001,
    kPreviewActionCropDrag = 0x1002,
    kPreviewActionCropAdjusted = 0x1003,
    kPreviewActionRotateDrag = 0x1004,
    kPreviewActionLevelWaiting = 0x1005,
    kPreviewActionLevelDrawing = 0x1006,
};

// The crop and rotation family: the modes with bit 0x1000.
inline bool IsCropActionMode(PreviewActionMode mode) {
    return (mode & 0x1000) != 0;
}

// A toolbar or menu identifier: "zoomin" 3, "zoomout" 2, anything else move.
PreviewActionMode ActionModeFromIdentifier(std::string_view identifier);

struct ZoomStep {
    uint32_t stepId;
    float factor;
};

inline constexpr int kZoomStepCount = 14;
inline constexpr int kZoomFitIndex = 13;
inline constexpr int32_t kZoomStepFit = 0;

// Step id k sits at index k - 1; the fit record (factor 0, computed from image and view) ends it.
inline constexpr std::array<ZoomStep, kZoomStepCount> ZoomStepTable = {{
    {1, 4.0f},
    {2, 3.0f},
    {3, 2.0f},
    {4, 1.0f},
    {5, 0.667f},
    {6, 0.5f},
    {7, 0.33f},
    {8, 0.25f},
    {9, 0.167f},
    {10, 0.125f},
    {11, 0.0933f},
    {12, 0.0625f},
    {13, 0.05f},
    {0, 0.0f},
}};

// Index of a step id in the table, -1 when none.
int getScaleTblIndex(int32_t stepId);

// Factor of a step id; an id that is not in the table counts as fit (0).
double ZoomFactorOfStep(int32_t stepId);

// Step id reached from a fitted factor: direction < 0 zooms in, > 0 zooms out.
int32_t adjustScaleValue(double fittedFactor, int32_t direction);

// The step id itself, or, when its factor is above `largest` (0: no bound), the largest fixed step not
// above it (the smallest step when none is); fit is never bounded.
int32_t StepWithin(int32_t stepId, double largest);

// Step id one step from a fixed step (-1 in, +1 out); the step stays at the table's ends and
// stepping never reaches fit.
int32_t StepFromFixedStep(int32_t stepId, int32_t direction);
