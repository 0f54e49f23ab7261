// Zoom and scrolling of a pane, and the layer model the crop frame and rotation build on.
#include "PreviewGeometry.h"

#include <cmath>

namespace {

QuadPoint TurnCounterClockwise(QuadPoint u, double radians) {
    double c = std::cos(radians);
    double s = std::sin(radians);
    return {u.real() * c - u.imag() * s, u.real() * s + u.imag() * c};
}

} // namespace

// Corners are measured from the anchor, turned, then shifted by position, so the anchor itself
// lands on position. With bounds 100 by 50, anchor (0.5, 0.5), position (200, 100) and no
// rotation, corner (0, 0) becomes (-50, -25) and lands at (150, 75).
QuadVertices TurnedLayer::corners() const {
    QuadPoint anchor{anchorPoint.real() * bounds.width, anchorPoint.imag() * bounds.height};
    QuadVertices local = RectCorners({0.0, 0.0, bounds.width, bounds.height});
    QuadVertices result;
    for (int i = 0; i < 4; ++i)
        result[i] = position + TurnCounterClockwise(local[i] - anchor, rotation);
    return result;
}

PreviewRect TurnedLayer::frame() const {
    return BoundingRect(corners());
}

// Changing the anchor alone would shift the layer, so position takes the same step, turned with
// the layer. At width 100 and rotation 0, moving the anchor's x from 0 to 0.5 adds 50 to position
// and leaves the corners in place.
void TurnedLayer::moveAnchorKeepingPlace(QuadPoint anchor) {
    QuadPoint move{(anchor.real() - anchorPoint.real()) * bounds.width,
                   (anchor.imag() - anchorPoint.imag()) * bounds.height};
    position += TurnCounterClockwise(move, rotation);
    anchorPoint = anchor;
}

void TurnedLayer::placeForViewFrame(const PreviewRect& viewFrame) {
    bounds = viewFrame.size();
    position = viewFrame.origin() +
               QuadPoint{anchorPoint.real() * viewFrame.width, anchorPoint.imag() * viewFrame.height};
}

PreviewGeometry::PreviewGeometry(const PreviewFileLookup* files, const PreviewCropSettings* cropSettings)
    : files_(files), cropSettings_(cropSettings) {}

// The scroll origin is clamped against the document of the last layout; the image is centred in
// the new size only by a following setViewSize.
void PreviewGeometry::setContentSize(double width, double height) {
    contentBounds = {0.0, 0.0, width, height};
    contentFrame = {0.0, 0.0, width, height};
    scrollViewFrame = {0.0, 0.0, width, height};
    clipBounds.width = width;
    clipBounds.height = height;
    scrollPoint(clipBounds.origin());
}

void PreviewGeometry::setImage(PreviewSize size, double displayFactor) {
    imageSize = size;
    rotateImage = QImage();
    setViewSize(displayFactor);
}

// A step factor of 0 asks for a computed scale, the smaller side ratio: 4000 by 2000 in a view of
// 800 by 600 gives min(0.2, 0.3) = 0.2. For an image without extent the 0 is returned, and
// setViewSize then skips the layout.
double PreviewGeometry::getScaleWithSize(int32_t stepId, PreviewSize size,
                                         const PreviewRect& viewRect) const {
    double factor = ZoomFactorOfStep(stepId);
    if (factor != 0.0 || !(size.width > 0.0) || !(size.height > 0.0))
        return factor;
    double s = std::min(viewRect.width / size.width, viewRect.height / size.height);
    if (rotateView && stepId == kZoomStepFit)
        return kRotateViewFitShare * s;
    return s;
}

double PreviewGeometry::getScale(int32_t stepId) const {
    return getScaleWithSize(stepId, imageSize, contentBounds);
}

void PreviewGeometry::setViewSize() {
    setViewSize(displayFactor_);
}

