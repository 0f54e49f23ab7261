// Stand-ins for the application core behind the preview geometry.
#pragma once

#include <cmath>
#include <map>
#include <string>

#include "Views/PreviewPain/PreviewGeometry.h"

class FakePreviewFiles : public PreviewFileLookup {
public:
    std::map<std::string, PreviewFileFacts> files;
    // An ID absent from the map gives nullopt, which is how a test plays an unknown file.
    std::optional<PreviewFileFacts> GetFileFacts(const std::string& fileID) const override {
        auto it = files.find(fileID);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    }
};

class FakeCropSettings : public PreviewCropSettings {
public:
    int64_t style = 0;
    int64_t ratioWidth = 1;
    int64_t ratioHeight = 1;
    int64_t CropStyle() const override { return style; }
    int64_t StoredCropRatioWidth() const override { return ratioWidth; }
    int64_t StoredCropRatioHeight() const override { return ratioHeight; }
};

// A pane's geometry over fakes.
struct PreviewGeometryRig {
    // The fakes are declared before geometry, which is handed their addresses, so they are built
    // first and destroyed last. Tests may still fill them after the rig exists.
    FakePreviewFiles files;
    FakeCropSettings crop;
    PreviewGeometry geometry{&files, &crop};

    PreviewGeometryRig(PreviewSize image, double viewWidth, double viewHeight) {
        // The pane gets its size and the fit step (0) before the image arrives, so each rig starts
        // fitted unless a test picks another step.
        geometry.setContentSize(viewWidth, viewHeight);
        geometry.currentScaleValue = 0;
        geometry.setImage(image, 1.0);
    }
};

// Gathers the rectangles, the turned quad and the scalar results in one check. A division by an
// empty image, view or frame shows up here as infinity or NaN, whichever value it spread to.
inline bool AllFinite(const PreviewGeometry& g) {
    const PreviewRect rects[] = {g.contentBounds,  g.documentFrame,      g.clipBounds,
                                 g.imageViewFrame, g.cropPath,           g.cropScreenRect,
                                 g.prevCropFrame,  g.turnedLayerFrame(), g.cropLayers.maskViewFrame};
    for (const PreviewRect& r : rects) {
        if (!r.isFinite())
            return false;
    }
    for (const QuadPoint& p : g.m_rotImgVertex.p) {
        if (!std::isfinite(p.real()) || !std::isfinite(p.imag()))
            return false;
    }
    return std::isfinite(g.dRotateScale) && std::isfinite(g.mAnchorPoint.real()) &&
           std::isfinite(g.mAnchorPoint.imag()) && std::isfinite(g.backupScrollPosX) &&
           std::isfinite(g.backupScrollPosY);
}