// Lays out the pane at the current step: first the image and document, then the scroll origin,
// then the rotate view and crop overlay that depend on them. The factor k is kept for calls
// without one and does not affect fit.
void PreviewGeometry::setViewSize(double k) {
    displayFactor_ = k;
    isChangeViewSize = true;
    double s = getScale(currentScaleValue);
    if (currentScaleValue != kZoomStepFit)
        s *= k;
    // Fit shows no scroller, also when there is nothing to fit (an empty image or pane).
    if (currentScaleValue == kZoomStepFit) {
        hasHorizontalScroller = false;
        hasVerticalScroller = false;
    }
    if (s != 0.0 && std::isfinite(s)) {
        double width = imageSize.width * s;
        double height = imageSize.height * s;
        double x = 0.0;
        double y = 0.0;
        double documentWidth = width;
        double documentHeight = height;
        // The document is at least as large as the pane: an image 600 wide in a pane of 800 gets a
        // document of 800 and x = 100.
        if (contentFrame.width > width) {
            documentWidth = contentFrame.width;
            x = (contentFrame.width - width) / 2.0;
        }
        if (contentFrame.height > height) {
            documentHeight = contentFrame.height;
            y = (contentFrame.height - height) / 2.0;
        }
        bool fit = currentScaleValue == kZoomStepFit;
        hasHorizontalScroller = !fit && contentBounds.width < width;
        hasVerticalScroller = !fit && contentBounds.height < height;
        // Stores the visible centre as a share of the document, so it must run before
        // documentFrame is replaced.
        if (rotateView)
            backupScrollPosition();

        PreviewRect placed{x, y, width, height};
        imageViewFrame = placed;
        documentFrame = {0.0, 0.0, documentWidth, documentHeight};
        scrollPoint(clipBounds.origin());

        if (rotateView) {
            rotateView->frame = placed;
            rotateView->layer.placeForViewFrame(placed);
            cropScreenRect = convertScreenScaleFrame();
            setRotate(dAngle);
            restoreScrollPosition();
            if (cropLayers.maskViewPresent)
                cropLayers.maskViewFrame = placed;
            if (bgView)
                bgView->frame = placed;
        }
        if (actionMode == kPreviewActionCropInitial || actionMode == kPreviewActionCropDrag ||
            actionMode == kPreviewActionCropAdjusted || actionMode == kPreviewActionLevelWaiting) {
            removeMaskViewAndLayers();
            createCropModeMaskView();
            createCropFrame();
            if (actionMode != kPreviewActionCropInitial)
                setCropMaskColorAndOpacity(kCropMaskDarkColor);
            setCropPath(convertScreenScaleFrame(), isNeedDisplayGrid());
        }
    }
    isChangeViewSize = false;
}

// Must be called before the step or a frame changes, because finishZoom works from the old values.
PreviewGeometry::ZoomContext PreviewGeometry::beginZoom() const {
    ZoomContext context;
    context.hadRotateView = rotateView.has_value();
    context.oldTurnedFrame = turnedLayerFrame();
    context.oldCropScreenRect = cropScreenRect;
    context.oldDocument = documentFrame;
    context.oldClip = clipBounds;
    return context;
}

void PreviewGeometry::finishZoom(const ZoomContext& context) {
    // Keep the visible centre; an axis without document extent keeps its scroll position.
    QuadPoint target = clipBounds.origin();
    if (context.oldDocument.width > 0.0) {
        // A clip at 400, 200 wide, in a document of 1000 has its centre at 0.5; in a new document
        // of 2000 it scrolls to 1000 - 100 = 900.
        double fx = (context.oldClip.x + context.oldClip.width / 2.0) / context.oldDocument.width;
        target.real(documentFrame.width * fx - clipBounds.width / 2.0);
    }
    if (context.oldDocument.height > 0.0) {
        double fy = (context.oldClip.y + context.oldClip.height / 2.0) / context.oldDocument.height;
        target.imag(documentFrame.height * fy - clipBounds.height / 2.0);
    }
    scrollPoint(target);

    if (context.hadRotateView && rotateView) {
        didChangedRotateValue();
        createCropModeMaskView();
        createCropFrame();
        // With a rotate view, setViewSize has already overwritten cropScreenRect, so the rectangle
        // saved by beginZoom is carried over instead.
        cropScreenRect =
            CarryRectBetweenFrames(context.oldCropScreenRect, context.oldTurnedFrame, turnedLayerFrame());
        updateRotatedCoordinate();
        updateAnchorPoint();
        setCropPath(cropScreenRect, isNeedDisplayGrid());
        setCropMaskColorAndOpacity(kCropMaskDarkColor);
        saveCropFrame();
    }
}

// Returns the new scale over the old, without the display factor: 4 when going from 0.25 to 1. An
// unchanged step or an old scale of 0 gives 1, a new scale of 0 gives 0, and these cases skip
// finishZoom.
double PreviewGeometry::setScaleValue(int32_t stepId) {
    stepId = StepWithin(stepId, largestZoom);
    if (stepId == currentScaleValue)
        return 1.0;
    ZoomContext context = beginZoom();
    double oldScale = getScale(currentScaleValue);
    currentScaleValue = stepId;

    setViewSize();

    double newScale = getScale(stepId);
    if (oldScale == 0.0)
        return 1.0;
    double ratio = newScale / oldScale;
    if (ratio == 0.0)
        return 0.0;
    finishZoom(context);
    return ratio;
}

// Fit has no fixed factor to step from, so the next step is sought from its actual scale. The
// visible centre is not restored here; setStepScale does that by wrapping the call in beginZoom
// and finishZoom.
double PreviewGeometry::setStepScaleValue(int32_t direction) {
    double oldScale = getScale(currentScaleValue);
    if (currentScaleValue == kZoomStepFit)
        currentScaleValue = adjustScaleValue(oldScale, direction);
    else
        currentScaleValue = StepFromFixedStep(currentScaleValue, direction);
    currentScaleValue = StepWithin(currentScaleValue, largestZoom);
    setViewSize();
    double newScale = getScale(currentScaleValue);
    if (oldScale == 0.0)
        return 1.0;
    return newScale / oldScale;
}

int32_t PreviewGeometry::setStepScale(int32_t direction) {
    ZoomContext context = beginZoom();
    // The direction is reversed for setStepScaleValue: 1 becomes -1, and other values become 1.
    setStepScaleValue(direction == 1 ? -1 : 1);
    finishZoom(context);
    return currentScaleValue;
}

// The centre is given in coordinates of the document before scaling: 300 at ratio 2 in a pane 400
// wide scrolls to 600 - 200 = 400.
void PreviewGeometry::setScrollDocument(double ratio, QuadPoint center) {
    scrollPoint({center.real() * ratio - contentBounds.width / 2.0,
                 center.imag() * ratio - contentBounds.height / 2.0});
}

// Keeps the clip inside the document: at width 400 in a document of 1000, x = 900 becomes 600. A
// document smaller than the clip, or a non-finite value, gives 0.
void PreviewGeometry::scrollPoint(QuadPoint p) {
    auto clamp = [](double value, double extent) {
        if (!std::isfinite(value))
            return 0.0;
        return std::max(0.0, std::min(value, std::max(0.0, extent)));
    };
    clipBounds.x = clamp(p.real(), documentFrame.width - clipBounds.width);
    clipBounds.y = clamp(p.imag(), documentFrame.height - clipBounds.height);
}

void PreviewGeometry::backupScrollPosition() {
    if (documentFrame.width > 0.0)
        backupScrollPosX = (clipBounds.x + clipBounds.width / 2.0) / documentFrame.width;
    if (documentFrame.height > 0.0)
        backupScrollPosY = (clipBounds.y + clipBounds.height / 2.0) / documentFrame.height;
}

void PreviewGeometry::restoreScrollPosition() {
    scrollPoint({documentFrame.width * backupScrollPosX - clipBounds.width / 2.0,
                 documentFrame.height * backupScrollPosY - clipBounds.height / 2.0});
}

double PreviewGeometry::cropDisplayScale() const {
    double s = getScale(currentScaleValue);
    // The rotate view shows a fixed step with the display factor, fit with the rotation's scale.
    return currentScaleValue == kZoomStepFit ? s * dRotateScale : s * displayFactor_;
}

// The vertical axis is flipped: at scale 0.5, a crop with y 100 and height 200 in a frame of
// height 400 at y 0 starts at 400 - 50 - 100 = 250.
PreviewRect PreviewGeometry::convertScreenScaleFrame() const {
    if (!rotateView)
        return {};
    double s = cropDisplayScale();
    PreviewRect frame = turnedLayerFrame();
    return {cropPath.x * s + frame.x, frame.height - cropPath.y * s - cropPath.height * s + frame.y,
            cropPath.width * s, cropPath.height * s};
}

double PreviewGeometry::getScaleRawInJpg(double width, double height, const std::string& fileID) const {
    if (files_ == nullptr)
        return 1.0;
    return ScaleRawInJpg(width, height, files_->GetFileFacts(fileID));
}

double PreviewGeometry::ScaleRawInJpg(double width, double height,
                                      const std::optional<PreviewFileFacts>& facts) {
    if (!facts || facts->fileType != kPreviewFileTypeORW || facts->rawWidth <= 0 || facts->rawHeight <= 0)
        return 1.0;
    // A preview without extent has no factor.
    if (!(width > 0.0) || !(height > 0.0))
        return 1.0;
    double rw = static_cast<double>(facts->rawWidth);
    double rh = static_cast<double>(facts->rawHeight);
    if (rw == width && rh == height)
        return 1.0;
    // When one is landscape and the other portrait, the raw sides are swapped: a 1600 by 1200
    // preview of a 3000 by 4000 raw gives min(4000 / 1600, 3000 / 1200) = 2.5.
    if ((width > height && rh > rw) || (height > width && rh < rw))
        return std::min(rh / width, rw / height);
    return std::min(rw / width, rh / height);
}
